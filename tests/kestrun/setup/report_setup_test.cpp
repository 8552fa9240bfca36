// Report set-up from definition records held in memory: placing fields,
// value kinds, breaks, ranges, financial ranges, multi-value lists, widths,
// headings, periods and calculated fields, for each family.
#include "kestrun/setup/report_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "kestrun/setup/calc_fields.h"
#include "kestrun/setup/comm_file.h"
#include "kestrun/setup/definition_records.h"
#include "kestrun/setup/range_tests.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/setup/definition_builder.h"
#include "vexos/store/range_text.h"

namespace kestrun::setup {
namespace {

using testing::CalcPair;
using testing::RecordBuilder;

// Each test describes a report as the Communication file's printed codes and range slots plus
// definition records made by RecordBuilder. It then runs LoadReportSetup over them, held in
// memory, and checks the resulting RunState.
class ReportSetupTest : public ::testing::Test {
 protected:
  // Family must be called before Record, which reads the family letter. Report number 7 matches
  // the "  7" key that each record carries.
  void Family(ReportFamily family, int subtype = 0) {
    state.Line.FamilyLetter = family;
    state.Comm.ReportSubtype = subtype;
    state.Comm.ReportNumber = 7;
    state.Line.RunDate = {2026, 3, 15};
  }
  // The returned reference points into m_builders and lasts only until the next Record call, since
  // emplace_back may move the vector's elements; chain the Set calls straight away.
  RecordBuilder& Record(const std::string& code) {
    m_builders.emplace_back(state.Line.FamilyLetter, "  7");
    m_builders.back().Set("FieldCode", code);
    return m_builders.back();
  }
  // Fills the next printed-code slot; at() throws once the slots run out.
  void Printed(const std::string& code, const std::string& caption) {
    state.Comm.PrintedFieldCodes.at(m_printed++) = {code, caption};
  }
  // Fills the next range slot the same way, with the data letter and caption the run was set up
  // with.
  void Range(const std::string& code, char letter, const std::string& caption) {
    RangeSlot& slot = state.Comm.RangeSlots.at(m_ranges++);
    slot.Code = code;
    slot.DataLetter = letter;
    slot.Caption = caption;
  }
  // Records go in a fixed order: calculated-field pairs, then field records as made, then
  // companion records. The used codes are gathered from the Communication file first, and the load
  // checks each record's field against them.
  void Load() {
    std::vector<std::string> records;
    for (const auto& pair : m_pairs) records.insert(records.end(), pair.begin(), pair.end());
    for (const auto& b : m_builders) records.push_back(b.Bytes());
    records.insert(records.end(), m_companions.begin(), m_companions.end());
    CollectUsedFieldCodes(state.Comm, state.UsedCodes);
    MemoryDefinition definition(records);
    LoadReportSetup(state, definition);
  }
  // Returns the which-th run field with the code, counting from 0; the post-decrement skips
  // earlier matches. When there is no such field it throws, which fails the test.
  const TVEXODat& F(const std::string& code, int which = 0) {
    for (const TVEXODat& f : state.Setup.RunFields) {
      if (f.Code == code && which-- == 0) return f;
    }
    throw std::runtime_error("no run field " + code);
  }
  // Columns are 1-based here, while ColumnWidths is 0-based.
  int Width(int column) const { return state.Setup.ColumnWidths.at(static_cast<std::size_t>(column - 1)); }

  // How a load that must fail ends: with a set-up error or another, and its text.
  struct LoadFailure {
    bool SetupError = false;
    std::string Text;
  };
  // Reports which kind of error ended Load and its text. ReportSetupError is tried before other
  // runtime errors, and a load that succeeds is recorded as a failure and returns an empty
  // LoadFailure.
  LoadFailure FailedLoad() {
    try {
      Load();
    } catch (const ReportSetupError& e) {
      return {true, e.what()};
    } catch (const std::runtime_error& e) {
      return {false, e.what()};
    }
    ADD_FAILURE() << "no error";
    return {};
  }

