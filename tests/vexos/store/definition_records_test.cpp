// Definition records: the byte-exact record texts of the three layouts and
// the round trip of every field kind through the writer and the reader.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "vexos/store/definition_reader.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/record_text.h"

namespace vexo::store {

// Readable failure output: every member of a slot.
void PrintTo(const TFld& f, std::ostream* os) {
  *os << "{Code '" << f.Code << "' Caption '" << f.Caption << "' Column " << f.Column << " Line "
      << f.Line << " Width " << f.Width << " Lines " << f.Lines << " Sort " << f.SortOrder << " '"
      << f.SortType << "' DateGrouped " << f.DateGrouped << " Trans " << f.TransFrom << "-"
      << f.TransTo << " (" << f.TransFromDays << "-" << f.TransToDays << ") Bill " << f.BillFrom
      << "-" << f.BillTo << " Work " << f.WorkFrom << "-" << f.WorkTo << " Letter '"
      << f.DateRangeLetter << "' RangeType '" << f.RangeType << "' Kind '" << f.Kind
      << "' DisplayWidth " << f.DisplayWidth << " Range '" << f.RangeFrom << "'-'" << f.RangeTo
      << "' PerCent " << f.PerCent << " Match " << f.MatchColumn << "/" << f.MatchLine
      << " RangeOnly " << f.RangeOnly << " MultiRange " << f.MultiRange << " Cm '" << f.CmFileCode
      << "' '" << f.CmFieldCode << "' Right " << f.RightAligned << " Catalogue "
      << f.CatalogueIndex << " EffectiveWidth " << f.EffectiveWidth << " Calculated "
      << f.Calculated << " InvoiceStatus " << int(f.InvoiceStatus) << " AddlCcas "
      << f.UseAddlCcas << "}";
}

namespace {

using common::Date;
using platform::ui::ScriptedUi;
using platform::ui::ScopedUi;

// Default format settings shared by every write and read in this file, so all expected texts and
// round trips depend on the same formatting.
const common::FormatSettings kSettings{};
// Report number used unless a test passes another. Its definition records are expected under the
// key "  7", and its extra records under keys such as "07W", "07X" and "07b".
constexpr int kNumber = 7;

// Builds padding for the expected record texts, which spell out each blank piece by its width.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Fixture for every test here. It installs a scripted UI for the length of each test and wraps the
// writer and reader, so a test only states the definition, family and number.
class DefinitionRecords : public ::testing::Test {
 protected:
  // No conversion may show a message on the way.
  void TearDown() override { EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText(); }

  // The definition is taken by non-const reference because the writer may change it. The
  // payment-range test relies on the writer handing out a date range letter.
  std::vector<StoredRecord> write(ReportDefinition& def, ReportFamily family,
                                  int number = kNumber, WriteOptions options = {}) {
    return FormDefinitionRecords(def, family, number, options, kSettings);
  }

  // Keeps only the records whose key is the report's own key. Records under other keys, such as
  // the multiple-range record "07W", reach the reader only through the lookup built in read.
  static std::vector<std::string> own(const std::vector<StoredRecord>& records, int number) {
    std::vector<std::string> texts;
    for (const StoredRecord& r : records)
      if (r.rptnum == ReportNumberKey(number)) texts.push_back(r.rptdata);
    return texts;
  }

  // Reads into a fresh definition. The report's own records go in as the list, and the lookup
  // answers any other key from the same written set, giving nullopt when no record has it.
  ReportDefinition read(const std::vector<StoredRecord>& records, ReportFamily family,
                        int number = kNumber, LoadOptions options = {}) {
    ReportDefinition def;
    ReadDefinitionRecords(
        def, family, number, own(records, number),
        [&](const std::string& key) -> std::optional<std::string> {
          // Linear scan in which the first record with the key wins.
          for (const StoredRecord& r : records)
            if (r.rptnum == key) return r.rptdata;
          return std::nullopt;
        },
        options, kSettings);
    return def;
  }

