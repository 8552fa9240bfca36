// The file-kind list, the full record layouts and the product file list.
// The layouts are file formats of the product: whatever reads or writes these
// files binds to them, position for position.
#include "common/product_layouts.h"

#include <array>
#include <stdexcept>

namespace vexo::common {

namespace {

// These kind numbers are the same as kKindDate, kKindText, kKindPacked and kKindRaw in
// field_info.h (0, 1, 4, 5). A layout stores them as they are, so a record file written with one
// set and read with the other agrees only while the two sets stay equal.
constexpr std::uint8_t kDate = 0;
constexpr std::uint8_t kText = 1;
constexpr std::uint8_t kPacked = 4;
constexpr std::uint8_t kRaw = 5;

// Builds a text-class field with no decimals. Class and kind are set separately: the calendar and
// report layouts build text and date fields whose kind is kRaw.
constexpr LayoutField Txt(const char* name, int index, int position, int width, std::uint8_t kind) {
  return {name, index, position, width, FieldClass::Text, 0, kind};
}
// Builds a date-class field with no decimals. Every date field in these tables is six bytes wide,
// the length of a file date.
constexpr LayoutField Dat(const char* name, int index, int position, int width, std::uint8_t kind) {
  return {name, index, position, width, FieldClass::Date, 0, kind};
}
// Builds a packed field. Its byte width and decimal count fix how many digits it holds and how
// they scale. For example, FeeBudget is 6 bytes with 2 decimals: 11 digits, counted in hundredths.
constexpr LayoutField Pac(const char* name, int index, int position, int width, int decimals,
                          std::uint8_t kind) {
  return {name, index, position, width, FieldClass::Packed, decimals, kind};
}

// Client file YClient.qf, 393 bytes.
constexpr std::array kClientLayout{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("Code", 1, 5, 7, kText),
    Txt("CapLastName", 2, 12, 6, kText),
    Txt("FirstName", 3, 18, 30, kText),
    Txt("LastName", 4, 48, 40, kText),
    Txt("SecondNameLine", 5, 88, 60, kText),
    Txt("AddLine1", 6, 148, 60, kText),
    Txt("AddLine2", 7, 208, 60, kText),
    Txt("City", 8, 268, 30, kText),
    Txt("StateZip", 9, 298, 30, kText),
    Txt("Phone1", 10, 328, 20, kText),
    Txt("Phone2", 11, 348, 20, kText),
    Txt("OfficeCode", 12, 368, 2, kText),
    Txt("CCACode", 13, 370, 4, kText),
    Txt("Type1Code", 14, 374, 2, kText),
    Txt("Type2Code", 15, 376, 2, kText),
    Txt("BillRateCode", 16, 378, 2, kText),
    Txt("SalesTax", 17, 380, 1, kText),
    Txt("FinanceCharge", 18, 381, 1, kText),
    Txt("AltBillFmtCode", 19, 382, 3, kText),
    Txt("Active", 20, 385, 1, kRaw),
    Txt("Unassigned", 21, 386, 5, kRaw),
    Pac("Threshhold", 22, 391, 3, 0, kPacked),
};

// Case file YCase.qf, 439 bytes. Indexes 33-70 are the case-to-date totals.
constexpr std::array<LayoutField, 73> MakeCaseLayout() {
  // The brace list fills indexes 0-32. The remaining elements are value-initialized, and the
  // assignments below overwrite every index from 33 to 72, so none is left at its default.
  std::array<LayoutField, 73> f{
      Txt("Auto", 0, 1, 4, kRaw),
      Txt("ClientCode", 1, 5, 7, kText),
      Txt("CaseSuffix", 2, 12, 7, kText),
      Txt("AltID", 3, 19, 20, kText),
      Txt("AltFmt", 4, 39, 3, kText),
      Txt("DescLine1", 5, 42, 50, kText),
      Txt("RespAtty1", 6, 92, 4, kText),
      Txt("RespAtty2", 7, 96, 4, kText),
      Txt("RespAtty3", 8, 100, 4, kText),
      Txt("DeptCode", 9, 104, 2, kText),
      Txt("Type1Code", 10, 106, 2, kText),
      Txt("Type2Code", 11, 108, 2, kText),
      Txt("Type3Code", 12, 110, 2, kText),
      Txt("SalesTax", 13, 112, 1, kText),
      Txt("FinanceCharge", 14, 113, 1, kText),
      Txt("MsgCode", 15, 114, 2, kText),
      Txt("FeeBCC", 16, 116, 1, kText),
      Txt("CostBCC", 17, 117, 1, kText),
      Txt("Status1", 18, 118, 1, kText),
      Txt("Status2", 19, 119, 1, kText),
      Txt("BillRateCode", 20, 120, 2, kText),
      Txt("RTCode", 21, 122, 1, kText),
      Txt("LeftJustCaseSfx", 22, 123, 7, kText),
      Txt("First10LastName", 23, 130, 10, kText),
      Txt("CCACode", 24, 140, 4, kText),
      Pac("Threshhold", 25, 144, 3, 0, kPacked),
      Pac("FeeBudget", 26, 147, 6, 2, kPacked),
      Pac("CostBudget", 27, 153, 6, 2, kPacked),
      Pac("RetainerMin", 28, 159, 4, 0, kPacked),
      Dat("DateOpened", 29, 163, 6, kDate),
      Dat("DateLastUpdate", 30, 169, 6, kDate),
      Dat("DateLastPmt", 31, 175, 6, kDate),
      Dat("DateClosed", 32, 181, 6, kDate),
  };
  // These are twenty contiguous six-byte totals: index 33 starts at byte 187 and index 52 at 187 +
  // 6 x 19 = 301. Index 52 ends at byte 306, so CTDRetPmts starts at 307.
  for (int i = 33; i <= 52; ++i) f[i] = Pac("CTD", i, 187 + 6 * (i - 33), 6, 2, kPacked);
  f[53] = Pac("CTDRetPmts", 53, 307, 6, 2, kPacked);
  // Index 54 starts at 313 and index 64 at 313 + 60 = 373, ending at 378, where CTDRetTrans takes
  // over at 379. Every one of these fields is named "CTD", so a lookup by name finds only index 33
  // and callers must reach the others by index.
  for (int i = 54; i <= 64; ++i) f[i] = Pac("CTD", i, 313 + 6 * (i - 54), 6, 2, kPacked);
  f[65] = Pac("CTDRetTrans", 65, 379, 6, 2, kPacked);
  f[66] = Pac("CTD", 66, 385, 6, 2, kPacked);
  f[67] = Pac("CTD", 67, 391, 6, 2, kPacked);
  // The last three totals are five bytes wide (9 digits instead of 11). Their offsets step by 5,
  // from 397 to 402 to 407.
  f[68] = Pac("CTD", 68, 397, 5, 2, kPacked);
  f[69] = Pac("CTD", 69, 402, 5, 2, kPacked);
  f[70] = Pac("CTD", 70, 407, 5, 2, kPacked);
  // The two 14-byte fields fill bytes 412-425 and 426-439. The layout therefore ends exactly at
  // the case file's 439-byte record length.
  f[71] = Txt("LeftCaseClient", 71, 412, 14, kText);
  f[72] = Txt("RightCaseClient", 72, 426, 14, kText);
  return f;
}
// Built at compile time from MakeCaseLayout. Any change to that function must stay constexpr, or
// this table and the file-kind list that sums it no longer compile.
constexpr std::array kCaseLayout = MakeCaseLayout();

// Case address file CaseAddr.qf, 359 bytes.
constexpr std::array kCaseAddressLayout{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("Code", 1, 5, 14, kText),
    Txt("AddressType", 2, 19, 1, kText),
    Txt("FullName", 3, 20, 60, kText),
    Txt("SecondNameLine", 4, 80, 60, kText),
    Txt("AddLine1", 5, 140, 60, kText),
    Txt("AddLine2", 6, 200, 60, kText),
    Txt("City", 7, 260, 30, kText),
    Txt("StateZip", 8, 290, 30, kText),
    Txt("Phone1", 9, 320, 20, kText),
    Txt("Phone2", 10, 340, 20, kText),
};

// Fee and cost transaction file Fee.qf and fee history file HFee.qf, 80 bytes.
constexpr std::array kFeeLayout{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("ClientCode", 1, 5, 7, kText),
    Txt("CaseSuffix", 2, 12, 7, kText),
    Txt("TrType", 3, 19, 1, kText),
    Dat("TrDate", 4, 20, 6, kDate),
    Txt("SubType", 5, 26, 1, kText),
    Txt("ActEmp", 6, 27, 4, kText),
    Dat("EntryDate", 7, 31, 6, kDate),
    Txt("HNDR", 8, 37, 1, kText),
    Txt("GroupCode", 9, 38, 2, kText),
    Txt("FixedFee", 10, 40, 1, kText),
    Pac("ActHrs", 11, 41, 4, 2, kPacked),
    Pac("ActAmt", 12, 45, 6, 2, kPacked),
    Txt("BilEmp", 13, 51, 4, kText),
    Pac("BilHrs", 14, 55, 4, 2, kPacked),
    Pac("BilAmt", 15, 59, 6, 2, kPacked),
    Txt("Invoice", 16, 65, 8, kText),
    Txt("Sequence", 17, 73, 8, kText),
};

// Docket calendar file Cal.qf, 779 bytes.
constexpr std::array kCalendarLayout{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("Client", 1, 5, 7, kRaw),
    Txt("Case", 2, 12, 7, kRaw),
    Txt("Atty", 3, 19, 4, kRaw),
    Dat("Date", 4, 23, 6, kRaw),
    Txt("Time", 5, 29, 4, kRaw),
    Txt("JoinPrefix", 6, 33, 8, kRaw),
    Txt("JoinSuffix", 7, 41, 5, kRaw),
    Txt("ItemCode1", 8, 46, 2, kRaw),
    Txt("ItemCode2", 9, 48, 2, kRaw),
    Txt("PlaceCode", 10, 50, 2, kRaw),
    Dat("LastEntry", 11, 52, 6, kRaw),
    Txt("ItemDesc", 12, 58, 492, kRaw),
    Txt("PlaceName", 13, 550, 60, kRaw),
    Txt("ItemNote", 14, 610, 60, kRaw),
    Txt("OppAtty", 15, 670, 60, kRaw),
    Txt("Time2", 16, 730, 4, kRaw),
    Txt("Unused", 17, 734, 46, kRaw),
};

// Docket index file: key-only, 8-byte keys.
constexpr std::array kDocketIndexLayout{
    Txt("KeyOnly", 0, 1, 8, kRaw),
};

// Transaction audit records, 127 bytes; the amounts carry no decimals.
constexpr std::array kTransactionAuditLayout{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("Audit", 1, 5, 1, kRaw),
    Txt("Type", 2, 6, 1, kRaw),
    Txt("Client", 3, 7, 7, kRaw),
    Txt("Case", 4, 14, 7, kRaw),
    Dat("Date", 5, 21, 6, kRaw),
    Txt("SubType", 6, 27, 1, kRaw),
    Txt("ActEmp", 7, 28, 4, kRaw),
    Dat("EntryDate", 8, 32, 6, kRaw),
    Txt("HNDR", 9, 38, 1, kRaw),
    Txt("Group", 10, 39, 2, kRaw),
    Txt("FForPHB", 11, 41, 1, kRaw),
    Pac("ActHrs", 12, 42, 4, 0, kRaw),
    Pac("ActAmt", 13, 46, 6, 0, kRaw),
    Txt("BilEmp", 14, 52, 4, kRaw),
    Pac("BilHrs", 15, 56, 4, 0, kRaw),
    Pac("BilAmt", 16, 60, 6, 0, kRaw),
    Pac("Fees", 17, 66, 6, 0, kRaw),
    Pac("DirCsts", 18, 72, 6, 0, kRaw),
    Pac("IndCsts", 19, 78, 6, 0, kRaw),
    Pac("FinChg", 20, 84, 6, 0, kRaw),
    Pac("SalesTax", 21, 90, 6, 0, kRaw),
    Pac("Retainer", 22, 96, 6, 0, kRaw),
    Txt("Invoice", 23, 102, 8, kRaw),
    Txt("Sequence", 24, 110, 8, kRaw),
    Txt("UnAssigned", 25, 118, 10, kRaw),
};

// Transaction records, 127 bytes.
constexpr std::array kTransactionRecordLayout{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("Client", 1, 5, 7, kRaw),
    Txt("Case", 2, 12, 7, kRaw),
    Txt("Type", 3, 19, 1, kRaw),
    Dat("Date", 4, 20, 6, kRaw),
    Txt("SubType", 5, 26, 1, kRaw),
    Txt("ActEmp", 6, 27, 4, kRaw),
    Dat("EntryDate", 7, 31, 6, kRaw),
    Txt("HNDR", 8, 37, 1, kRaw),
    Txt("Group", 9, 38, 2, kRaw),
    Txt("OtherCode", 10, 40, 1, kRaw),
    Pac("ActHrs", 11, 41, 4, 2, kRaw),
    Pac("ActAmt", 12, 45, 6, 2, kRaw),
    Txt("BilEmp", 13, 51, 4, kRaw),
    Pac("BilHrs", 14, 55, 4, 2, kRaw),
    Pac("BilAmt", 15, 59, 6, 2, kRaw),
    Pac("Fees", 16, 65, 6, 2, kRaw),
    Pac("DirCsts", 17, 71, 6, 2, kRaw),
    Pac("IndCsts", 18, 77, 6, 2, kRaw),
    Pac("FinChg", 19, 83, 6, 2, kRaw),
    Pac("SalesTax", 20, 89, 6, 2, kRaw),
    Pac("Retainer", 21, 95, 6, 2, kRaw),
    Txt("Invoice", 22, 101, 8, kRaw),
    Txt("Sequence", 23, 109, 8, kRaw),
    Txt("UnAssigned", 24, 117, 11, kRaw),
};

// Transaction description file TrDesc.qf, 91 bytes.
constexpr std::array kTransactionDescriptionLayout{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("SequenceNumber", 1, 5, 8, kRaw),
    Txt("SequenceSuffix", 2, 13, 1, kRaw),
    Txt("Description", 3, 14, 78, kRaw),
};

// Report data records, 261 bytes.
constexpr std::array kReportDataLayout{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("ReportCode", 1, 5, 2, kRaw),
    Txt("RangeOrList", 2, 7, 1, kRaw),
    Txt("FileNumberPP", 3, 8, 3, kRaw),
    Txt("PrinterNum", 4, 11, 2, kRaw),
    Txt("PrinterName", 5, 13, 30, kRaw),
    Txt("PrintFileName", 6, 43, 42, kRaw),
    Txt("PrintFileNameS", 7, 85, 42, kRaw),
    Txt("PrintSize", 8, 127, 1, kRaw),
    Txt("PageLength", 9, 128, 3, kRaw),
    Txt("ProdStatus", 10, 131, 1, kRaw),
    Txt("Sort", 11, 132, 1, kRaw),
    Txt("Ra1", 12, 133, 4, kRaw),
    Txt("CCA", 13, 137, 4, kRaw),
    Txt("BeginID", 14, 141, 20, kRaw),
    Txt("EndingID", 15, 161, 20, kRaw),
    Dat("StartTranDate", 16, 181, 6, kRaw),
    Dat("EndTranDate", 17, 187, 6, kRaw),
    Txt("BCC", 18, 193, 12, kRaw),
    Txt("StatusCodes", 19, 205, 6, kRaw),
    Txt("MinWipDollars", 20, 211, 6, kRaw),
    Txt("MinWipAge", 21, 217, 3, kRaw),
    Txt("CurrHistBoth", 22, 220, 1, kRaw),
    Txt("UnbillOnly", 23, 221, 1, kRaw),
    Dat("StartBillDate", 24, 222, 6, kRaw),
    Dat("EndBillDate", 25, 228, 6, kRaw),
    Txt("StartInvNum", 26, 234, 8, kRaw),
    Txt("EndInvNum", 27, 242, 8, kRaw),
    Txt("MinArDollars", 28, 250, 6, kRaw),
    Txt("MinArAge", 29, 256, 3, kRaw),
    Txt("RemindOnly", 30, 259, 1, kRaw),
    Txt("SepMergeInv", 31, 260, 1, kRaw),
    Txt("HeldNonBoth", 32, 261, 1, kRaw),
};

// Report set files: the definition records, read field by field as text.
// Record positions are those of the stored data plus 7 (Auto 1-4 and the
// report number 5-7 come first). MultiRange is the first character of
// RangeStart; ColumnWidth the last three of the first date range's end.

// Case reports, 71-byte records.
constexpr std::array kCaseReportLayout{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("ReportNumber", 1, 5, 3, kRaw),
    Txt("FieldCode", 2, 8, 3, kRaw),
    Txt("RangeDataType", 3, 11, 1, kRaw),
    Txt("Column", 4, 12, 2, kRaw),
    Txt("Row", 5, 14, 2, kRaw),
    Txt("FinDateRangeStart", 6, 16, 6, kRaw),
    Txt("FinDateRangeEnd", 7, 22, 6, kRaw),
    Txt("PerCent", 8, 28, 1, kRaw),
    Txt("SortOrder", 9, 29, 1, kRaw),
    Txt("SortType", 10, 30, 1, kRaw),
    Txt("RangeType", 11, 31, 1, kRaw),
    Txt("RangeStart", 12, 32, 20, kRaw),
    Txt("RangeEnd", 13, 52, 20, kRaw),
    Txt("MultiRange", 14, 32, 1, kRaw),
    Txt("ColumnWidth", 15, 25, 3, kRaw),
};

// Docket calendar and transaction reports, 71-byte records (53 data
// characters used).
constexpr std::array kListReportLayout{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("ReportNumber", 1, 5, 3, kRaw),
    Txt("FieldCode", 2, 8, 3, kRaw),
    Txt("RangeDataType", 3, 11, 1, kRaw),
    Txt("Column", 4, 12, 2, kRaw),
    Txt("Width", 5, 14, 2, kRaw),
    Txt("Lines", 6, 16, 2, kRaw),
    Txt("SortOrder", 7, 18, 1, kRaw),
    Txt("SortType", 8, 19, 1, kRaw),
    Txt("RangeType", 9, 20, 1, kRaw),
    Txt("RangeStart", 10, 21, 20, kRaw),
    Txt("RangeEnd", 11, 41, 20, kRaw),
    Txt("MultiRange", 12, 21, 1, kRaw),
};

// Revenue allocation reports, 85-byte records.
constexpr std::array kAllocationReportLayout{
    Txt("Auto", 0, 1, 4, kRaw),
    Txt("ReportNumber", 1, 5, 3, kRaw),
    Txt("FieldCode", 2, 8, 3, kRaw),
    Txt("RangeDataType", 3, 11, 1, kRaw),
    Txt("Column", 4, 12, 2, kRaw),
    Txt("Row", 5, 14, 2, kRaw),
    Txt("RangeWidth", 6, 16, 2, kRaw),
    Txt("TransDateRangeStart", 7, 18, 6, kRaw),
    Txt("TransDateRangeEnd", 8, 24, 6, kRaw),
    Txt("BillDateRangeStart", 9, 30, 6, kRaw),
    Txt("BillDateRangeEnd", 10, 36, 6, kRaw),
    Txt("PerCent", 11, 42, 1, kRaw),
    Txt("SortOrder", 12, 43, 1, kRaw),
    Txt("SortType", 13, 44, 1, kRaw),
    Txt("RangeType", 14, 45, 1, kRaw),
    Txt("RangeStart", 15, 46, 20, kRaw),
    Txt("RangeEnd", 16, 66, 20, kRaw),
    Txt("MultiRange", 17, 46, 1, kRaw),
    Txt("ColumnWidth", 18, 27, 3, kRaw),
};

// Adds the widths of all fields in order, without checking for overlaps. Fields that share bytes
// count more than once. The case report layout sums to 75 for 71-byte records, because MultiRange
// (1 byte) and ColumnWidth (3 bytes) lie inside RangeStart and FinDateRangeStart.
constexpr int Sum(Layout layout) {
  int sum = 0;
  for (const auto& f : layout) sum += f.Width;
  return sum;
}

// An empty layout for file kinds that have no field list here. A name lookup in it always returns
// null, and those kinds give 0 as their last value.
constexpr Layout None{};

// The first value of each entry equals its position in the array (0 to 28). FileKindAt indexes by
// that number and FindFileKind returns it, so entries must not be reordered or removed without
// renumbering. FE and HF share the fee layout. The VT entry gives 71 directly instead of a sum.
const std::array<FileKind, 29> kFileKinds{{
    {0, "CL", "client file YClient.qf", 393, kClientLayout, Sum(kClientLayout)},
    {1, "FE", "fee and cost transaction file Fee.qf", 80, kFeeLayout, Sum(kFeeLayout)},
    {2, "VC", "report set file of case reports", kLengthOfBuiltLayout, kCaseReportLayout,
     Sum(kCaseReportLayout)},
    {3, "VT", "report set files of docket calendar and transaction reports", kNoFixedLength,
     kListReportLayout, 71},
    {4, "VR", "report set file of revenue allocation reports", kNoFixedLength,
     kAllocationReportLayout, Sum(kAllocationReportLayout)},
    {5, "CA", "case file YCase.qf", 439, kCaseLayout, Sum(kCaseLayout)},
    {6, "EM", "employee file YEmpl.qf", 74, None, 0},
    {7, "FS", "fee split file FSplit.qf", 40, None, 0},
    {8, "CD", "case description file Cdesc.qf", 70, None, 0},
    {9, "TB", "code table file YTable.qf", 144, None, 0},
    {10, "AD", "case address file CaseAddr.qf", kNoFixedLength, kCaseAddressLayout,
     Sum(kCaseAddressLayout)},
    {11, "SC", "statement characteristics file TSC.qc", 2404, None, 0},
    {12, "SO", "system options file Sysop.qc", 504, None, 0},
    {13, "BI", "billing transaction file Bill.qf", 86, None, 0},
    {14, "VO", "sort work file", 0, None, 0},
    {15, "V2", "second sort file", kNoFixedLength, None, 0},
    {16, "DC", "docket calendar file Cal.qf", 779, kCalendarLayout, Sum(kCalendarLayout)},
    {17, "DI", "docket index file", kNoFixedLength, kDocketIndexLayout, kNoBuffer},
    {18, "TA", "transaction audit records", kNoFixedLength, kTransactionAuditLayout,
     Sum(kTransactionAuditLayout)},
    {19, "TD", "transaction description file TrDesc.qf", kNoFixedLength,
     kTransactionDescriptionLayout, 91},
    {20, "HF", "fee history file HFee.qf", kNoFixedLength, kFeeLayout, Sum(kFeeLayout)},
    {21, "RD", "report data records", kNoFixedLength, kReportDataLayout, Sum(kReportDataLayout)},
    {22, "LI", "(not opened by the processor)", 48, None, 0},
    {23, "TF", "(not opened by the processor)", 75, None, 0},
    {24, "TI", "transaction records", 127, kTransactionRecordLayout,
     Sum(kTransactionRecordLayout)},
    {25, "YE", "employee rate file Yemrt.qf", 24, None, 0},
    {26, "NT", "notes file Note.qf", 97, None, 0},
    {27, "YG", "group rate file YGrate.qf", 24, None, 0},
    {28, "CF", "conflict file Conflict.qc", 178, None, 0},
}};

// Entry n sits at position n - 1, which is what ProductFileEntry relies on. The second value is
// "file name;tag", a file name alone (HFee.qf, HBill.qf) or empty. The third value is the slot
// that ProductFileNumbers returns.
const std::array<ProductFile, 21> kProductFiles{{
    {1, "YClient.qf;CL", 1, 1, true},
    {2, "YCase.qf;CA", 2, 1, true},
    {3, "YEmpl.qf;EM", 3, 1, true},
    {4, "FSplit.qf;FS", 4, 2, true},
    {5, "Cdesc.qf;CD", 5, 1, false},
    {6, "YTable.qf;TB", 6, 3, true},
    {7, "CaseAddr.qf;AD", 7, 1, true},
    {8, "TSC.qc;SC", 8, 1, true},
    {9, "Sysop.qc;SO", 9, 0, false},
    {10, "Fee.qf;FE", 10, 1, true},
    {11, "Bill.qf;BI", 11, 1, true},
    {12, "HFee.qf", 12, 1, true},
    {13, "HBill.qf", 13, -1, false},
    {14, "Cal.qf;DC", 14, 2, true},
    {15, "TrDesc.qf;TD", 15, 1, true},
    {16, "", kSlotEmployeeRates, -1, false},
    {17, "", kSlotNotes, -1, false},
    {18, "", kSlotGroupRates, -1, false},
    {19, "", 0, -1, false},
    {20, "", 0, -1, false},
    {21, "Conflict.qc;CF", 0, -1, false},
}};

}  // namespace

// A linear search by exact, case-sensitive name that returns the first match in layout order. It
// returns nullptr when no field matches, and always for an empty layout, so callers must check.
// The pointer refers into the storage the layout views.
const LayoutField* FindLayoutField(Layout layout, std::string_view name) {
  for (const auto& field : layout)
    if (name == field.Name) return &field;
  return nullptr;
}

// The whole file-kind list. The element at position i is kind i.
std::span<const FileKind> FileKindTags() { return kFileKinds; }

// Compares the tag exactly, so "cl" does not find "CL". It returns the first match's index, or -1
// when no kind has the tag.
int FindFileKind(std::string_view tag) {
  for (const auto& kind : kFileKinds)
    if (tag == kind.Tag) return kind.Index;
  return -1;
}

// Rejects any index outside 0-28 with std::out_of_range instead of reading past the array. For
// example, 29 or -1 throws.
const FileKind& FileKindAt(int index) {
  if (index < 0 || index >= static_cast<int>(kFileKinds.size()))
    throw std::out_of_range("File kind " + std::to_string(index) + " is not in the file-kind list.");
  return kFileKinds[static_cast<std::size_t>(index)];
}

// The text before the first ';'. When there is no ';', find gives npos and substr(0, npos) keeps
// the whole entry. So "HFee.qf" stays "HFee.qf" and an empty entry gives an empty name.
std::string_view ProductFile::FileName() const {
  std::string_view entry(Entry);
  return entry.substr(0, entry.find(';'));
}

// The text after the first ';', or empty when the entry has none. For example, "YClient.qf;CL"
// gives "CL" and "HFee.qf" gives "". The view points into the entry's own characters.
std::string_view ProductFile::Tag() const {
  std::string_view entry(Entry);
  auto semicolon = entry.find(';');
  return semicolon == std::string_view::npos ? std::string_view() : entry.substr(semicolon + 1);
}

// Codes are checked against the named bounds and then mapped to position code - 1. Code 1 gives
// the "YClient.qf;CL" entry. A code outside the bounds throws std::out_of_range.
const ProductFile& ProductFileEntry(int code) {
  if (code < kFirstProductFileCode || code > kLastProductFileCode)
    throw std::out_of_range("Product file code " + std::to_string(code) +
                            " is not in the product file list.");
  return kProductFiles[static_cast<std::size_t>(code - 1)];
}

// The raw entry with name and tag still joined, for example "Cal.qf;DC" for code 14. It throws as
// ProductFileEntry does.
std::string_view ProductFileNames(int code) { return ProductFileEntry(code).Entry; }

// The slot of the entry: code 16 gives kSlotEmployeeRates, and codes 19 to 21 give 0. It throws
// for a code outside the list, as ProductFileEntry does.
int ProductFileNumbers(int code) { return ProductFileEntry(code).Slot; }

}  // namespace vexo::common