  RunState state;
  std::vector<RecordBuilder> m_builders;
  std::vector<std::vector<std::string>> m_pairs;
  std::vector<std::string> m_companions;
  std::size_t m_printed = 0, m_ranges = 0;
  platform::ui::ScriptedUi ui;
  // Declared after ui, so the scope that installs ui ends before ui is destroyed.
  platform::ui::ScopedUi scoped{ui};
};

// For fields other than amounts, FinDateRangeEnd carries the column width. A01 gives column 1 a
// width of 7, and A03 and B25 share column 2 on rows 1 and 2, so each record takes two lines. The
// amount F12 keeps real dates there, and they become its fee period.
TEST_F(ReportSetupTest, CasesFieldsTakeTheirPlacesKindsAndWidths) {
  Family(ReportFamily::Cases);
  Printed("A01", "Client code");
  Printed("A03", "Last name");
  Printed("B25", "Opened");
  Printed("F12", "Actual fees");
  Record("A01").Set("RangeDataType", "C").Set("Column", " 1").Set("Row", " 1").Set("FinDateRangeEnd", "     7");
  Record("A03").Set("Column", " 2").Set("Row", " 1").Set("SortOrder", "1").Set("SortType", "S")
      .Set("FinDateRangeEnd", "    40");
  Record("B25").Set("RangeDataType", "D").Set("Column", " 2").Set("Row", " 2").Set("FinDateRangeEnd", "    40");
  Record("F12").Set("RangeDataType", "N").Set("Column", " 3").Set("Row", " 1").Set("FinDateRangeStart", "460101")
      .Set("FinDateRangeEnd", "461231").Set("RangeType", "o");
  Load();
  // UsedCodes follows the printed codes of the Communication file.
  EXPECT_EQ(state.UsedCodes, (UsedCodeList{"A01", "A03", "B25", "F12"}));
  const TVEXODat& a03 = F("A03");
  EXPECT_EQ(a03.Caption, "Last name");
  EXPECT_EQ(a03.Heading, "ln");
  EXPECT_EQ(a03.PrintColumn, 2);
  EXPECT_EQ(a03.ValueKind, kValueText);
  EXPECT_EQ(a03.SortOrder, 1);
  EXPECT_EQ(a03.SortLetter, 'S');
  EXPECT_EQ(state.Setup.SortFieldCount, 1);
  // SortSlots hold run-field indices: A03 is the second record after A01, so its index is 1.
  EXPECT_EQ(state.Setup.SortSlots[0].FieldIndex, 1);
  EXPECT_EQ(state.Setup.SubtotalLevelCount, 1);
  EXPECT_TRUE(state.Setup.AnySortOption);
  EXPECT_EQ(F("B25").ValueKind, kValueDate);
  const TVEXODat& f12 = F("F12");
  EXPECT_EQ(f12.ValueKind, kValueAmount);
  EXPECT_EQ(f12.DisplayMask, "###,###,##0.00 ;###,###,##0.00-");
  EXPECT_EQ(f12.InvoiceBasis, 2);
  EXPECT_TRUE(f12.Totalled);
  // TotalledColumns is 0-based, so column 3 is index 2.
  EXPECT_TRUE(state.Setup.TotalledColumns[2]);
  EXPECT_EQ(f12.FinDateFrom, "460101");
  EXPECT_EQ(Width(1), 7);
  EXPECT_EQ(Width(2), 40);
  // 15 matches the length of one half of F12's display mask.
  EXPECT_EQ(Width(3), 15);
  EXPECT_EQ(state.Setup.MaxColumn, 3);
  EXPECT_EQ(state.Setup.LinesPerRecord, 2);
  EXPECT_EQ(state.Setup.RowBufferLines, 3);
  // One fee range gives two boundaries: the day before 460101, and 461231.
  EXPECT_EQ(state.Periods.PeriodCount, 2);
  EXPECT_EQ(state.Periods.PeriodStart[0], "460101");
  EXPECT_EQ(state.Periods.PeriodEnd[0], "461231");
  // Column pairs beyond the last column are cleared.
  EXPECT_EQ(state.Calc.ColumnTable[2].Column, 3);
  EXPECT_EQ(state.Calc.ColumnTable[3].Column, 0);
}

// A03, named both as a range and as a printed column, occupies a single run-field entry, which the
// range slot records by the index text "0". The compare width is 20, with RangeFrom padded to it,
// whatever the column width.
TEST_F(ReportSetupTest, RangeSlotAndPrintedColumnOfOneFieldShareItsEntry) {
  Family(ReportFamily::Cases);
  Range("A03", 'C', "Last name");
  Printed("A03", "Last name");
  Record("A03").Set("RangeDataType", "C").Set("RangeType", "I").Set("RangeStart", "B").Set("RangeEnd", "D")
      .Set("Column", " 1").Set("Row", " 1").Set("FinDateRangeEnd", "    40");
  Load();
  EXPECT_EQ(state.UsedCodes, (UsedCodeList{"A03"}));
  const TVEXODat& field = state.Setup.RunFields[0];
  EXPECT_EQ(field.PrintColumn, 1);
  EXPECT_EQ(field.RangeKind, 'I');
  EXPECT_EQ(field.RangeWidth, 20);
  EXPECT_EQ(field.RangeFrom, "B                   ");
  EXPECT_EQ(state.Comm.RangeSlots[0].Kind, 'I');
  EXPECT_EQ(state.Comm.RangeSlots[0].FieldIndexText, "0");
}

// B05 is the exception: its printed column and its range take consecutive entries, as the two used
// codes show. The range entry has no column, loses its sort order 9 and takes its own caption.
// SortFieldCount stays 0, and LastFieldIndex is 1.
TEST_F(ReportSetupTest, RespAttorneysRangeAndPrintedColumnTakeConsecutiveEntries) {
  Family(ReportFamily::Cases);
  Printed("B05", "Resp atty");
  Range("B05", 'C', "Resp attorneys 1, 2 or 3");
  Record("B05").Set("RangeDataType", "C").Set("Column", " 1").Set("Row", " 1").Set("FinDateRangeEnd", "     4");
  Record("B05").Set("RangeDataType", "C").Set("SortOrder", "9").Set("RangeType", "I").Set("RangeStart", "JRS")
      .Set("RangeEnd", "JRS");
  Load();
  EXPECT_EQ(state.UsedCodes, (UsedCodeList{"B05", "B05"}));
  EXPECT_EQ(state.Setup.RunFields[0].PrintColumn, 1);
  EXPECT_EQ(state.Setup.RunFields[1].PrintColumn, 0);
  EXPECT_EQ(state.Setup.RespAttorneysEntry, 1);
  EXPECT_EQ(state.Setup.RunFields[1].Caption, "Resp Attorneys 1, 2 or 3");
  EXPECT_EQ(state.Setup.RunFields[1].SortOrder, 0);
  EXPECT_EQ(state.Setup.RunFields[1].RangeKind, 'I');
  EXPECT_EQ(state.Setup.SortFieldCount, 0);
  EXPECT_EQ(state.Setup.LastFieldIndex, 1);
}

TEST_F(ReportSetupTest, NumericRangeInHundredthsAndSwappedInTheExcludedValuesPass) {
  Family(ReportFamily::Cases);
  Range("F14", 'N', "Billable fees");
  Record("F14").Set("RangeDataType", "N").Set("RangeType", "J").Set("RangeStart", "12.5").Set("RangeEnd", "100");
  Load();
  const TVEXODat& f = F("F14");
  EXPECT_EQ(f.RangeKind, 'I');
  EXPECT_EQ(f.InvoiceBasis, 0);
  EXPECT_EQ(f.RangeFromCents, 1250);
  EXPECT_EQ(f.RangeToCents, 10000);
  EXPECT_EQ(state.Comm.RangeSlots[0].FromText, "12.50");
  EXPECT_EQ(state.Comm.RangeSlots[0].ToText, "100.00");

  // The run's Line is moved aside and back so that it survives while Setup, UsedCodes and the
  // slot's index text are cleared for a second Load of the same records.
  RunState swapped;
  std::swap(swapped.Line, state.Line);
  state.Setup = {};
  state.UsedCodes.clear();
  state.Comm.RangeSlots[0].FieldIndexText.clear();
  std::swap(swapped.Line, state.Line);
  state.Line.ExcludedValuesPass = true;
  Load();
  EXPECT_EQ(F("F14").RangeKind, 'E');
}

// A field the Communication file does not name: the report was saved with
// other fields after the run was set up (a peer's Communication file, read
// against the report as last saved). Said plainly.
constexpr char kChangedAfterSetUp[] =
    "The report Cases by Atty was changed after this run was set up: its fields are no longer the ones the run was "
    "set up with, so it cannot run as set up.\r\rPlease print it again.";

// B02 has a definition record but is neither printed nor ranged in the Communication file, so
// set-up ends with ReportSetupError. The title's trailing blank is dropped in the message.
TEST_F(ReportSetupTest, FieldMissingFromTheCommunicationFileEndsSetUp) {
  Family(ReportFamily::Cases);
  state.Comm.ReportTitle = "Cases by Atty ";
  Printed("A01", "Client code");
  Record("A01").Set("Column", " 1").Set("Row", " 1");
  Record("B02").Set("Column", " 2").Set("Row", " 1");
  const LoadFailure failure = FailedLoad();
  EXPECT_TRUE(failure.SetupError);
  EXPECT_EQ(failure.Text, kChangedAfterSetUp);
}

// With no printed codes at all, a docket field record fails the same way.
TEST_F(ReportSetupTest, FieldMissingFromADocketCommunicationFileIsSaidTheSame) {
  Family(ReportFamily::DocketCalendar);
  state.Comm.ReportTitle = "Cases by Atty ";
  Record("F01").Set("Column", " 1");
  const LoadFailure failure = FailedLoad();
  EXPECT_TRUE(failure.SetupError);
  EXPECT_EQ(failure.Text, kChangedAfterSetUp);
}

// There are no definition records for report 7. The error names the set file built from SetNumber
// "01" and is not a ReportSetupError.
TEST_F(ReportSetupTest, ReportWithoutDefinitionRecordsIsRefused) {
  Family(ReportFamily::Cases);
  state.Line.SetNumber = "01";
  Printed("A01", "Client code");
  const LoadFailure failure = FailedLoad();
  EXPECT_FALSE(failure.SetupError) << "wrong error";
  EXPECT_EQ(failure.Text, "The report set VCSDAT01.QF holds no definition of report 7.");
}

// One fault: the record field to overwrite, its bad value, and a fragment that the error text must
// contain.
struct BadRecord {
  const char* name;
  std::string field, value;
  const char* why;
};

// Combining the fixture with the parameter gives each row a fresh RunState.
class BadDefinitionRecord : public ReportSetupTest, public ::testing::WithParamInterface<BadRecord> {};

// Each row spoils one field of an otherwise valid F12 record. The fault ends in a plain runtime
// error whose text mentions the bad value.
TEST_P(BadDefinitionRecord, IsASetUpError) {
  Family(ReportFamily::Cases);
  Printed("F12", "Actual");
  Record("F12").Set("RangeDataType", "N").Set("Column", " 1").Set("Row", " 1").Set(GetParam().field, GetParam().value);
  const LoadFailure failure = FailedLoad();
  EXPECT_FALSE(failure.SetupError) << "wrong error";
  EXPECT_NE(failure.Text.find(GetParam().why), std::string::npos) << failure.Text;
}

// Columns stop at 26, and sort order 6 lies past the sort slots. The per-cent case puts I27 after
// 15 blanks, the same offset as the per-cent suffix in the next test.
INSTANTIATE_TEST_SUITE_P(Faults, BadDefinitionRecord,
                         ::testing::Values(BadRecord{"ColumnBeyond26", "Column", "27", "column 27"},
                                           BadRecord{"ColumnNotANumber", "Column", "x1", "column \"x1\""},
                                           BadRecord{"LineNotANumber", "Row", "?", "line \"?\""},
                                           BadRecord{"SortOrderNotANumber", "SortOrder", "x", "sort order"},
                                           BadRecord{"SortOrderBeyondTheSlots", "SortOrder", "6", "sort order 6"},
                                           BadRecord{"PerCentColumnBeyond26", "RangeEnd", "               I27",
                                                     "per-cent column 27"}),
                         [](const auto& info) { return info.param.name; });

// RangeEnd holds the upper bound in its first 15 characters and a per-cent suffix after them. The
// suffix's E, not RangeType I, becomes the range kind, and a financial range is not a simple
// range. The per-cent value gets FinancialRangeSlots entry 3, pointing back to print column 3, and
// a totalled column of its own, so MaxColumn grows to 4.
TEST_F(ReportSetupTest, FinancialRangeOnThePerCentColumn) {
  Family(ReportFamily::Cases);
  Printed("F12", "Actual");
  Record("F12").Set("RangeDataType", "N").Set("Column", " 3").Set("Row", " 1").Set("RangeType", "I")
      .Set("RangeStart", "10").Set("RangeEnd", "90             E0401");
  Load();
  const TVEXODat& f = F("F12");
  EXPECT_TRUE(f.HasFinancialRange);
  EXPECT_EQ(f.RangeKind, 'E');
  EXPECT_FALSE(HasSimpleRange(state.Setup, 0));
  EXPECT_TRUE(state.Setup.HasFinancialRanges);
  EXPECT_EQ(state.Setup.FinancialRangeSlots[3].PrintColumn, 3);
  EXPECT_EQ(state.Setup.FinancialRangeSlots[3].Mode, 2);
  EXPECT_TRUE(state.Setup.TotalledColumns[3]);
  EXPECT_EQ(state.Setup.MaxColumn, 4);
}

// The addendum of excluded values lists what the per-cent range left out:
// its sense is turned round as every numeric range's is. The designer's
// caption of a per-cent column keeps its one "(%)".
struct PerCentPass {
  const char* Name;
  bool Excluded;
  char Stored;  // the range's sense as the definition stores it
  char Kind;    // the field's range kind in this run
};

class PerCentRangePass : public ReportSetupTest, public ::testing::WithParamInterface<PerCentPass> {};

// The caption gets the column appended without a second "(%)", and the upper bound prints with "
// %". In the last check, 50 lies inside 5 to 99.99, so it passes in the main run of an include
// range and in the addendum of an exclude range. These are the two rows where not Excluded equals
// Stored being I.
TEST_P(PerCentRangePass, TurnsTheSenseRoundOnlyInTheAddendum) {
  const PerCentPass& c = GetParam();
  Family(ReportFamily::Cases);
  state.Line.ExcludedValuesPass = c.Excluded;
  Printed("F12", "Actual");
  Range("F12", 'N', "Total Actual fee $ (%)");
  Record("F12").Set("RangeDataType", "N").Set("Column", " 3").Set("Row", " 1").Set("RangeType", "I")
      .Set("RangeStart", "5").Set("RangeEnd", std::string("99.99          ") + c.Stored + "0401");
  Load();
  EXPECT_TRUE(F("F12").HasFinancialRange);
  EXPECT_EQ(F("F12").RangeKind, c.Kind);
  EXPECT_EQ(state.Comm.RangeSlots[0].Kind, c.Kind);
  EXPECT_EQ(state.Comm.RangeSlots[0].Caption, "Total Actual fee $ (%) (column 3) ");
  EXPECT_EQ(state.Comm.RangeSlots[0].ToText, "99.99 %");
  // 50 % lies inside the range: printed in the main report, not in the addendum.
  EXPECT_EQ(NumericRangePasses(state.Setup, 0, 5000, true), !c.Excluded == (c.Stored == 'I'));
}

INSTANTIATE_TEST_SUITE_P(Passes, PerCentRangePass,
                         ::testing::Values(PerCentPass{"MainInclude", false, 'I', 'I'},
                                           PerCentPass{"AddendumOfInclude", true, 'I', 'E'},
                                           PerCentPass{"MainExclude", false, 'E', 'E'},
                                           PerCentPass{"AddendumOfExclude", true, 'E', 'I'}),
                         [](const auto& info) { return info.param.Name; });

// The range texts the designer stores read as it meant them.
TEST_F(ReportSetupTest, RangeTextsOfTheDesignerReadAsMeant) {
  namespace rt = vexo::store;
  // SearchRangeFrom builds the designer's stored search text. With true it loads as a both-terms
  // filter on "lease" and "renewal", and with false as an either filter. B04 takes key 1 and C02
  // key 2, so "Lease review" fails the first for lacking "renewal" and passes the second.
  Family(ReportFamily::Transactions, 1);
  Printed("F07", "Invoice");
  Range("B04", 'C', "Case description");
  Range("C02", 'C', "Description 2");
  Record("B04").Set("RangeDataType", "C").Set("RangeType", "X").Set("RangeStart", rt::SearchRangeFrom("lease", true))
      .Set("RangeEnd", "renewal");
  Record("C02").Set("RangeDataType", "C").Set("RangeType", "X").Set("RangeStart", rt::SearchRangeFrom("lease", false))
      .Set("RangeEnd", "renewal");
  Record("F07").Set("RangeDataType", "N").Set("Column", " 1").Set("Width", " 8").Set("RangeType", "I")
      .Set("RangeStart", rt::AlignRangeNumber("5", 8)).Set("RangeEnd", rt::AlignRangeNumber("120", 8));
  Load();
  EXPECT_EQ(state.Terms.FieldFilters[0].Mode, kModeBoth);
  EXPECT_EQ(state.Terms.FieldFilters[0].Term1, "lease");
  EXPECT_EQ(state.Terms.FieldFilters[1].Mode, kModeEither);
  EXPECT_FALSE(MatchesFieldTerms(state.Terms, "Lease review", 1));
  EXPECT_TRUE(MatchesFieldTerms(state.Terms, "Lease review", 2));
  // Invoice numbers compare as right-aligned texts: 60 lies between 5 and 120.
  int f07 = 0;
  while (state.Setup.RunFields.at(static_cast<std::size_t>(f07)).Code != "F07") ++f07;
  // AlignRangeNumber right-aligns to width 8, so the text compare orders by value: 60 falls
  // between 5 and 120, while 1200 sorts after 120.
  EXPECT_TRUE(TextRangePasses(state.Setup, f07, rt::AlignRangeNumber("60", 8)));
  EXPECT_FALSE(TextRangePasses(state.Setup, f07, rt::AlignRangeNumber("1200", 8)));
}

// WithPerCentTie writes the same kind of suffix as the literal in
// FinancialRangeOnThePerCentColumn. RangeToCents 9000 shows that the bound 90 is read with the
// suffix removed. No RangeType is set here, yet the financial range still loads.
TEST_F(ReportSetupTest, PerCentTieOfTheDesignerReadsAsMeant) {
  namespace rt = vexo::store;
  Family(ReportFamily::Cases);
  Printed("F12", "Actual");
  Record("F12").Set("RangeDataType", "N").Set("Column", " 3").Set("Row", " 1").Set("RangeStart", "10")
      .Set("RangeEnd", rt::WithPerCentTie("90", rt::PerCentTie{'E', 4, 1}));
  Load();
  EXPECT_TRUE(F("F12").HasFinancialRange);
  EXPECT_EQ(F("F12").RangeToCents, 9000);
  EXPECT_EQ(state.Setup.FinancialRangeSlots[3].PrintColumn, 3);
  EXPECT_EQ(state.Setup.FinancialRangeSlots[3].Mode, 2);
}

TEST_F(ReportSetupTest, PaymentLetterOfTheDesignerReadsAsMeant) {
  namespace rt = vexo::store;
  Family(ReportFamily::RevenueAllocation, 1);
  Printed("X01", "Fee payments");
  Record("X01").Set("RangeDataType", "N").Set("Column", " 1").Set("Row", " 1")
      .Set("RangeEnd", rt::WithWorkLetter("", 'c'));
  // The companion key is report 7 with the letter c. The two file dates at offset 8 are the
  // payment range.
  m_companions.push_back(RecordBuilder(ReportFamily::RevenueAllocation, "07c").At(8, "460101460630").Bytes());
  Load();
  EXPECT_EQ(F("X01").PayDateFrom, "460101");
  EXPECT_EQ(F("X01").PayDateTo, "460630");
}

// One sorted field with a break letter, and what the letter makes of the report.
struct BreakCase {
  const char* name;
  ReportFamily family;
  const char* code;
  char letter;
  bool subtotalOnly;
  int levels;
  bool anySortOption;
  bool dateGrouping, hideDetail;
  int period;  // GroupPeriod when dateGrouping
  bool paginate;
};

class BreakLetter : public ReportSetupTest, public ::testing::WithParamInterface<BreakCase> {};

// Cases and allocation records are placed by Row, transactions by Width. The record reference is
// used before any other Record call, so it stays valid. When a new page is asked for, PaginateCell
// is the sorted field's column 2.
TEST_P(BreakLetter, SetsTheGroupingAndTheReportsSubtotals) {
  const BreakCase& c = GetParam();
  Family(c.family, c.family == ReportFamily::Cases ? 0 : 1);
  Printed(c.code, "Sorted");
  RecordBuilder& record = Record(c.code).Set("Column", " 2").Set("SortOrder", "1");
  record.Set("SortType", std::string(1, c.letter));
  if (c.family == ReportFamily::Transactions) {
    record.Set("Width", " 8");
  } else {
    record.Set("Row", " 1");
  }
  Load();
  const ReportSetup& setup = state.Setup;
  const TVEXODat& field = F(c.code);
  EXPECT_EQ(field.SortLetter, c.letter);
  EXPECT_EQ(setup.SortSlots[0].BreakLetter, c.letter);
  EXPECT_EQ(setup.SubtotalOnly, c.subtotalOnly);
  EXPECT_EQ(setup.SubtotalLevelCount, c.levels);
  EXPECT_EQ(setup.AnySortOption, c.anySortOption);
  EXPECT_EQ(field.DateGrouping, c.dateGrouping);
  EXPECT_EQ(setup.DateGroupEntry, c.dateGrouping ? 0 : -1);
  EXPECT_EQ(setup.HideDetailGrouping, c.hideDetail);
  if (c.dateGrouping) {
    EXPECT_EQ(setup.GroupPeriod, c.period);
  }
  EXPECT_EQ(setup.PaginateOnBreak, c.paginate);
  if (c.paginate) {
    EXPECT_EQ(setup.PaginateCell.Column, 2);
  }
}

// Across these rows, S and P give one subtotal level, and P also gives a new page. O gives totals
// only with no level, and date letters on a date field set date grouping. In allocation runs every
// letter shown leaves SubtotalOnly set.
INSTANTIATE_TEST_SUITE_P(
    Letters, BreakLetter,
    ::testing::Values(
        BreakCase{"CasesSortOnly", ReportFamily::Cases, "A03", ' ', false, 0, false, false, false, 0, false},
        BreakCase{"CasesSubtotal", ReportFamily::Cases, "A03", 'S', false, 1, true, false, false, 0, false},
        BreakCase{"CasesSubtotalNewPage", ReportFamily::Cases, "A03", 'P', false, 1, true, false, false, 0, true},
        BreakCase{"CasesTotalsOnly", ReportFamily::Cases, "A03", 'O', true, 0, false, false, false, 0, false},
        BreakCase{"CasesYearTotalsOnly", ReportFamily::Cases, "B25", 'y', true, 0, false, true, true, 2, false},
        BreakCase{"TransactionsMonth", ReportFamily::Transactions, "F01", 'M', false, 1, true, true, false, 0, false},
        BreakCase{"TransactionsQuarterNewPage", ReportFamily::Transactions, "F01", 'u', false, 1, true, true, false, 1,
                  true},
        // Totals only by a date grouping still counts the grouping as a level.
        BreakCase{"TransactionsQuarterTotalsOnly", ReportFamily::Transactions, "F01", 'q', true, 1, true, true, true, 1,
                  false},
        BreakCase{"TransactionsYearTotalsNewPage", ReportFamily::Transactions, "F01", 'r', true, 1, true, true, true, 2,
                  true},
        BreakCase{"TransactionsTotalsOnly", ReportFamily::Transactions, "F01", 'O', true, 0, false, false, false, 0,
                  false},
        // Revenue allocation reports print totals only; "O" adds nothing there.
        BreakCase{"AllocationTotalsOnlyLetter", ReportFamily::RevenueAllocation, "F20", 'O', true, 0, false, false,
                  false, 0, false},
        BreakCase{"AllocationSubtotal", ReportFamily::RevenueAllocation, "F20", 'S', true, 1, true, false, false, 0,
                  false}),
    [](const auto& info) { return info.param.name; });

// "]|W2" in RangeStart sends the list to companion records starting at letter W, with values 2
// wide. The text from offset 8 is read as from/to pairs, 0101 then 0304 and so on, continuing into
// letter X. Each pair is an inclusive range, so 04 passes under 03 to 04 and 02 fails. The range
// slot shows "mult" in place of a bound.
TEST_F(ReportSetupTest, MultiValueListComesFromItsCompanionRecords) {
  Family(ReportFamily::Cases);
  Range("B08", 'C', "Department");
  Record("B08").Set("RangeDataType", "C").Set("RangeType", "I").Set("RangeStart", "]|W2");
  m_companions.push_back(RecordBuilder(ReportFamily::Cases, "07W").At(8, "0101030405050606").Bytes());
  m_companions.push_back(RecordBuilder(ReportFamily::Cases, "07X").At(8, "0808").Bytes());
  Load();
  EXPECT_EQ(state.Setup.MultiValueEntry, 0);
  EXPECT_EQ(state.Setup.MultiValueWidth, 2);
  EXPECT_EQ(state.Setup.MultiValuePairs,
            (std::vector<std::pair<std::string, std::string>>{{"01", "01"}, {"03", "04"}, {"05", "05"}, {"06", "06"},
                                                               {"08", "08"}}));
  EXPECT_EQ(state.Comm.RangeSlots[0].FromText, "mult");
  EXPECT_TRUE(TextRangePasses(state.Setup, 0, "04"));
  EXPECT_FALSE(TextRangePasses(state.Setup, 0, "02"));
}

// Without the companion records no list is set up.
TEST_F(ReportSetupTest, MultiValueListWithoutItsRecordsIsNoList) {
  Family(ReportFamily::Cases);
  Range("B08", 'C', "Department");
  Record("B08").Set("RangeDataType", "C").Set("RangeType", "I").Set("RangeStart", "]|W2");
  Load();
  EXPECT_EQ(state.Setup.MultiValueEntry, -1);
}

// G01 marks the notes column and H01 the case description column, whose width 50 is read like any
// text field's. The notes anchor is A01's column 1. Z99 would give a count column but is dropped
// in this report.
TEST_F(ReportSetupTest, NotesDescriptionAndCountRecords) {
  Family(ReportFamily::Cases);
  Printed("A01", "Client code");
  Record("A01").Set("Column", " 1").Set("Row", " 1").Set("FinDateRangeEnd", "     7");
  Record("G01").Set("Column", " 2");
  Record("H01").Set("Column", " 3").Set("FinDateRangeEnd", "    50");
  Record("Z99").Set("Column", " 4");
  Load();
  EXPECT_EQ(state.Setup.NotesColumn, 2);
  EXPECT_EQ(state.Setup.CaseDescriptionColumn, 3);
  EXPECT_EQ(Width(3), 50);
  EXPECT_EQ(state.Setup.NotesAnchor.Column, 1);
  EXPECT_FALSE(state.Setup.CountColumn);  // kept only in a subtotal-only report
  EXPECT_EQ(state.Setup.RowBufferLines, 37);
}

// Special and calculated records alone leave every run field unused, and the calculated pair is
// still counted.
TEST_F(ReportSetupTest, OnlySpecialRecordsPlaceNoField) {
  Family(ReportFamily::Cases);
  Record("G01").Set("Column", " 1");
  Record("H01").Set("Column", " 2");
  Record("Z99").Set("Column", " 3");
  m_pairs.push_back(CalcPair(ReportFamily::Cases, "  7", 0, 4, "Sum", "01Y", 10));
  Record("%").Set("PerCent", "%");
  Load();
  for (const TVEXODat& f : state.Setup.RunFields) EXPECT_FALSE(f.InUse());
  EXPECT_EQ(state.Setup.NotesColumn, -1);  // no client or case column to anchor the notes
  EXPECT_EQ(state.Setup.CaseDescriptionColumn, -1);
  EXPECT_EQ(state.Calc.CalcFieldCount(), 1);
}

// EvaluationOrder lists 2 before 1 although pair 0 comes first, so the order is not the record
// order. In the second set the two definitions refer to each other, and Load throws
// CircularCalcFieldError.
TEST_F(ReportSetupTest, CalculatedFieldsAreOrderedAndCirclesRefused) {
  Family(ReportFamily::Cases);
  Printed("F12", "Actual");
  Record("F12").Set("RangeDataType", "N").Set("Column", " 1").Set("Row", " 1");
  m_pairs.push_back(CalcPair(ReportFamily::Cases, "  7", 0, 2, "Double", "03Y", 10));
  m_pairs.push_back(CalcPair(ReportFamily::Cases, "  7", 1, 3, "Base", "01Y", 10));
  Load();
  EXPECT_EQ(state.Calc.EvaluationOrder, (std::vector<int>{2, 1}));

  // As before, Line is kept while Setup, Calc, UsedCodes and the pairs are reset; the F12 record
  // and its printed code stay.
  RunState again;
  again.Line = state.Line;
  std::swap(state.Line, again.Line);
  state.Setup = {};
  state.Calc = {};
  state.UsedCodes.clear();
  m_pairs.clear();
  m_pairs.push_back(CalcPair(ReportFamily::Cases, "  7", 0, 2, "Left", "03Y", 10));
  m_pairs.push_back(CalcPair(ReportFamily::Cases, "  7", 1, 3, "Right", "02Y", 10));
  std::swap(state.Line, again.Line);
  EXPECT_THROW(Load(), CircularCalcFieldError);
}

// "d365" and "d0" resolve against the run date 15 March 2026, as in RelativeDateRange. F11 takes
// width 13, and A12's width text "x12" still gives 12.
TEST_F(ReportSetupTest, RelativeFeeRangeAndCarriedColumnWidth) {
  Family(ReportFamily::Cases);
  Printed("F11", "Hours");
  Printed("A12", "CCA");
  Record("F11").Set("RangeDataType", "N").Set("Column", " 1").Set("Row", " 1").Set("FinDateRangeStart", "d365")
      .Set("FinDateRangeEnd", "d0");
  Record("A12").Set("Column", " 2").Set("Row", " 1").Set("FinDateRangeEnd", "   x12");
  Load();
  EXPECT_EQ(F("F11").FinDateFrom, "450315");
  EXPECT_EQ(F("F11").FinDateTo, "460315");
  EXPECT_EQ(Width(1), 13);
  EXPECT_EQ(Width(2), 12);
  EXPECT_FALSE(state.Setup.CoordAttyBreakdown);  // no MultCCA.QF in the data folder
}

// Docket fields use Width and Lines instead of Row. F01, sorted first, is the calendar key and
// separates days in column 1, yet no break option is kept.
TEST_F(ReportSetupTest, DocketFieldsKindsCalendarSortAndAttendees) {
  Family(ReportFamily::DocketCalendar);
  Printed("F01", "Date");
  Printed("F02", "Time");
  Printed("F20", "Attorneys");
  Printed("F21", "Attorney names");
  Printed("F31", "Item");
  Record("F01").Set("RangeDataType", "D").Set("Column", " 1").Set("Width", " 8").Set("SortOrder", "1")
      .Set("SortType", "S");
  Record("F02").Set("RangeDataType", "T").Set("Column", " 2").Set("Width", " 8");
  Record("F20").Set("RangeDataType", "C").Set("Column", " 3").Set("Width", "14").Set("Lines", " 2");
  Record("F21").Set("RangeDataType", "C").Set("Column", " 4").Set("Width", "30").Set("Lines", " 9");
  Record("F31").Set("RangeDataType", "C").Set("Column", " 5").Set("Width", "40").Set("Lines", " 3");
  Load();
  EXPECT_EQ(F("F01").ValueKind, kValueDate);
  EXPECT_EQ(F("F02").ValueKind, kValueTime);
  EXPECT_EQ(F("F31").ValueKind, kValueText);
  EXPECT_EQ(F("F01").Heading, "Date");
  EXPECT_EQ(state.Setup.CalendarKeyFieldCount, 1);
  EXPECT_EQ(state.Setup.DaySeparatorColumn, 1);
  EXPECT_EQ(state.Setup.TwoDigitYearWindow, 46);
  EXPECT_FALSE(state.Setup.AnySortOption);  // docket reports keep no break options
  EXPECT_EQ(F("F31").Width, 492);
  EXPECT_EQ(Width(5), 40);
  // (14 - 4) div 5 + 1 = 3 attorneys a line, on 2 lines.
  EXPECT_EQ(state.Setup.AttendeeCodesPerLine, 3);
  EXPECT_EQ(state.Setup.AttendeeSlots, 6);
  EXPECT_EQ(F("F20").Width, 24);
  // The attendee names asked for 9 lines but take 2, one for each line of codes, while MaxLines
  // still keeps 9.
  EXPECT_EQ(F("F21").Lines, 2);
  EXPECT_EQ(state.Setup.MaxLines, 9);
  EXPECT_EQ(state.Setup.RowBufferLines, 11);
  EXPECT_TRUE(state.Setup.RowBufferThirdTableOnly);
}

// The attendee names take one line for each line of attendee codes, more
// or fewer than the report asked for.
struct AttendeeLines {
  const char* Name;
  const char* CodeWidth;
  const char* CodeLines;
  const char* NameLines;
  int Slots;
  int Expected;
};

class DocketAttendeeNames : public ReportSetupTest, public ::testing::WithParamInterface<AttendeeLines> {};

// ColumnLines keeps the larger of the name lines taken and the name lines asked for.
TEST_P(DocketAttendeeNames, TakeALineForEachLineOfCodes) {
  const AttendeeLines& c = GetParam();
  Family(ReportFamily::DocketCalendar);
  Printed("F20", "Attorneys");
  Printed("F21", "Attorney names");
  Record("F20").Set("RangeDataType", "C").Set("Column", " 1").Set("Width", c.CodeWidth).Set("Lines", c.CodeLines);
  Record("F21").Set("RangeDataType", "C").Set("Column", " 2").Set("Width", "30").Set("Lines", c.NameLines);
  Load();
  EXPECT_EQ(state.Setup.AttendeeSlots, c.Slots);
  EXPECT_EQ(F("F21").Lines, c.Expected);
  EXPECT_EQ(state.Setup.AttendeeNameSlots, c.Expected);
  EXPECT_EQ(state.Setup.ColumnLines[1], std::max(c.Expected, std::atoi(c.NameLines)));
}

// With one code a line, (4 - 4) div 5 + 1 = 1, so 3 lines give 3 slots and the single name line
// rises to 3. Width 29 gives (29 - 4) div 5 + 1 = 6 codes a line.
INSTANTIATE_TEST_SUITE_P(
    Lines, DocketAttendeeNames,
    ::testing::Values(AttendeeLines{"OneCodeALineRaisesTheNames", " 4", " 3", " 1", 3, 3},
                      AttendeeLines{"ThreeCodesALineLowerThem", "14", " 2", " 9", 6, 2},
                      // 11 lines of 6 codes are cut to 51 attendees: 9 lines.
                      AttendeeLines{"AtMost51Attendees", "29", "11", " 1", 51, 9}),
    [](const auto& info) { return info.param.Name; });

// B04's search and A03's N range are ranges only, and the rest are printed. F01, sorted by M,
// groups by date, and DateGroupEntry 2 is its entry. Headings come from the report, not from the
// printed captions. F41 is paired with another amount and not totalled, and F99 asks for the table
// rate and takes a narrower mask. SortType "/" on F06 is not kept as a sort letter but sets
// OmitSlashText.
TEST_F(ReportSetupTest, TransactionHeadingsKindsFiltersAndWidths) {
  Family(ReportFamily::Transactions, 1);
  Printed("F01", "Date");
  Printed("F11", "Hours");
  Printed("F12", "Amount");
  Printed("F41", "Rate");
  Printed("F99", "Table rate");
  Printed("F06", "Description");
  Range("B04", 'C', "Case description");
  Range("A03", 'C', "Last name");
  Record("B04").Set("RangeDataType", "C").Set("RangeType", "X").Set("RangeStart", "LEASE             +")
      .Set("RangeEnd", "renewal");
  Record("A03").Set("RangeDataType", "C").Set("RangeType", "N").Set("RangeStart", "A").Set("RangeEnd", "Z");
  Record("F01").Set("RangeDataType", "D").Set("Column", " 1").Set("Width", " 8").Set("SortOrder", "1")
      .Set("SortType", "M");
  Record("F11").Set("RangeDataType", "N").Set("Column", " 2").Set("Width", "13");
  Record("F12").Set("RangeDataType", "N").Set("Column", " 3").Set("Width", "15");
  Record("F41").Set("RangeDataType", "N").Set("Column", " 4").Set("Width", "15");
  Record("F99").Set("RangeDataType", "N").Set("Column", " 5").Set("Width", "13");
  Record("F06").Set("RangeDataType", "C").Set("Column", " 6").Set("Width", "45").Set("Lines", " 2")
      .Set("SortType", "/");
  Load();
  EXPECT_EQ(F("F01").ValueKind, kValueDate);
  EXPECT_TRUE(F("F01").DateGrouping);
  EXPECT_EQ(state.Setup.DateGroupEntry, 2);
  EXPECT_EQ(F("F11").Heading, "Actual*Hours");
  EXPECT_EQ(F("F12").Heading, "Actual*Dollars");
  EXPECT_EQ(F("F01").Heading, "Trans*Date");
  EXPECT_TRUE(F("F41").PairedAmountFlags[0]);
  EXPECT_FALSE(F("F41").Totalled);
  EXPECT_TRUE(state.Setup.TableRateWanted);
  EXPECT_EQ(F("F99").DisplayMask, "#,###,##0.00 ;#,###,##0.00-");
  EXPECT_TRUE(state.Setup.OmitSlashText);
  EXPECT_EQ(F("F06").SortLetter, ' ');
  EXPECT_EQ(F("F06").Width, 8);
  EXPECT_EQ(Width(6), 45);
  EXPECT_EQ(Width(4), 15);  // tF41: a fixed 15 over its 30
  EXPECT_EQ(Width(1), 8);
  // The description terms of a transactions report's B04 go to the per-field table.
  EXPECT_TRUE(state.Terms.FieldTermFilter);
  EXPECT_EQ(state.Terms.FieldFilters[0].Key, 1);
  EXPECT_EQ(state.Terms.FieldFilters[0].Mode, kModeBoth);
  EXPECT_TRUE(MatchesFieldTerms(state.Terms, "Lease renewal", 1));
  EXPECT_EQ(F("B04").RangeKind, ' ');
  // A designation other than I and E sets no range.
  EXPECT_EQ(F("A03").RangeKind, ' ');
  EXPECT_FALSE(HasSimpleRange(state.Setup, 0));
}

// Subtype 5 with lower-case m on the payment date gives a subtotal-only report that hides the
// detail and still counts one level.
TEST_F(ReportSetupTest, TransactionSubtotalOnlyReportWithDateGrouping) {
  Family(ReportFamily::Transactions, 5);
  Printed("X01", "Date");
  Printed("X31", "Fee payments");
  Record("X01").Set("RangeDataType", "D").Set("Column", " 1").Set("Width", " 8").Set("SortOrder", "1")
      .Set("SortType", "m");
  Record("X31").Set("RangeDataType", "N").Set("Column", " 2").Set("Width", "15");
  Load();
  EXPECT_TRUE(state.Setup.SubtotalOnly);
  EXPECT_TRUE(state.Setup.HideDetailGrouping);
  EXPECT_EQ(state.Setup.SubtotalLevelCount, 1);
  EXPECT_TRUE(state.Setup.AnySortOption);
  EXPECT_EQ(F("X01").Heading, "Payment*Date");
  EXPECT_EQ(F("X31").Heading, "        Fee A/R");  // X31 stands at the place of X51
}

TEST_F(ReportSetupTest, RevenueAllocationRangesAndFlags) {
  Family(ReportFamily::RevenueAllocation, 1);
  Printed("F20", "Attorney");
  Printed("F21", "Name");
  Printed("F12", "Actual");
  Printed("X01", "Fee payments");
  Printed("X11", "Bill rate");
  Range("F06", 'C', "Allocation basis");
  Record("F06").Set("RangeDataType", "C").Set("RangeType", "I").Set("RangeStart", "D").Set("RangeEnd", "D");
  Record("F20").Set("RangeDataType", "C").Set("Column", " 1").Set("Row", " 1").Set("SortOrder", "1")
      .Set("SortType", "S").Set("ColumnWidth", "  4");
  Record("F21").Set("RangeDataType", "C").Set("Column", " 2").Set("Row", " 1").Set("ColumnWidth", " 36");
  Record("F12").Set("RangeDataType", "N").Set("Column", " 3").Set("Row", " 1")
      .Set("TransDateRangeStart", "460101").Set("TransDateRangeEnd", "461231")
      .Set("BillDateRangeStart", "460101").Set("BillDateRangeEnd", "461231");
  Record("X01").Set("RangeDataType", "N").Set("Column", " 4").Set("Row", " 1")
      .Set("TransDateRangeStart", "460101").Set("TransDateRangeEnd", "461231")
      .Set("BillDateRangeStart", "450101").Set("BillDateRangeEnd", "461231").Set("RangeEnd", "                  a");
  Record("X11").Set("RangeDataType", "N").Set("Column", " 5").Set("Row", " 1");
  m_companions.push_back(RecordBuilder(ReportFamily::RevenueAllocation, "07a").At(8, "460101460630").Bytes());
  Load();
  EXPECT_TRUE(state.Setup.SubtotalOnly);
  EXPECT_TRUE(state.Setup.HasWorkerField);
  EXPECT_TRUE(state.Setup.AllocationRange);
  EXPECT_EQ(state.Setup.AllocationRangeLetter, 'D');
  EXPECT_EQ(F("F21").Width, 41);
  EXPECT_EQ(Width(2), 36);
  const TVEXODat& x01 = F("X01");
  EXPECT_EQ(x01.PayDateFrom, "460101");
  EXPECT_EQ(x01.PayDateTo, "460630");
  EXPECT_EQ(x01.Heading, "  Fee Payment $");
  // X11 has no dates, so it gets the widest range, from 010101, and the billings period runs to
  // 991231. F12 and X01 bill over different dates, so BillingRangesEqual is false.
  EXPECT_EQ(F("X11").TransDateFrom, "010101");
  EXPECT_TRUE(F("X11").TwoPart);
  // TwoPartColumns is 0-based, so X11's column 5 is index 4.
  EXPECT_TRUE(state.Setup.TwoPartColumns[4]);
  EXPECT_FALSE(state.Periods.BillingRangesEqual);
  EXPECT_TRUE(state.Periods.PaymentRangesEqual);
  EXPECT_TRUE(state.Setup.AmountsShown[kBilledAmount]);
  EXPECT_TRUE(state.Setup.AmountsShown[kActualAmount]);
  EXPECT_EQ(state.Periods.PeriodStart[0], "460101");  // fees: F12
  EXPECT_EQ(state.Periods.PeriodStart[4], "010101");  // billings: X11 takes every date
  EXPECT_EQ(state.Periods.PeriodEnd[4], "991231");
}

}  // namespace
}  // namespace kestrun::setup