  // The UI whose shown messages TearDown checks.
  ScriptedUi m_ui;
  // Declared after m_ui, so it is built after the UI it installs and removed before that UI is
  // destroyed.
  ScopedUi m_scope{m_ui};
};

// Members other than code, kind, column and line keep their TFld defaults, so a case differs from
// a blank field only where it says so.
TFld field(std::string code, std::string kind, int column, int line) {
  TFld f;
  f.Code = std::move(code);
  f.Kind = std::move(kind);
  f.Column = column;
  f.Line = line;
  return f;
}

// Converts a calendar date to the value the TFld date members hold.
DateValue day(int y, int m, int d) { return ToDateValue(Date{y, m, d}); }

// The field of slot 1, `width` wide, ranged (`rangeType` "I" or "E") on a
// list of values shown `displayWidth` characters wide.
TFld& multipleRangeField(ReportDefinition& def, std::string code, int width, std::string rangeType,
                         int displayWidth) {
  TFld& f = def.ReportFields[1];
  f = field(std::move(code), "C", 1, 1);
  f.EffectiveWidth = width;
  f.RangeType = std::move(rangeType);
  f.MultiRange = true;
  f.DisplayWidth = displayWidth;
  return f;
}

// ---- Byte-exact definition records ---------------------------------------------------

struct RecordCase {
  // Used as the test name, so it must be unique within the suite.
  const char* name;
  ReportFamily family;
  // The definition's only field, placed by its column or, at column 0, in slot 22.
  TFld input;
  std::string expected;  // the definition record without its padding
  // Handed to the writer; it is left at its default for all but the transactions sort-type case.
  WriteOptions options{};
};

// Each block builds one field and adds cases while changing it step by step, so a later case keeps
// every member an earlier one set. For example, the additional-CCAs case still has width 25.
std::vector<RecordCase> recordCases() {
  std::vector<RecordCase> cases;
  auto add = [&](const char* name, ReportFamily family, TFld f, std::string expected,
                 WriteOptions options = {}) {
    cases.push_back({name, family, std::move(f), std::move(expected), options});
  };
  {
    TFld f = field("A02", "C", 1, 1);
    f.EffectiveWidth = 25;
    add("CasesTextFieldCarriesItsWidthInTheEndPiece", ReportFamily::Cases, f,
        "A02C 1 1" + blanks(6) + "    25" + blanks(4) + blanks(40));
    // The marker x takes the place of the blank just before the width inside the same
    // six-character piece, so the record length does not change.
    f.UseAddlCcas = true;
    add("CasesAdditionalCcasMarkerBeforeTheWidth", ReportFamily::Cases, f,
        "A02C 1 1" + blanks(6) + "   x25" + blanks(44));
  }
  {
    // The day-count marker with 30 days shows in the expected text as d30, and TransTo fills the
    // next piece. RangeType stays at its default, yet the range-type piece reads lowercase i,
    // which the case name ties to invoice status 0.
    TFld f = field("F20", "N", 2, 1);
    f.TransFrom = kDayCountMarker;
    f.TransFromDays = 30;
    f.TransTo = day(2024, 3, 15);
    f.InvoiceStatus = 0;
    add("CasesDayCountAndFileDateFoldInvoicedIntoRangeType", ReportFamily::Cases, f,
        "F20N 2 1d30   440315" + std::string("   i") + blanks(40));
  }
  {
    // Range bounds are written in 20-character halves: "100" and "500" are each followed by 17
    // blanks.
    TFld f = field("F20", "N", 2, 1);
    f.RangeType = "E";
    f.InvoiceStatus = 1;
    f.RangeFrom = "100";
    f.RangeTo = "500";
    add("CasesExcludeNonInvoicedIsG", ReportFamily::Cases, f,
        "F20N 2 1" + blanks(12) + "   G" + "100" + blanks(17) + "500" + blanks(17));
    // Only the code changes from the previous case, so the E kept here rather than G comes from
    // the code alone.
    f.Code = "F29";
    add("CasesF29IsNeverFolded", ReportFamily::Cases, f,
        "F29N 2 1" + blanks(12) + "   E" + "100" + blanks(17) + "500" + blanks(17));
    f.Code = "F20";
    // PerCent puts % at the start of the four-character range-type piece and, by the expectation,
    // also keeps the E unfolded.
    f.PerCent = true;
    add("CasesPerCentCompanionIsNeverFolded", ReportFamily::Cases, f,
        "F20N 2 1" + blanks(12) + "%  E" + "100" + blanks(17) + "500" + blanks(17));
  }
  {
    TFld f = field("A05", "a", 0, 0);
    f.SortOrder = 2;
    f.SortType = "S";
    add("KindAIsStoredBlankAndRangeOnlyHasNoColumn", ReportFamily::Cases, f,
        "A05 " + blanks(4) + blanks(6) + "     0" + " 2S " + blanks(40));
  }
  {
    // Only RangeFrom is set, yet both range halves carry the same value. The writer derives both
    // stored bounds from the Y or N answer: Y gives 31 for B20, and N gives 0 for A16.
    TFld f = field("B20", "C", 0, 0);
    f.RangeType = "I";
    f.RangeFrom = "Y";
    f.EffectiveWidth = 2;
    add("DayCountFieldB20YesIs31", ReportFamily::Cases, f,
        "B20C" + blanks(4) + blanks(6) + "     2" + "   I" + "31" + blanks(18) + "31" + blanks(18));
    f.Code = "A16";
    f.RangeFrom = "N";
    add("DayCountFieldA16NoIs0", ReportFamily::Cases, f,
        "A16C" + blanks(4) + blanks(6) + "     2" + "   I" + "0" + blanks(19) + "0" + blanks(19));
  }
  {
    TFld f = field("A01", "C", 1, 1);
    f.Width = 7;
    f.Lines = 2;
    add("DocketA01IsStoredAsF03", ReportFamily::DocketCalendar, f,
        "F03C 1 7 2" + blanks(3) + blanks(40));
    f.Width = 3;
    f.DisplayWidth = 5;
    f.Lines = 0;
    add("DocketWidth3WritesTheDisplayWidth", ReportFamily::DocketCalendar, f,
        "F03C 1 5  " + blanks(3) + blanks(40));
  }
  {
    // Sort order 1 and type S follow column 3 and width 60.
    TFld f = field("F06", "C", 3, 1);
    f.Width = 60;
    f.SortOrder = 1;
    f.SortType = "S";
    // The WriteOptions here has its first member set to true, which the case name links to
    // omitting. With it, the sort type is written as / instead of S.
    add("TransactionsF06SortTypeSlashWhenOmitting", ReportFamily::Transactions, f,
        "F06C 360  1/ " + blanks(40), WriteOptions{true});
    add("TransactionsF06KeepsSortTypeOtherwise", ReportFamily::Transactions, f,
        "F06C 360  1S " + blanks(40));
  }
  {
    // The three dates fill consecutive six-character pieces, and the unset BillTo leaves six
    // blanks before the range-type piece.
    TFld f = field("F12", "N", 4, 1);
    f.TransFrom = day(2023, 1, 1);
    f.TransTo = day(2023, 12, 31);
    f.BillFrom = day(2023, 2, 1);
    f.RangeType = "I";
    f.DisplayWidth = 15;
    f.RangeFrom = "10";
    f.RangeTo = "90";
    add("RevenueDatesBillingPiecesAndRangeWidth", ReportFamily::RevenueAllocation, f,
        "F12N 4 115430101431231430201" + blanks(6) + "   I" + "10" + blanks(18) + "90" + blanks(18));
  }
  {
    // RightAligned shows as R at the start of a four-character piece that follows 12 blanks after
    // the width.
    TFld f = field("A02", "C", 1, 2);
    f.RightAligned = true;
    f.EffectiveWidth = 30;
    add("RevenueRightAlignedIsR", ReportFamily::RevenueAllocation, f,
        "A02C 1 2  " + blanks(6) + "    30" + blanks(12) + "R   " + blanks(40));
  }
  {
    // The case-manager file and field codes sit between the line and the width: CD, then 5.
    TFld f = field("101", "C", 2, 1);
    f.CmFileCode = "CD";
    f.CmFieldCode = "5";
    f.EffectiveWidth = 12;
    add("CaseManagerFileAndFieldCodes", ReportFamily::CaseManager, f,
        "101C 2 1  CD  5     12" + blanks(12) + "    " + blanks(40));
  }
  return cases;
}

class RecordText : public DefinitionRecords,
                   public ::testing::WithParamInterface<RecordCase> {};

// The field is the definition's only one, so exactly one record is expected, under the report's
// key.
TEST_P(RecordText, IsByteExact) {
  const RecordCase& c = GetParam();
  ReportDefinition def;
  // A field with a column sits in the slot of that number. A range-only field with column 0 goes
  // to slot 22, where the reader also puts such fields.
  def.ReportFields[c.input.Column > 0 ? c.input.Column : 22] = c.input;
  const auto records = write(def, c.family, kNumber, c.options);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].rptnum, "  7");
  // Expected texts are written without trailing padding; FitText brings them to the family's
  // record width before the compare.
  EXPECT_EQ(records[0].rptdata, FitText(c.expected, RptDataWidth(c.family)));
  // Checks that the stored text is exactly the family's record width.
  EXPECT_EQ(records[0].rptdata.size(), static_cast<std::size_t>(RptDataWidth(c.family)));
}

