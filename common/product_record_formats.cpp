// Record formats of the product files: the full layout of each file's kind,
// and, for the files read without one, the positions that the programs read
// in their records (named here once, with the rest of each record as filler).
#include <array>
#include <cctype>

#include "common/product_layouts.h"

namespace vexo::common {

namespace {

constexpr std::uint8_t kDate = 0;
constexpr std::uint8_t kText = 1;
constexpr std::uint8_t kPacked = 4;
constexpr std::uint8_t kRaw = 5;

constexpr LayoutField Txt(const char* name, int index, int position, int width,
                          std::uint8_t kind = kText) {
  return {name, index, position, width, FieldClass::Text, 0, kind};
}
constexpr LayoutField Dat(const char* name, int index, int position, int width) {
  return {name, index, position, width, FieldClass::Date, 0, kDate};
}
constexpr LayoutField Pac(const char* name, int index, int position, int width, int decimals) {
  return {name, index, position, width, FieldClass::Packed, decimals, kPacked};
}

// Employee file YEmpl.qf, 74 bytes: the name is a first name of 15 and a last
// name of 20 characters.
constexpr std::array kEmployeeFormat{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("Code", 1, 5, 4),
    Txt("Initials", 2, 9, 3),
    Txt("FullName", 3, 12, 35),
    Txt("DeptCode", 4, 47, 2),
    Txt("ClassCode", 5, 49, 2),
    Txt("RateClass", 6, 51, 2),
    Dat("DateHired", 7, 53, 6),
    Txt("Active", 8, 59, 1),
    Txt("Filler", 9, 60, 15, kRaw),
};

// Fee split file FSplit.qf, 40 bytes: a case's split (the dummy timekeeper's
// code and the percentages of fees and costs, four decimals).
constexpr std::array kFeeSplitFormat{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("Dummy", 1, 5, 14),
    Txt("ClientCode", 2, 19, 7),
    Txt("CaseSuffix", 3, 26, 7),
    Pac("FeePerCent", 4, 33, 4, 4),
    Pac("CostPerCent", 5, 37, 4, 4),
};

// Case description file Cdesc.qf, 70 bytes: one line of a case's description
// (lines 2-20) or of its notes (lines 31-98).
constexpr std::array kCaseDescriptionFormat{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("ClientCode", 1, 5, 7),
    Txt("CaseSuffix", 2, 12, 7),
    Txt("LineNumber", 3, 19, 2),
    Txt("DescLine", 4, 21, 50),
};

// Code table YTable.qf, 144 bytes: a type letter, a second letter (blank for
// most types; the transaction type for group codes), the code (4) and its
// description (120; most types use the first 30 or 60 characters).
constexpr std::array kCodeTableFormat{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("TableType", 1, 5, 1),
    Txt("SubType", 2, 6, 1),
    Txt("Code", 3, 7, 4),
    Txt("Filler1", 4, 11, 1, kRaw),
    Txt("Description", 5, 12, 120),
    Txt("Filler2", 6, 132, 13, kRaw),
};

// Statement characteristics TSC.qc, 2404 bytes: one record per alternative
// billing format and page; the 20 description captions of 25 characters.
constexpr std::array<LayoutField, 26> MakeStatementFormat() {
  std::array<LayoutField, 26> f{
      Txt("Auto", 0, 1, 4, kRaw),
      Txt("FmtCode", 1, 5, 3),
      Txt("PageNumber", 2, 8, 1),
      Txt("FmtName", 3, 9, 30),
      Txt("Filler1", 4, 39, 1815, kRaw),
  };
  constexpr const char* kCaptions[20] = {
      "DescCap1",  "DescCap2",  "DescCap3",  "DescCap4",  "DescCap5",  "DescCap6",  "DescCap7",
      "DescCap8",  "DescCap9",  "DescCap10", "DescCap11", "DescCap12", "DescCap13", "DescCap14",
      "DescCap15", "DescCap16", "DescCap17", "DescCap18", "DescCap19", "DescCap20"};
  for (int n = 1; n <= 20; ++n) f[4 + n] = Txt(kCaptions[n - 1], 4 + n, 1854 + 25 * (n - 1), 25);
  f[25] = Txt("Filler2", 25, 2354, 51, kRaw);
  return f;
}
constexpr std::array kStatementFormat = MakeStatementFormat();

// System options Sysop.qc, 504 bytes (one record).
constexpr std::array kSystemOptionsFormat{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("FirmName", 1, 5, 18),
    Txt("DateFmt", 2, 23, 1),
    Txt("Filler1", 3, 24, 22, kRaw),
    Txt("UniqueCaseSuffix", 4, 46, 1),
    Txt("Filler2", 5, 47, 2, kRaw),
    Txt("AltIDCap", 6, 49, 1),
    Txt("Filler3", 7, 50, 295, kRaw),
    Txt("MaxChar", 8, 345, 3),
    Txt("LabelTab1", 9, 348, 3),
    Txt("LabelTab2", 10, 351, 3),
    Txt("LabelTab3", 11, 354, 3),
    Txt("Filler4", 12, 357, 12, kRaw),
    Txt("ExcludeZero", 13, 369, 1),
    Txt("Filler5", 14, 370, 135, kRaw),
};

// Billing transaction file Bill.qf and billing history HBill.qf, 86 bytes:
// billings, payments, adjustments and retainer transfers with their six
// amount components.
constexpr std::array kBillingFormat{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("ClientCode", 1, 5, 7),
    Txt("CaseSuffix", 2, 12, 7),
    Txt("TrType", 3, 19, 1),
    Dat("TrDate", 4, 20, 6),
    Dat("EntryDate", 5, 26, 6),
    Txt("PHB", 6, 32, 1),
    Txt("GroupCode", 7, 33, 2),
    Pac("Fee", 8, 35, 6, 2),
    Pac("DirCst", 9, 41, 6, 2),
    Pac("IndCst", 10, 47, 6, 2),
    Pac("FinChg", 11, 53, 6, 2),
    Pac("SalesTax", 12, 59, 6, 2),
    Pac("Ret", 13, 65, 6, 2),
    Txt("Invoice", 14, 71, 8),
    Txt("Sequence", 15, 79, 8),
};

// Employee rate file Yemrt.qf, 24 bytes: an employee's rate for a rate class
// ("+ " is the standard rate), nine digits of cents.
constexpr std::array kEmployeeRateFormat{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("EmpCode", 1, 5, 4),
    Txt("RateClass", 2, 9, 2),
    Pac("Rate", 3, 11, 5, 0),
    Txt("Filler", 4, 16, 9, kRaw),
};

// Group rate file YGrate.qf, 24 bytes: a rate table code (or a rate class)
// with "G" (or "R"), a code and its kind letter E, D or M.
constexpr std::array kGroupRateFormat{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("RateTable", 1, 5, 2),
    Txt("RateKind", 2, 7, 1),
    Txt("RateCode", 3, 8, 4),
    Txt("CodeKind", 4, 12, 1),
    Txt("Filler1", 5, 13, 3, kRaw),
    Pac("Rate", 6, 16, 5, 0),
    Txt("Filler2", 7, 21, 4, kRaw),
};

// Notes file Note.qf, 97 bytes: a client's (case blank) or a case's notes;
// the case code stands left-aligned; one sequence character per note.
constexpr std::array kNotesFormat{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("ClientCode", 1, 5, 7),
    Txt("CaseCode", 2, 12, 7),
    Txt("Sequence", 3, 19, 1),
    Txt("NoteText", 4, 20, 78),
};

// Coordinating-attorney file MultCCA.QF, 101 bytes.
constexpr std::array<LayoutField, 22> MakeCoordinatingAttorneyFormat() {
  std::array<LayoutField, 22> f{
      Txt("Auto", 0, 1, 4, kRaw),
      Txt("ClientCode", 1, 5, 7),
  };
  constexpr const char* kCodes[10] = {"Atty1", "Atty2", "Atty3", "Atty4", "Atty5",
                                      "Atty6", "Atty7", "Atty8", "Atty9", "Atty10"};
  constexpr const char* kPercents[10] = {"Pct1", "Pct2", "Pct3", "Pct4", "Pct5",
                                         "Pct6", "Pct7", "Pct8", "Pct9", "Pct10"};
  for (int i = 1; i <= kCoordinatingAttorneyPairs; ++i) {
    f[2 * i] = Txt(kCodes[i - 1], 2 * i, CoordinatingAttorneyCodePosition(i), 4);
    f[2 * i + 1] = Txt(kPercents[i - 1], 2 * i + 1, CoordinatingAttorneyPercentPosition(i), 5);
  }
  return f;
}
constexpr std::array kCoordinatingAttorneyFormat = MakeCoordinatingAttorneyFormat();

Layout LayoutOf(int kind) { return FileKindAt(kind).FullLayout; }

const std::array<RecordFormat, 19>& Formats() {
  static const std::array<RecordFormat, 19> formats{{
      {"YClient.qf", kKindClient, 393, LayoutOf(kKindClient)},
      {"YCase.qf", kKindCase, 439, LayoutOf(kKindCase)},
      {"YEmpl.qf", kKindEmployee, 74, kEmployeeFormat},
      {"FSplit.qf", kKindFeeSplit, 40, kFeeSplitFormat},
      {"Cdesc.qf", kKindCaseDescription, 70, kCaseDescriptionFormat},
      {"YTable.qf", kKindCodeTable, 144, kCodeTableFormat},
      {"CaseAddr.qf", kKindCaseAddress, 359, LayoutOf(kKindCaseAddress)},
      {"TSC.qc", kKindStatementCharacteristics, 2404, kStatementFormat},
      {"Sysop.qc", kKindSystemOptions, 504, kSystemOptionsFormat},
      {"Fee.qf", kKindFee, 80, LayoutOf(kKindFee)},
      {"Bill.qf", kKindBilling, 86, kBillingFormat},
      {"HFee.qf", kKindFeeHistory, 80, LayoutOf(kKindFeeHistory)},
      {"HBill.qf", kKindBilling, 86, kBillingFormat},
      {"Cal.qf", kKindCalendar, 779, LayoutOf(kKindCalendar)},
      {"TrDesc.qf", kKindTransactionDescription, 91, LayoutOf(kKindTransactionDescription)},
      {"Yemrt.qf", kKindEmployeeRates, 24, kEmployeeRateFormat},
      {"Note.qf", kKindNotes, 97, kNotesFormat},
      {"YGrate.qf", kKindGroupRates, 24, kGroupRateFormat},
      {kCoordinatingAttorneyFileName, -1, 101, kCoordinatingAttorneyFormat},
  }};
  return formats;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::span<const RecordFormat> ProductRecordFormats() { return Formats(); }

const RecordFormat* FindRecordFormat(std::string_view fileName) {
  for (const auto& format : ProductRecordFormats())
    if (SameName(fileName, format.FileName)) return &format;
  return nullptr;
}

const RecordFormat* RecordFormatOfKind(int kindIndex) {
  for (const auto& format : ProductRecordFormats())
    if (format.KindIndex == kindIndex) return &format;
  return nullptr;
}

}  // namespace vexo::common
