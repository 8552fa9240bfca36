// Group totals: break levels, the previous row, subtotal and total cells,
// calculated-field totals, underlines and per-cent columns.
#include "kestrun/output/group_totals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "kestrun/output/line_format.h"
#include "kestrun/output/print_record.h"
#include "kestrun/output/text_sink.h"
#include "tests/kestrun/output/report_fixture.h"

namespace kestrun::output::testing {
namespace {

// ---- Break levels ---------------------------------------------------------------------------

struct BreakCase {
  const char* name;
  const char* previousOffice;
  const char* previousClient;
  const char* office;
  const char* client;
  // The level FindBreakLevel must return: 0 when no break field changed, otherwise the 1-based
  // level of the first break field whose cell differs.
  int level;
};

class BreakLevels : public ::testing::TestWithParam<BreakCase> {};

// Office is sort field 1 and client sort field 2, both with the 'S' letter, so each is a break
// level in sort order.
TEST_P(BreakLevels, FirstChangedLevel) {
  const BreakCase& c = GetParam();
  ReportFixture r;
  const int office = r.field(Text("A19", "Office", 1, 4));
  const int client = r.field(Text("A01", "Client", 2, 7));
  r.sortOn(office, 'S');
  r.sortOn(client, 'S');
  r.start();
  r.ctx->PreviousRow.at(1, 1) = c.previousOffice;
  r.ctx->PreviousRow.at(2, 1) = c.previousClient;
  r.ctx->RowBuffer.at(1, 1) = c.office;
  r.ctx->RowBuffer.at(2, 1) = c.client;
  EXPECT_EQ(FindBreakLevel(*r.ctx), c.level);
}

// "Same" gives 0 although "NY  " and " ADAMS" carry extra blanks, so cells compare without their
// surrounding blanks; "Both" gives 1 because only the first changed level counts.
INSTANTIATE_TEST_SUITE_P(Rows, BreakLevels,
                         ::testing::Values(BreakCase{"Same", "NY", "ADAMS", "NY  ", " ADAMS", 0},
                                           BreakCase{"SecondOnly", "NY", "ADAMS", "NY", "BAKER", 2},
                                           BreakCase{"First", "NY", "ADAMS", "SF", "ADAMS", 1},
                                           BreakCase{"Both", "NY", "ADAMS", "SF", "BAKER", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The office sort field has no break letter, so its change alone gives 0, and the client, though
// the second sort field, is break level 1.
TEST(FindBreakLevel, APlainSortFieldIsNotALevel) {
  ReportFixture r;
  const int office = r.field(Text("A19", "Office", 1, 4));
  const int client = r.field(Text("A01", "Client", 2, 7));
  r.sortOn(office);  // sort only
  r.sortOn(client, 'S');
  r.start();
  r.ctx->PreviousRow.at(1, 1) = "NY";
  r.ctx->RowBuffer.at(1, 1) = "SF";
  EXPECT_EQ(FindBreakLevel(*r.ctx), 0);
  r.ctx->RowBuffer.at(2, 1) = "BAKER";
  EXPECT_EQ(FindBreakLevel(*r.ctx), 1);
}

struct PeriodCase {
  const char* name;
  char letter;
  const char* previous;
  const char* current;
  int level;
};

class PeriodBreaks : public ::testing::TestWithParam<PeriodCase> {};

// The date is the only break field before the client, so any change of its period reports level 1.
TEST_P(PeriodBreaks, BreakOnTheirPeriod) {
  const PeriodCase& c = GetParam();
  ReportFixture r;
  const int date = r.field(Text("B25", "Opened", 1, 8));
  const int client = r.field(Text("A01", "Client", 2, 7));
  r.sortOn(date, c.letter);
  r.sortOn(client, 'S');
  r.start();
  r.ctx->PreviousRow.at(1, 1) = c.previous;
  r.ctx->RowBuffer.at(1, 1) = c.current;
  EXPECT_EQ(FindBreakLevel(*r.ctx), c.level);
}

// 'Y', 'M' and 'Q' break on year, month and quarter of a mm/dd/yy date; "SameMonthOtherYear" gives
// 1, so a month break also compares the year.
INSTANTIATE_TEST_SUITE_P(
    Dates, PeriodBreaks,
    ::testing::Values(PeriodCase{"SameYear", 'Y', "01/01/24", "12/31/24", 0},
                      PeriodCase{"SeventyNineToEighty", 'Y', "12/31/79", "01/01/80", 1},
                      PeriodCase{"SameMonth", 'M', "03/01/24", "03/31/24", 0},
                      PeriodCase{"SameMonthOtherYear", 'M', "03/01/23", "03/01/24", 1},
                      PeriodCase{"SameQuarter", 'Q', "04/01/24", "06/30/24", 0},
                      PeriodCase{"NextQuarter", 'Q', "06/30/24", "07/01/24", 1},
                      // Hidden detail: the previous row holds the label.
                      PeriodCase{"LabelOfTheSameYear", 'y', "2024", "06/30/24", 0},
                      PeriodCase{"LabelOfAnotherYear", 'y', "2023", "06/30/24", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Amount cells ----------------------------------------------------------------------------

// Cells in the kept form (blanks, sign, up to 18 digits) are read in place;
// anything else takes the general reading, and what is no whole number fails
// naming the cell.
TEST(CellInteger, ReadsTheKeptFormAndAnyOtherWholeNumber) {
  // Blank or empty text reads as 0, leading zeros past eighteen digits still read ("...0001234"
  // gives 1234), and a nineteen-digit negative still fits in int64_t; an inner blank, a point, a
  // comma, a blank after the sign, a trailing sign or a lone sign each throws.
  const struct {
    const char* text;
    std::optional<std::int64_t> value;  // nothing: not a whole number
  } cases[] = {
      {"", 0},
      {"      ", 0},
      {"0", 0},
      {"      123456 ", 123456},
      {"                ", 0},                 // blanks only, more than eight
      {"           -987654", -987654},          // an amount right-aligned in a wide cell
      {"        12 34", std::nullopt},
      {"-42", -42},
      {"  +7", 7},
      {" -0 ", 0},
      {"999999999999999999", 999999999999999999},
      {"  0000000000000000001234", 1234},
      {"-1234567890123456789", -1234567890123456789},
      {"12.50", std::nullopt},
      {"1,234", std::nullopt},
      {"- 5", std::nullopt},
      {"5-", std::nullopt},
      {"-", std::nullopt},
      {"12 34", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.value) {
      // Each expectation prints the case's text in quotes, so a failure names the table row that
      // broke.
      EXPECT_EQ(CellInteger(c.text, 3, 1), *c.value) << "'" << c.text << "'";
    } else {
      EXPECT_THROW(CellInteger(c.text, 3, 1), std::runtime_error) << "'" << c.text << "'";
    }
  }
}

// ---- The previous row -------------------------------------------------------------------------

TEST(CarryRowForward, APrintedRecordCarriesAllTwentySixColumns) {
  ReportFixture r;
  r.field(Amount("F12", "Fees", 1, 15));
  r.start();
  r.ctx->RowBuffer.at(1, 1) = "   1,234.56 ";
  // The previous row's cell holds kHeldMarker followed by the raw amount; after the carry only
  // those raw digits remain, not the record's printed "1,234.56".
  r.ctx->PreviousRow.at(1, 1) = std::string(1, kHeldMarker) + "123456";
  r.ctx->RowBuffer.at(25, 1) = "twenty-five";
  r.ctx->RowBuffer.at(26, 1) = "twenty-six";
  CarryRowForward(*r.ctx, false, false, false);
  EXPECT_EQ(r.ctx->PreviousRow.at(1, 1), "123456");  // the raw amount, not the printed one
  EXPECT_EQ(r.ctx->PreviousRow.at(25, 1), "twenty-five");
  EXPECT_EQ(r.ctx->PreviousRow.at(26, 1), "twenty-six");
  EXPECT_EQ(r.ctx->PreviousRow.at(26, 0), "0");
}

// The carry skips the lines neither row ever used: a line only the new
// record used is carried, and the previous row knows it holds text there.
TEST(CarryRowForward, CarriesALineOnlyTheNewRecordUsed) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  r.start();
  // A const reference into the live context, so it sees what CarryRowForward and clearCells later
  // do to the previous row.
  const RowTable& previous = r.ctx->PreviousRow;
  r.ctx->RowBuffer.at(4, 30) = "note line";
  CarryRowForward(*r.ctx, false, false, false);
  EXPECT_EQ(previous.at(4, 30), "note line");
  ASSERT_GE(previous.usedLines(), 31);
  // After clearCells with kNotesLines the carried note reads empty again.
  r.ctx->PreviousRow.clearCells(kNotesLines);
  EXPECT_EQ(previous.at(4, 30), "");
}

// The carry also skips the columns neither row ever wrote: a column only the
// new record wrote is carried, one only the previous row holds is emptied.
TEST(CarryRowForward, AColumnOnlyOneRowWroteIsCarried) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  r.start();
  r.ctx->PreviousRow.at(9, 1) = "previous only";
  r.ctx->RowBuffer.at(12, 2) = "new only";
  CarryRowForward(*r.ctx, false, false, false);
  const RowTable& previous = r.ctx->PreviousRow;
  // Column 9, written only in the previous row, is emptied rather than kept; columnUsed marks 12
  // but not 13, so use is tracked column by column.
  EXPECT_EQ(previous.at(9, 1), "");
  EXPECT_EQ(previous.at(12, 2), "new only");
  EXPECT_TRUE(previous.columnUsed(12));
  EXPECT_FALSE(previous.columnUsed(13));
}

TEST(CarryRowForward, ARejectedRecordLeavesZeroAmountsAndKeepsAnOpenGroup) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  r.field(Amount("F12", "Fees", 2, 15));
  // Setup arrays index columns from 0, so this marks column 3 as two-part, the column after the
  // Fees amount.
  r.run.Setup.TwoPartColumns.at(2) = true;
  r.start();
  r.ctx->PreviousRow.at(1, 1) = "ADAMS";
  r.ctx->RowBuffer.at(1, 1) = "BAKER";
  r.ctx->Totals.IncludedRowsInGroup = 1;
  // A rejected record leaves amount cells at zero: "0" in column 2, and in two-part column 3 two
  // zeros each right-aligned in 15 characters.
  CarryRowForward(*r.ctx, true, false, false);
  EXPECT_EQ(r.ctx->PreviousRow.at(2, 1), "0");
  EXPECT_EQ(r.ctx->PreviousRow.at(3, 1), "              0              0");
  // The group still has an included row, so the client text stays the previous "ADAMS" rather than
  // the rejected "BAKER".
  EXPECT_EQ(r.ctx->PreviousRow.at(1, 1), "ADAMS");
  EXPECT_EQ(r.ctx->PreviousRow.at(26, 0), "1");
  r.ctx->Totals.IncludedRowsInGroup = 0;
  // With no included rows in the group and the last flag set, the new record's text is carried.
  CarryRowForward(*r.ctx, false, false, true);
  EXPECT_EQ(r.ctx->PreviousRow.at(1, 1), "BAKER");
}

// ---- Underlines and total cells ------------------------------------------------------------

TEST(MakeUnderline, MarksDigitsNotTheMinusAndStartsTwoPlacesEarly) {
  // Digits and separators of "1,234.50" sit at offsets 4 to 11; the dashes cover 2 to 11, two
  // places earlier, and stop before the trailing minus. In "1.00" and " 7" the start is clipped to
  // the cell, and a blank cell gives blanks.
  EXPECT_EQ(MakeUnderline("    1,234.50-  ", '-'), "  ----------   ");
  EXPECT_EQ(MakeUnderline("1.00", '='), "====");
  EXPECT_EQ(MakeUnderline(" 7", '='), "==");
  EXPECT_EQ(MakeUnderline("   ", '='), "   ");
}

// A report whose totals are set by hand and printed into a text file.
struct TotalLines : ReportFixture {
  explicit TotalLines(ReportFamily family = ReportFamily::Cases) : ReportFixture(family) {}
  // Starts the run, builds the line format, then sends output to a TextSink on
  // run.Line.OutputFileName, so tests compare r.lines() after CloseReportFile.
  void open() {
    start();
    BuildLineFormat(*ctx);
    ctx->Sink = std::make_unique<TextSink>(run.Line.OutputFileName, nullptr, false);
    cursor.MoveTo(10);
  }
};

TEST(SubtotalLines, ANegativeSubtotalInATwelveWideColumn) {
  TotalLines r;
  const int client = r.field(Text("A01", "Client", 1, 7));
  r.field(Amount("B22", "Retainer", 2, 12, kMask13));
  r.sortOn(client, 'S');
  r.open();
  r.ctx->Totals.GroupTotals.at(1).at(2) = -123450;
  // Totals are held in hundredths: -123450 prints as 1,234.50 with a trailing minus, and the flag
  // true puts the dashed underline above it.
  PrintSubtotalLine(*r.ctx, r.cursor, 1, true);
  CloseReportFile(*r.ctx);
  const auto lines = r.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "           1,234.50-  ");
  EXPECT_EQ(lines[0], "         ----------   ");
  // After the subtotal the level-1 total is reset to 0 and SubtotalsPending is set, so a closing
  // underline is still owed.
  EXPECT_TRUE(r.ctx->Totals.SubtotalsPending);
  EXPECT_EQ(r.ctx->Totals.GroupTotals.at(1).at(2), 0);  // the level starts again
}

// The subtotal and total line of an amount column of each width the set-up
// gives amount columns, after a 4-wide text column (5 characters).
struct AmountWidthCase {
  const char* name;
  int width;
  const char* subtotal;      // of -1,234.56 (width 9: -12.3456, the sum / 10000)
  const char* subtotalUnder;
  const char* total;         // of 987,654.32 (width 9: none)
  const char* totalUnder;
};

class AmountWidths : public ::testing::TestWithParam<AmountWidthCase> {};

TEST_P(AmountWidths, EachWidthHasItsSubtotalAndTotalCell) {
  const AmountWidthCase& c = GetParam();
  TotalLines r;
  const int client = r.field(Text("A01", "Client", 1, 4));
  r.field(Amount("F12", "Fees", 2, c.width));
  r.sortOn(client, 'S');
  r.open();
  // Both sums are in hundredths: -1,234.56 for the subtotal and 987,654.32 for the grand total.
  r.ctx->Totals.GroupTotals.at(1).at(2) = -123456;
  r.ctx->Totals.GrandTotals.at(2) = 98765432;
  PrintSubtotalLine(*r.ctx, r.cursor, 1, true);
  PrintTotalLine(*r.ctx, r.cursor, 0, false);
  CloseReportFile(*r.ctx);
  std::vector<std::string> expected = {c.subtotalUnder, c.subtotal};
  // An empty total string (width 9) means no total line is written, so only the two subtotal lines
  // are expected.
  if (*c.total != '\0') {
    // The total's own underline in dashes stands above it (and closes the block).
    std::string dashes = c.totalUnder;
    std::replace(dashes.begin(), dashes.end(), '=', '-');
    // So the file holds the subtotal underline, the subtotal, the dashed line, the total and its
    // double underline: five lines.
    expected.insert(expected.end(), {dashes, c.total, c.totalUnder});
  }
  EXPECT_EQ(r.lines(), expected);
}

// Width 9 prints four decimals with a leading minus and no total; widths 12 to 15 print two
// decimals with a trailing minus.
INSTANTIATE_TEST_SUITE_P(
    Widths, AmountWidths,
    ::testing::Values(
        AmountWidthCase{"Nine", 9, "      -12.3456  ", "     ---------  ", "", ""},
        AmountWidthCase{"Twelve", 12, "        1,234.56-  ", "      ----------   ", "      987,654.32   ",
                        "     ===========   "},
        AmountWidthCase{"Thirteen", 13, "          1,234.56- ", "        ----------  ", "        987,654.32  ",
                        "      ============  "},
        AmountWidthCase{"Fourteen", 14, "           1,234.56- ", "         ----------  ", "         987,654.32  ",
                        "       ============  "},
        AmountWidthCase{"Fifteen", 15, "            1,234.56- ", "          ----------  ", "          987,654.32  ",
                        "        ============  "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubtotalLines, TheOwedUnderlineClosesTheBlock) {
  TotalLines r;
  const int client = r.field(Text("A01", "Client", 1, 7));
  r.field(Amount("F12", "Fees", 2, 15));
  r.sortOn(client, 'S');
  r.open();
  r.ctx->Totals.GroupTotals.at(1).at(2) = 100;
  PrintSubtotalLine(*r.ctx, r.cursor, 1, true);
  // The second call, with the flag false, writes the owed underline again (lines[2] equals
  // lines[0]) and then a blank line, and clears SubtotalsPending.
  PrintSubtotalLine(*r.ctx, r.cursor, 1, false);
  CloseReportFile(*r.ctx);
  const auto lines = r.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], lines[0]);
  EXPECT_EQ(lines[3], "");
  EXPECT_FALSE(r.ctx->Totals.SubtotalsPending);
}

TEST(TotalLines, ATwoPartColumnWhoseSecondTotalIsZeroShowsZero) {
  TotalLines r(ReportFamily::RevenueAllocation);
  const int group = r.field(Text("F04", "Group", 1, 4));
  r.field(Amount("X23", "Realised", 2, 13, "########0.00 ;########0.00-"));
  // Index 1 is column 2: the Realised column is two-part and not totalled as a plain amount, and
  // its pair totals are used.
  r.run.Setup.TotalledColumns.at(1) = false;
  r.run.Setup.TwoPartColumns.at(1) = true;
  r.run.Setup.ColumnXField.at(1) = 23;
  r.sortOn(group, 'S');
  r.open();
  // The second part is zero, so the subtotal (lines[1]) and the total (lines[3]) both print 0.00
  // rather than dividing by zero.
  r.ctx->Totals.GroupPairTotals.at(1).at(2) = {5000, 0};
  r.ctx->Totals.GrandPairTotals.at(2) = {5000, 0};
  PrintSubtotalLine(*r.ctx, r.cursor, 1, true);
  PrintTotalLine(*r.ctx, r.cursor, 0, false);
  CloseReportFile(*r.ctx);
  const auto lines = r.lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "              0.00  ");
  EXPECT_EQ(lines[3], "              0.00  ");
  // With a second total: A / B x 100 for the realisation column.
  TotalLines s(ReportFamily::RevenueAllocation);
  s.field(Text("F04", "Group", 1, 4));
  s.field(Amount("X23", "Realised", 2, 13, "########0.00 ;########0.00-"));
  s.run.Setup.TotalledColumns.at(1) = false;
  s.run.Setup.TwoPartColumns.at(1) = true;
  s.run.Setup.ColumnXField.at(1) = 23;
  // No break field is sorted on, so only the total line's three lines are written and at(1) is the
  // figure.
  s.open();
  // 4500 / 6000 x 100 = 75, printed as 75.00.
  s.ctx->Totals.GrandPairTotals.at(2) = {4500, 6000};
  PrintTotalLine(*s.ctx, s.cursor, 0, false);
  CloseReportFile(*s.ctx);
  EXPECT_EQ(s.lines().at(1), "             75.00  ");
}

TEST(TotalLines, APercentChangeWithAZeroComponentIsBlank) {
  TotalLines r;
  r.field(Amount("F12", "Fees", 1, 15));
  r.field(Amount("F14", "Prior", 2, 15));
  setup::TCalcFld calc;
  calc.Name = "Change";
  calc.Column = 3;
  calc.Width = 10;
  calc.Operands = {1, 2};
  calc.ResultKind = 2;
  calc.Option = '2';
  calc.Mask = "#,##0.00 ;#,##0.00-";
  calc.FormatShort = "%11s";
  r.run.Calc.Fields.push_back(calc);
  r.run.Calc.HasCalcFields = true;
  for (int k = 1; k <= 26; ++k) r.run.Calc.ColumnTable.at(static_cast<std::size_t>(k - 1)) = {k, k};
  // Every ColumnTable entry starts as {k, k}; column 3's gets a negative first value, the form the
  // calc helper below gives each calculated column.
  r.run.Calc.ColumnTable.at(2) = {-3, 3};
  r.run.Setup.ColumnWidths.at(2) = 11;
  r.run.Setup.MaxColumn = 3;
  r.open();
  // First line: Fees total 0 against Prior 500.00, so the change has a zero component and its cell
  // from offset 34 is blank.
  r.ctx->Totals.GrandTotals.at(1) = 0;
  r.ctx->Totals.GrandTotals.at(2) = 50000;
  PrintTotalLine(*r.ctx, r.cursor, 0, false);
  r.ctx->Totals.GrandTotals.at(1) = 60000;
  PrintTotalLine(*r.ctx, r.cursor, 0, false);
  CloseReportFile(*r.ctx);
  const auto lines = r.lines();
  // Each PrintTotalLine call writes three lines (dashes, figures, double underline), so two calls
  // give six.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1].substr(34), "            ");
  // (600 - 500) / 500 x 100, where the detail lines put it: the cell
  // format's text first, the blank after it.
  EXPECT_EQ(lines[4].substr(34), "     20.00  ");
  EXPECT_EQ(lines[5].substr(34), "   =======  ");
}

TEST(TotalLines, AHiddenCalculatedColumnStillFeedsTheFieldsComputedFromIt) {
  TotalLines r;
  r.field(Amount("F12", "Fees", 1, 15));
  r.field(Amount("F14", "Costs", 2, 15));
  auto calc = [&](int column, std::vector<int> operands, std::uint8_t action) {
    setup::TCalcFld field;
    field.Name = "Calc";
    field.Column = column;
    field.Width = 10;
    field.Operands = std::move(operands);
    field.ResultKind = action;
    field.Mask = "#,##0.00 ;#,##0.00-";
    field.FormatShort = "%11s";
    r.run.Calc.Fields.push_back(field);
    r.run.Calc.ColumnTable.at(static_cast<std::size_t>(column - 1)) = {-column, column};
    r.run.Setup.ColumnWidths.at(static_cast<std::size_t>(column - 1)) = 11;
  };
  for (int k = 1; k <= 26; ++k) r.run.Calc.ColumnTable.at(static_cast<std::size_t>(k - 1)) = {k, k};
  calc(3, {1, 2}, 3);  // fees + costs, not shown
  calc(4, {3, 1}, 1);  // that sum less the fees
  r.run.Calc.HasCalcFields = true;
  // Index 2 is column 3, so the fees-plus-costs column is hidden: the line shows 100.00, 50.00 and
  // then column 4's 150.00 - 100.00 = 50.00, with no cell for column 3.
  r.run.Calc.HiddenOperand.at(2) = true;
  r.run.Setup.MaxColumn = 4;
  r.open();
  r.ctx->Totals.GrandTotals.at(1) = 10000;
  r.ctx->Totals.GrandTotals.at(2) = 5000;
  PrintTotalLine(*r.ctx, r.cursor, 0, false);
  CloseReportFile(*r.ctx);
  EXPECT_EQ(r.lines().at(1), "         100.00            50.00       50.00  ");
}

TEST(TotalLines, TheRecordCountColumnShowsTheCount) {
  TotalLines r;
  r.field(Text("A01", "Client", 1, 7));
  r.field(Amount("F12", "Fees", 2, 15));
  r.run.Setup.CountColumn = true;
  r.run.Setup.SubtotalOnly = true;
  r.open();
  // With CountColumn on, open() adds a third column, 8 wide, after the two fields.
  EXPECT_EQ(r.run.Setup.MaxColumn, 3);
  EXPECT_EQ(r.ctx->ColumnWidth(3), 8);
  r.ctx->Totals.GrandTotals.at(2) = 100;
  // The 42 passed here is what the count column prints; the Fees total of 100 hundredths prints
  // 1.00.
  PrintTotalLine(*r.ctx, r.cursor, 42, false);
  CloseReportFile(*r.ctx);
  EXPECT_EQ(r.lines().at(1), "                   1.00         42");
}

// ---- Per-cent columns ------------------------------------------------------------------------

TEST(ComputePercentColumns, AZeroBaseGivesZeroPerCent) {
  ReportFixture r;
  const int fees = r.field(Amount("F12", "Fees", 1, 15));
  // The Fees field feeds per-cent column 2 through this range slot.
  r.run.Setup.FinancialRangeSlots.at(1) = {1, fees, 1};
  r.run.Setup.HasFinancialRanges = true;
  r.start();
  BuildLineFormat(*r.ctx);
  r.ctx->RowBuffer.at(1, 1) = "      250.00 ";
  bool excluded = false;
  std::array<std::int64_t, kRowColumns> percents{};
  // In a freshly started report the base for the per-cent is zero, so column 2 prints 0.00, the
  // stored per-cent is 0 and the record is not excluded.
  ComputePercentColumns(*r.ctx, excluded, percents);
  EXPECT_FALSE(excluded);
  EXPECT_EQ(r.ctx->RowBuffer.at(2, 1), "         0.00 ");
  EXPECT_EQ(percents.at(2), 0);
}

TEST(ConvertAmountCells, APerCentCellWithoutADenominatorPrintsZero) {
  ReportFixture r(ReportFamily::Transactions);
  const int ratio = r.field(Amount("F41", "Ratio", 1, 15, kMask15, false));
  auto& field = r.run.Setup.RunFields.at(static_cast<std::size_t>(ratio));
  // Marks the Ratio field as a paired amount, so its cell is read as numerator and denominator.
  field.PairedAmountFlags.at(0) = true;
  field.PlainAmount = false;
  r.run.Setup.SubtotalOnly = true;
  r.start();
  r.ctx->RowsFromWorkFile = true;
  struct Case {
    const char* cell;
    const char* printed;
  };
  // Each cell holds numerator and denominator right-aligned in 15 characters each: 250 over 500
  // prints 0.50 with a trailing blank, and a zero denominator prints 0.00 without one.
  for (const Case& c : {Case{"            250              0", "          0.00"},
                        Case{"              0              0", "          0.00"},
                        Case{"            250            500", "          0.50 "}}) {
    r.ctx->RowBuffer.at(1, 1) = c.cell;
    bool nonZero = false, rejected = false;
    ConvertAmountCells(*r.ctx, nonZero, rejected);
    EXPECT_FALSE(rejected);
    // The converted cell is the printed form with one blank in front.
    EXPECT_EQ(r.ctx->RowBuffer.at(1, 1), std::string(" ") + c.printed) << c.cell;
  }
}

}  // namespace
}  // namespace kestrun::output::testing