// Case names become the test names, so they must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Layouts, RecordText, ::testing::ValuesIn(recordCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Round trip of one field -------------------------------------------------------------

struct RoundTripCase {
  std::string name;
  ReportFamily family;
  // Placed in the definition before the write.
  TFld written;
  TFld loaded;  // what the reader gives back
};

// same adds a case that must come back unchanged; changed adds one where the reader rewrites some
// members. As in recordCases, each block mutates one field, so later cases keep earlier settings.
std::vector<RoundTripCase> roundTripCases() {
  std::vector<RoundTripCase> cases;
  auto same = [&](std::string name, ReportFamily family, TFld f) {
    cases.push_back({name, family, f, f});
  };
  auto changed = [&](std::string name, ReportFamily family, TFld written, TFld loaded) {
    cases.push_back({name, family, std::move(written), std::move(loaded)});
  };
  // Short names for the five families, to keep the case lines short.
  const ReportFamily c = ReportFamily::Cases, d = ReportFamily::DocketCalendar,
                     t = ReportFamily::Transactions, r = ReportFamily::RevenueAllocation,
                     m = ReportFamily::CaseManager;
  {
    TFld f = field("A02", "C", 1, 1);
    f.EffectiveWidth = 25;
    same("CasesTextField", c, f);
    // The code also changes, so this case tests the marker on A12 rather than on A02.
    f.UseAddlCcas = true;
    f.Code = "A12";
    same("CasesAdditionalCcas", c, f);
  }
  {
    // Both ends are day counts, from 30 days to 1.
    TFld f = field("F20", "N", 1, 2);
    f.TransFrom = kDayCountMarker;
    f.TransFromDays = 30;
    f.TransTo = kDayCountMarker;
    f.TransToDays = 1;
    f.EffectiveWidth = 15;
    f.InvoiceStatus = 0;
    same("CasesDayCounts", c, f);
    // Dated ends clear both day counts, so the loaded field, which must equal this one, carries no
    // leftover count.
    f.TransFrom = day(2021, 7, 1);
    f.TransTo = day(2021, 7, 31);
    f.TransFromDays = f.TransToDays = 0;
    // Three statuses by three range types give nine cases, named for example
    // CasesInvoiceStatus0RangeNone or CasesInvoiceStatus2RangeE.
    for (std::uint8_t status : {0, 1, 2})
      for (const char* type : {" ", "I", "E"}) {
        f.InvoiceStatus = status;
        f.RangeType = type;
        // A blank range type keeps empty bounds, so the field carries no range; the other types
        // take 1.5 to 99.
        f.RangeFrom = std::string(type) == " " ? "" : "1.5";
        f.RangeTo = std::string(type) == " " ? "" : "99";
        same(std::string("CasesInvoiceStatus") + char('0' + status) + "Range" +
                 (std::string(type) == " " ? "None" : type),
             c, f);
      }
  }
  {
    // Status 3 comes back as 2, which the case name reads as a status not chosen being read as
    // all.
    TFld f = field("F20", "N", 1, 1);
    f.InvoiceStatus = 3;
    TFld loaded = f;
    loaded.InvoiceStatus = 2;
    changed("CasesStatusNotChosenReadsAll", c, f, loaded);
  }
  {
    TFld f = field("F12", "N", 2, 1);
    f.RangeType = "I";
    f.InvoiceStatus = 2;
    f.RangeFrom = "1000";
    // RangeTo holds the 15-character bound followed by a five-character tail. The reader returns
    // the bound alone and turns the tail into MatchColumn 4 and MatchLine 1.
    f.RangeTo = FitText("5000", 15) + "I0401";
    TFld loaded = f;
    loaded.RangeTo = "5000";
    loaded.MatchColumn = 4;
    loaded.MatchLine = 1;
    changed("CasesFinancialTailGivesTheMatch", c, f, loaded);
  }
  {
    // One loaded value serves three cases: blank for kind a, then C for both A and S, with every
    // other member as written.
    TFld f = field("A05", "a", 0, 0);
    TFld loaded = f;
    loaded.Kind = " ";
    changed("KindAReadsBlank", c, f, loaded);
    f.Kind = "A";
    loaded.Kind = "C";
    changed("KindAUpperReadsC", c, f, loaded);
    f.Kind = "S";
    changed("KindSReadsC", c, f, loaded);
  }
  {
    // Y in both bounds comes back as Y, so the 31 seen in the byte-exact case is read back into
    // the answer.
    TFld f = field("B20", "C", 0, 0);
    f.RangeType = "I";
    f.RangeFrom = "Y";
    f.RangeTo = "Y";
    same("DayCountFieldYes", c, f);
    f.RangeFrom = f.RangeTo = "N";
    f.Code = "B12";
    same("DayCountFieldNo", t, [&] { TFld g = f; g.Line = 1; return g; }());
  }
  {
    // Docket fields keep width, lines, sort and range. A01, which the byte-exact case shows
    // written under F03, must come back as A01, and B01 as B01.
    TFld f = field("A01", "C", 3, 1);
    f.Width = 7;
    f.Lines = 2;
    f.SortOrder = 1;
    f.SortType = "P";
    f.RangeType = "I";
    f.RangeFrom = "ABC";
    f.RangeTo = "XYZ";
    same("DocketA01", d, f);
    f.Code = "B01";
    same("DocketB01", d, f);
  }
  {
    // A date-grouped field with sort type q must survive the round trip.
    TFld f = field("F01", "D", 1, 1);
    f.Width = 8;
    f.SortOrder = 1;
    f.SortType = "q";
    f.DateGrouped = true;
    same("TransactionsDateGrouping", t, f);
    // Sort type / is written as is and comes back blank.
    TFld slash = field("X06", "C", 2, 1);
    slash.Width = 60;
    slash.SortOrder = 2;
    slash.SortType = "/";
    TFld loaded = slash;
    loaded.SortType = " ";
    changed("TransactionsSlashReadsBlank", t, slash, loaded);
  }
  {
    // Transaction and billing dates with sort type O. The second case adds the per-cent flag to
    // the same field.
    TFld f = field("X21", "N", 3, 1);
    f.TransFrom = day(2022, 1, 1);
    f.TransTo = day(2022, 6, 30);
    f.EffectiveWidth = 15;
    f.BillFrom = day(2022, 1, 15);
    f.BillTo = day(2022, 7, 15);
    f.SortOrder = 1;
    f.SortType = "O";
    same("RevenueDates", r, f);
    f.PerCent = true;
    same("RevenuePerCent", r, f);
  }
  {
    // Like the Cases financial tail, but the tail I03 1 has a blank in it and gives MatchColumn 3,
    // MatchLine 1.
    TFld f = field("F12", "N", 2, 1);
    f.RangeType = "I";
    f.RangeFrom = "10";
    f.RangeTo = FitText("90", 15) + "I03 1";
    TFld loaded = f;
    loaded.RangeTo = "90";
    loaded.MatchColumn = 3;
    loaded.MatchLine = 1;
    changed("RevenueFinancialTail", r, f, loaded);
  }
  {
    // A08 written in the revenue family comes back as A04; the run load test below lists it as A04
    // too.
    TFld f = field("A08", "C", 1, 1);
    f.EffectiveWidth = 30;
    TFld loaded = f;
    loaded.Code = "A04";
    changed("RevenueA08ReadsA04", r, f, loaded);
  }
  {
    // A case-manager field with file code, field code, right alignment, an excluded range and
    // billing dates all set. The plain A02 checks an ordinary code in the same family.
    TFld f = field("104", "C", 1, 1);
    f.CmFileCode = "CD1";
    f.CmFieldCode = "12";
    f.EffectiveWidth = 40;
    f.RightAligned = true;
    f.RangeType = "E";
    f.RangeFrom = "A";
    f.RangeTo = "M";
    f.BillFrom = day(2020, 5, 5);
    f.BillTo = day(2020, 6, 6);
    same("CaseManagerField", m, f);
    TFld plain = field("A02", "C", 2, 1);
    plain.EffectiveWidth = 20;
    same("CaseManagerProductField", m, plain);
  }
  {
    // Bounds of 20 characters fill the 20-character range halves exactly.
    TFld f = field("A03", "C", 1, 1);
    f.EffectiveWidth = 20;
    f.RangeType = "I";
    f.RangeFrom = "AAAAAAAAAAAAAAAAAAAA";
    f.RangeTo = "ZZZZZZZZZZZZZZZZZZZZ";
    same("CasesFullRangeOfTwentyCharacters", c, f);
  }
  return cases;
}

class FieldRoundTrip : public DefinitionRecords,
                       public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(FieldRoundTrip, ReadsBackWhatWasWritten) {
  const RoundTripCase& c = GetParam();
  ReportDefinition def;
  // Row-layout families put the field in slot 1 whatever its column, and the others use the column
  // as the slot. A field with column 0 goes to slot 22 in both.
  const int slot = c.written.Column > 0 ? (FamilyHasRowLayout(c.family) ? 1 : c.written.Column) : 22;
  def.ReportFields[slot] = c.written;
  const ReportDefinition loaded = read(write(def, c.family), c.family);
  EXPECT_EQ(loaded.ReportFields[slot], c.loaded);
  // Ensures the reader made no second field from the same records.
  EXPECT_EQ(loaded.usedSlotCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FieldRoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const auto& info) { return info.param.name; });

// ---- Whole reports ----------------------------------------------------------------------------

TEST_F(DefinitionRecords, RangedFieldsFirstThenTheOthersWrappingRound) {
  ReportDefinition def;
  for (int slot = 1; slot <= 5; ++slot) {
    def.ReportFields[slot] = field("A0" + std::to_string(slot), "C", slot, 1);
    def.ReportFields[slot].EffectiveWidth = 10;
  }
  // Only slots 2 and 4 are ranged.
  def.ReportFields[2].RangeType = "I";
  def.ReportFields[4].RangeType = "E";
  // A calculated field in slot 6 refers to catalogue entry 1, though no CalcFields entry is
  // filled.
  def.ReportFields[6] = field("z99", "N", 6, 1);
  def.ReportFields[6].Calculated = true;
  def.ReportFields[6].CatalogueIndex = 1;
  const auto records = write(def, ReportFamily::Cases);
  std::vector<std::string> codes;
  for (const auto& r : records) codes.push_back(r.rptdata.substr(0, 3));
  // The calculated field's two records, z00 and z01, come first, and its own code z99 is not used.
  // Next come the ranged A02 and A04, then the remaining fields from A05 on, wrapping round to A01
  // and A03.
  EXPECT_EQ(codes, (std::vector<std::string>{"z00", "z01", "A02", "A04", "A05", "A01", "A03"}));
}

TEST_F(DefinitionRecords, FourCalculatedFieldsAreZ00ToZ07AndComeBackAsEntries1To4) {
  ReportDefinition def;
  def.ReportFields[1] = field("F12", "N", 1, 1);
  def.ReportFields[1].InvoiceStatus = 2;
  for (int n = 1; n <= 4; ++n) {
    // Entries in reverse slot order: the load numbers them in slot order.
    const int entry = 5 - n;
    TFld& f = def.ReportFields[n + 1];
    f = field("z", "N", n + 1, 1);
    f.Calculated = true;
    f.CatalogueIndex = entry;
    f.Caption = "Calc " + std::to_string(n);
    TCalcFld& calc = def.CalcFields[entry];
    calc.Name = f.Caption;
    // Components differ per field (01Y02N for n = 1), so each entry can be matched after the load.
    calc.Components = "01Y0" + std::to_string(n + 1) + "N";
    // Actions cycle 1, 2, 0, 1, none of them 5 or 6, so every ResultFormat is expected back as 0.
    calc.Action = n % 3;
    calc.ResultFormat = 1;  // kept only for actions 5 and 6
  }
  // Four catalogue entries in use.
  def.CalcFieldCount = 4;
  const auto records = write(def, ReportFamily::Cases);
  std::vector<std::string> codes;
  for (const auto& r : records) codes.push_back(r.rptdata.substr(0, 3));
  // Each calculated field takes two consecutive codes, z00 to z07, all ahead of the ordinary F12.
  EXPECT_EQ(codes, (std::vector<std::string>{"z00", "z01", "z02", "z03", "z04", "z05", "z06",
                                             "z07", "F12"}));
  const ReportDefinition loaded = read(records, ReportFamily::Cases);
  EXPECT_EQ(loaded.CalcFieldCount, 4);
  for (int n = 1; n <= 4; ++n) {
    const TFld& f = loaded.ReportFields[n + 1];
    // Slot n+1 reads back with the first of its two codes: slot 2 gives z00, and slot 5 gives z06.
    EXPECT_EQ(f.Code, "z0" + std::to_string(2 * (n - 1)));
    // Entries are renumbered in slot order, undoing the reversed numbering given before the write.
    EXPECT_EQ(f.CatalogueIndex, n);
    EXPECT_EQ(f.Caption, "Calc " + std::to_string(n));
    const TCalcFld& calc = loaded.CalcFields[n];
    // Each loaded entry records the slot of its field.
    EXPECT_EQ(calc.Slot, n + 1);
    EXPECT_EQ(calc.Name, "Calc " + std::to_string(n));
    EXPECT_EQ(calc.Components, "01Y0" + std::to_string(n + 1) + "N");
    EXPECT_EQ(calc.ResultFormat, 0);
  }
}

TEST_F(DefinitionRecords, CalculatedFieldWithFullRangeIsToldApartByItsCode) {
  // The same definition is checked in two families, which differ in what the field takes over from
  // its entry.
  for (ReportFamily family : {ReportFamily::Cases, ReportFamily::RevenueAllocation}) {
    ReportDefinition def;
    TFld& f = def.ReportFields[1];
    f = field("z00", "N", 1, 1);
    f.Calculated = true;
    f.CatalogueIndex = 1;
    f.Caption = "Realization ~~~~~~~~~~~~ percentage";  // tildes where the r layout has them
    TCalcFld& calc = def.CalcFields[1];
    calc.Name = f.Caption;
    calc.Column = 1;
    calc.Slot = 1;
    calc.Width = 12;
    calc.Decimals = 1;
    calc.SortOrder = 3;
    calc.RangeKind = "I";
    calc.RangeFrom = "12345678901234567890";  // non-blank where a second record has components
    calc.RangeTo = "98765432109876543210";
    calc.Action = 6;
    calc.ResultFormat = 2;
    def.CalcFieldCount = 1;

    const ReportDefinition loaded = read(write(def, family), family);
    // The whole catalogue entry must survive, including both 20-character bounds, action 6 and
    // result format 2.
    EXPECT_EQ(loaded.CalcFields[1], calc);
    TFld expected = f;
    // The field gets its width from the entry in both families.
    expected.Width = 12;
    // Only in Cases does the loaded field also take sort order and range from the entry.
    if (family == ReportFamily::Cases) {
      expected.SortOrder = 3;
      expected.RangeType = "I";
      expected.RangeFrom = calc.RangeFrom;
      expected.RangeTo = calc.RangeTo;
    }
    EXPECT_EQ(loaded.ReportFields[1], expected) << FamilyLetter(family);
  }
}

TEST_F(DefinitionRecords, MultipleRangesOfWidth3InCasesAreCutInPiecesOf2) {
  ReportDefinition def;
  // Stored width 2 with display width 3, included.
  const TFld& f = multipleRangeField(def, "A11", 2, "I", 3);
  def.MultipleRanges[1] = {"01", "03"};
  def.MultipleRanges[2] = {"07", "07"};
  const auto records = write(def, ReportFamily::Cases);
  ASSERT_EQ(records.size(), 2u);
  // In Cases, the multiple-range marker carries the digit 2, the stored width, rather than the
  // display width 3.
  EXPECT_EQ(records[0].rptdata.substr(24, 20), FitText("]|W2", 20));
  EXPECT_EQ(records[1].rptnum, "07W");
  // Pairs are packed without separators, 01 03 then 07 07, and padded to 64.
  EXPECT_EQ(records[1].rptdata, FitText("01030707", 64));

  const ReportDefinition loaded = read(records, ReportFamily::Cases);
  EXPECT_TRUE(loaded.ReportFields[1].MultiRange);
  // After the load, the display width follows the stored pieces: 2.
  EXPECT_EQ(loaded.ReportFields[1].DisplayWidth, 2);
  // The field's own bounds come from pair 1.
  EXPECT_EQ(loaded.ReportFields[1].RangeFrom, "01");
  EXPECT_EQ(loaded.ReportFields[1].RangeTo, "03");
  EXPECT_EQ(loaded.MultipleRanges, def.MultipleRanges);

  // The docket calendar keeps the digit 3.
  ReportDefinition docket;
  docket.ReportFields[1] = f;
  docket.ReportFields[1].DisplayWidth = 3;
  docket.MultipleRanges = def.MultipleRanges;
  // In the docket record the marker starts at offset 13 and keeps the display width 3.
  EXPECT_EQ(write(docket, ReportFamily::DocketCalendar)[0].rptdata.substr(13, 4), "]|W3");
}

TEST_F(DefinitionRecords, BlankPairsAreLeftOutAndEightPairsSpanTwoRecords) {
  ReportDefinition def;
  // Stored width 2 and display width 4, excluded.
  multipleRangeField(def, "B08", 2, "E", 4);
  def.MultipleRanges[1] = {"AA", "BB"};
  def.MultipleRanges[4] = {"CC", "DD"};
  // Only pairs 1 and 4 are filled. The load closes the gap, so pair 4 becomes pair 2 and pair 3
  // stays blank.
  ReportDefinition loaded = read(write(def, ReportFamily::Cases), ReportFamily::Cases);
  EXPECT_EQ(loaded.MultipleRanges[1], (RangePair{"AA", "BB"}));
  EXPECT_EQ(loaded.MultipleRanges[2], (RangePair{"CC", "DD"}));
  EXPECT_TRUE(loaded.MultipleRanges[3].blank());

  // Eight filled pairs, F1/T1 to F8/T8.
  for (int pair = 1; pair <= 8; ++pair)
    def.MultipleRanges[pair] = {"F" + std::to_string(pair), "T" + std::to_string(pair)};
  const auto records = write(def, ReportFamily::Cases);
  // The definition record plus two multiple-range records, the second keyed 07X after 07W.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].rptnum, "07X");
  loaded = read(records, ReportFamily::Cases);
  EXPECT_EQ(loaded.MultipleRanges, def.MultipleRanges);
}

TEST_F(DefinitionRecords, MultipleRangesBeyondTheCompanionWidthAreReadToTheirLastCharacter) {
  // Four pairs of nine characters fill 72 of the 78 characters of a revenue
  // allocation record: one more than an annotation piece holds.
  ReportDefinition def;
  // Nine wide in both stored and display width, so each pair takes 18 characters.
  TFld& f = multipleRangeField(def, "A01", 9, "I", 9);
  // Each bound is exactly nine characters, for example FROM1111F and TO111111T for pair 1.
  for (int pair = 1; pair <= 8; ++pair)
    def.MultipleRanges[pair] = {"FROM" + std::string(4, char('0' + pair)) + "F",
                                "TO" + std::string(6, char('0' + pair)) + "T"};
  // The field's bounds match pair 1, so the loaded field, whose bounds come from pair 1, can equal
  // f.
  f.RangeFrom = def.MultipleRanges[1].From;
  f.RangeTo = def.MultipleRanges[1].To;
  const auto records = write(def, ReportFamily::RevenueAllocation);
  ASSERT_EQ(records.size(), 3u);
  // Four pairs of 18 characters fill the first range record; the other four go to the third
  // record.
  EXPECT_EQ(TrimRight(records[1].rptdata).size(), 72u);
  const ReportDefinition loaded = read(records, ReportFamily::RevenueAllocation);
  EXPECT_EQ(loaded.MultipleRanges, def.MultipleRanges);
  EXPECT_EQ(loaded.ReportFields[1], f);
}

TEST_F(DefinitionRecords, MultipleRangeRecordOfFourValuesReadsTwoPairs) {
  // A Cases record built by hand, with the marker ]|W2 after the include range type. The local
  // name hides the field helper here.
  std::string field = FitText("B09C 1 1" + blanks(12) + "   I" + "]|W2", 64);
  ReportDefinition def;
  ReadDefinitionRecords(
      def, ReportFamily::Cases, kNumber, {field},
      [](const std::string& key) -> std::optional<std::string> {
        // Four two-character values make two pairs, AA to BB and CC to DD.
        if (key == "07W") return FitText("AABBCCDD", 64);
        return std::nullopt;
      },
      {}, kSettings);
  EXPECT_EQ(def.MultipleRanges[1], (RangePair{"AA", "BB"}));
  EXPECT_EQ(def.MultipleRanges[2], (RangePair{"CC", "DD"}));
  EXPECT_TRUE(def.MultipleRanges[3].blank());
}

TEST_F(DefinitionRecords, RevenuePaymentRangesKeepTheirLettersAndDates) {
  ReportDefinition def;
  TFld& base = def.ReportFields[1];
  base = field("X01", "N", 1, 1);
  base.WorkFrom = day(2024, 1, 1);
  base.WorkTo = day(2024, 3, 31);
  base.RangeType = "I";
  base.RangeFrom = "100";
  // The dollar field's own bound is 900, followed by a tail whose fourth character is blank.
  base.RangeTo = FitText("900", 15) + "I02 1";
  base.MatchColumn = 2;
  base.MatchLine = 1;
  TFld& companion = def.ReportFields[2];
  // Same code at column 2 with the per-cent flag: the per-cent companion of the dollar field.
  companion = field("X01", "N", 2, 1);
  companion.PerCent = true;
  companion.RangeType = "I";
  companion.RangeFrom = "10";
  companion.RangeTo = FitText("90", 15);  // shorter ones leave the dollar field's own
  TFld& other = def.ReportFields[3];
  other = field("X30", "N", 3, 1);
  other.WorkFrom = day(2024, 4, 1);
  other.WorkTo = day(2024, 4, 30);
  other.DateRangeLetter = "a";  // held already: the new range must not take it

  const auto records = write(def, ReportFamily::RevenueAllocation);
  std::vector<std::string> keys;
  for (const auto& r : records) keys.push_back(r.rptnum);
  // The records are, in order: the dollar field's record, its date record under letter b, the
  // companion, the other field, then a date record under a for the field that already held a.
  EXPECT_EQ(keys, (std::vector<std::string>{"  7", "07b", "  7", "  7", "07a"}));
  // The writer gave the dollar field b, passing over a, which the other field holds, and stored it
  // in the definition itself.
  EXPECT_EQ(def.ReportFields[1].DateRangeLetter, "b");
  // The date record holds the two work dates, padded to 78.
  EXPECT_EQ(records[1].rptdata, FitText("440101440331", 78));
  // The dollar field's range comes from its per-cent companion.
  EXPECT_EQ(records[0].rptdata.substr(38, 40), FitText("100", 20) + FitText("90", 15) + "I02b1");

  const ReportDefinition loaded = read(records, ReportFamily::RevenueAllocation);
  EXPECT_EQ(loaded.ReportFields[1].DateRangeLetter, "b");
  EXPECT_EQ(loaded.ReportFields[1].WorkFrom, base.WorkFrom);
  EXPECT_EQ(loaded.ReportFields[1].WorkTo, base.WorkTo);
  // The loaded bound is the companion's 90, not the dollar field's own 900.
  EXPECT_EQ(loaded.ReportFields[1].RangeTo, "90");
  EXPECT_EQ(loaded.ReportFields[1].MatchColumn, 2);
  EXPECT_EQ(loaded.ReportFields[3].DateRangeLetter, "a");
  EXPECT_EQ(loaded.ReportFields[3].WorkTo, other.WorkTo);
  // Both letters are marked used after the load, while c stays free.
  EXPECT_TRUE(loaded.DateRangeLetters.isUsed('a'));
  EXPECT_TRUE(loaded.DateRangeLetters.isUsed('b'));
  EXPECT_FALSE(loaded.DateRangeLetters.isUsed('c'));
}

TEST_F(DefinitionRecords, PaymentLetterWithoutItsRecordIsDroppedAndFreed) {
  // A revenue record whose last character names letter c. The lookup has no record for any key.
  std::string record = FitText("X02N 1 1" + blanks(26) + "    " + blanks(20) +
                                   FitText("500", 18) + "c",
                               78);
  ReportDefinition def;
  ReadDefinitionRecords(
      def, ReportFamily::RevenueAllocation, kNumber, {record},
      [](const std::string&) { return std::optional<std::string>(); }, {}, kSettings);
  // The letter is cleared to a blank and no work date is set, yet the range bound still loads.
  EXPECT_EQ(def.ReportFields[1].DateRangeLetter, " ");
  EXPECT_EQ(def.ReportFields[1].WorkFrom, kNoDate);
  EXPECT_EQ(def.ReportFields[1].RangeTo, "500");
  // The letter whose record was not found is not left marked as used.
  EXPECT_FALSE(def.DateRangeLetters.isUsed('c'));
}

TEST_F(DefinitionRecords, CasesSlotsFollowColumnAndLine) {
  ReportDefinition def;
  // Fields are placed out of position order to see the load reorder them.
  def.ReportFields[1] = field("A03", "C", 3, 1);
  def.ReportFields[2] = field("A01", "C", 1, 2);
  def.ReportFields[3] = field("B01", "C", 1, 1);
  def.ReportFields[4] = field("B08", "C", 0, 0);
  def.ReportFields[4].RangeType = "I";
  const ReportDefinition loaded = read(write(def, ReportFamily::Cases), ReportFamily::Cases);
  EXPECT_EQ(loaded.ReportFields[1].Code, "B01");
  EXPECT_EQ(loaded.ReportFields[2].Code, "A01");
  EXPECT_EQ(loaded.ReportFields[3].Code, "A03");
  // The range-only B08, at column 0, goes to slot 22.
  EXPECT_EQ(loaded.ReportFields[22].Code, "B08");
}

TEST_F(DefinitionRecords, DocketSlotIsTheColumnAndRangeOnlyFieldsFollow22) {
  ReportDefinition def;
  def.ReportFields[5] = field("F01", "D", 5, 1);
  def.ReportFields[5].Width = 8;
  // Range-only fields sit in slots 22 and 23. Only F20 is ranged, yet F10 also comes back at 23.
  def.ReportFields[22] = field("F20", "C", 0, 1);
  def.ReportFields[23] = field("F10", "C", 0, 1);
  def.ReportFields[22].RangeType = "I";
  const ReportDefinition loaded =
      read(write(def, ReportFamily::DocketCalendar), ReportFamily::DocketCalendar);
  EXPECT_EQ(loaded.ReportFields[5].Code, "F01");
  EXPECT_EQ(loaded.ReportFields[22].Code, "F20");
  EXPECT_EQ(loaded.ReportFields[23].Code, "F10");
}

TEST_F(DefinitionRecords, TwoFieldsAtOneColumnAndLineKeepBothSlots) {
  ReportDefinition def;
  def.ReportFields[1] = field("A01", "C", 2, 1);
  def.ReportFields[2] = field("A02", "C", 2, 1);
  const ReportDefinition loaded = read(write(def, ReportFamily::Cases), ReportFamily::Cases);
  // Neither field displaces the other on the load.
  EXPECT_EQ(loaded.usedSlotCount(), 2);
}

TEST_F(DefinitionRecords, EndPieceVariantsLoad) {
  // Code, kind, column, line and six blanks; the next six characters form the end piece under
  // test.
  const std::string head = "A12C 1 1" + blanks(6);
  ReportDefinition def;
  auto none = [](const std::string&) { return std::optional<std::string>(); };
  // End piece x12: the additional-CCAs marker and width 12.
  ReadDefinitionRecords(def, ReportFamily::Cases, kNumber, {FitText(head + "   x12", 64)}, none,
                        {}, kSettings);
  EXPECT_EQ(def.ReportFields[1].EffectiveWidth, 12);
  EXPECT_TRUE(def.ReportFields[1].UseAddlCcas);
  // The same definition is read again. An end piece holding a date gives TransTo and width 15, and
  // the marker from the first read does not survive.
  ReadDefinitionRecords(def, ReportFamily::Cases, kNumber, {FitText(head + "410630", 64)}, none,
                        {}, kSettings);
  EXPECT_EQ(def.ReportFields[1].TransTo, day(2021, 6, 30));
  EXPECT_EQ(def.ReportFields[1].EffectiveWidth, 15);
  EXPECT_FALSE(def.ReportFields[1].UseAddlCcas);
}

TEST_F(DefinitionRecords, RunLoadLeavesPrintFieldListAndNumber) {
  ReportDefinition def;
  def.ReportFields[1] = field("A08", "C", 1, 1);
  def.ReportFields[2] = field("z00", "N", 2, 1);
  def.ReportFields[2].Calculated = true;
  def.ReportFields[2].CatalogueIndex = 1;
  // Number 12, so the loaded key differs from the default 7.
  const auto records = write(def, ReportFamily::RevenueAllocation, 12);
  const ReportDefinition loaded =
      read(records, ReportFamily::RevenueAllocation, 12, LoadOptions{true, false});
  // The number is kept as its three-character key text.
  EXPECT_EQ(loaded.LoadedReportNumber, " 12");
  // The list has one entry only. The calculated z00 field is not listed, and A08 appears as A04
  // with its column, line and kind.
  EXPECT_EQ(loaded.PrintFieldList, (std::vector<std::string>{"A04 1 1C"}));
}

TEST_F(DefinitionRecords, MainListLoadFillsTheDateChoiceLists) {
  ReportDefinition def;
  TFld& f = def.ReportFields[1];
  f = field("F12", "N", 1, 1);
  f.TransFrom = day(2024, 1, 1);
  f.TransTo = day(2024, 1, 31);
  f.BillFrom = day(2024, 2, 1);
  f.BillTo = day(2024, 2, 29);
  f.WorkFrom = day(2024, 3, 1);
  f.WorkTo = day(2024, 3, 31);
  // The code becomes X01 after the dates are set.
  f.Code = "X01";
  const ReportDefinition loaded = read(write(def, ReportFamily::RevenueAllocation),
                                       ReportFamily::RevenueAllocation, kNumber,
                                       LoadOptions{false, true});
  // Each list entry joins the two dates of a range as month/day/two-digit year, with no separator
  // between them.
  EXPECT_EQ(loaded.TDatesList, (std::vector<std::string>{"01/01/2401/31/24"}));
  EXPECT_EQ(loaded.BDatesList, (std::vector<std::string>{"02/01/2402/29/24"}));
  EXPECT_EQ(loaded.WDatesList, (std::vector<std::string>{"03/01/2403/31/24"}));
}

// ---- Values the records cannot hold ---------------------------------------------------------

struct RefusalCase {
  const char* name;
  ReportFamily family;
  // Builds the definition the writer must refuse.
  std::function<void(ReportDefinition&)> make;
  // Text the error message must contain.
  const char* fragment;
};

class Refusal : public DefinitionRecords, public ::testing::WithParamInterface<RefusalCase> {};

// The write must throw a DefinitionError whose message contains the fragment; any return fails the
// test.
TEST_P(Refusal, RaisesBeforeAnythingIsWritten) {
  ReportDefinition def;
  GetParam().make(def);
  try {
    write(def, GetParam().family);
    // Reached only if write returned.
    FAIL() << "no DefinitionError";
  } catch (const DefinitionError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().fragment), std::string::npos) << e.what();
  }
}

// Each case breaks one limit of the record layouts, and the fragment ties the failure to that
// limit.
std::vector<RefusalCase> refusalCases() {
  return {
      {"ColumnOfThreeDigits", ReportFamily::Cases,
       [](ReportDefinition& d) { d.ReportFields[1] = field("A01", "C", 100, 1); }, "column 100"},
      {"SortOrderOfTwoDigits", ReportFamily::DocketCalendar,
       [](ReportDefinition& d) {
         d.ReportFields[1] = field("F01", "D", 1, 1);
         d.ReportFields[1].SortOrder = 10;
       },
       "sort order 10"},
      {"ThirteenCalculatedFields", ReportFamily::Cases,
       [](ReportDefinition& d) {
         // Thirteen calculated fields, all referring to entry 1; the message allows at most 12.
         for (int s = 1; s <= 13; ++s) {
           d.ReportFields[s] = field("z00", "N", s, 1);
           d.ReportFields[s].Calculated = true;
           d.ReportFields[s].CatalogueIndex = 1;
         }
       },
       "at most 12"},
      {"CalculatedFieldInDocket", ReportFamily::DocketCalendar,
       [](ReportDefinition& d) {
         // A calculated field in the docket family, which the message says cannot be stored.
         d.ReportFields[1] = field("z00", "N", 1, 1);
         d.ReportFields[1].Calculated = true;
         d.ReportFields[1].CatalogueIndex = 1;
       },
       "cannot store"},
      {"MultipleRangesWiderThan9", ReportFamily::Cases,
       [](ReportDefinition& d) {
         // Display width 10, beyond the 9 the case name sets as the widest.
         d.ReportFields[1] = field("B04", "C", 1, 1);
         d.ReportFields[1].MultiRange = true;
         d.ReportFields[1].DisplayWidth = 10;
       },
       "display width of 10"},
      {"FourPairsOfNineDoNotFitCases", ReportFamily::Cases,
       [](ReportDefinition& d) {
         d.ReportFields[1] = field("B04", "C", 1, 1);
         d.ReportFields[1].MultiRange = true;
         // Four pairs at display width 9 need 72 characters, more than the 64 of a Cases record.
         // Revenue records of 78 hold them, as an earlier test shows.
         d.ReportFields[1].DisplayWidth = 9;
         for (int p = 1; p <= 4; ++p) d.MultipleRanges[p] = {"A", "B"};
       },
       "do not fit"},
      {"TwentyOnePaymentRanges", ReportFamily::RevenueAllocation,
       [](ReportDefinition& d) {
         // Twenty-one fields, each with a work date and so each needing a date range letter; the
         // message speaks of all 20.
         for (int s = 1; s <= 21; ++s) {
           d.ReportFields[s] = field("X01", "N", s, 1);
           d.ReportFields[s].WorkFrom = day(2024, 1, 1);
         }
       },
       "all 20"},
  };
}

INSTANTIATE_TEST_SUITE_P(Definitions, Refusal, ::testing::ValuesIn(refusalCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DefinitionRecords, BadColumnTextIsALoadFailureThatLeavesTheDefinitionEmpty) {
  ReportDefinition def;
  // The definition starts with a field in slot 3.
  def.ReportFields[3] = field("A01", "C", 3, 1);
  auto none = [](const std::string&) { return std::optional<std::string>(); };
  EXPECT_THROW(ReadDefinitionRecords(def, ReportFamily::DocketCalendar, kNumber,
                                     {FitText("A01C1x 7", 64)}, none, {}, kSettings),
               std::runtime_error);
  // The failed read leaves the definition equal to a default one, so the field that was in slot 3
  // is gone too.
  EXPECT_EQ(def, ReportDefinition{});
}

}  // namespace
}  // namespace vexo::store
