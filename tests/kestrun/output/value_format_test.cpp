// Cells read as numbers, calculated fields and their ranges, overflowing
// amounts, period labels, the state-and-ZIP text, the name cells and the
// lines of mailing labels.
#include "kestrun/output/value_format.h"

#include <gtest/gtest.h>

#include "kestrun/output/line_format.h"
#include "tests/kestrun/output/report_fixture.h"

namespace kestrun::output::testing {
namespace {

// ---- Cells as numbers ---------------------------------------------------------------------

struct NumberCase {
  const char* name;
  const char* cell;
  const char* expected;  // as FormatFloat "0.00" shows it
};

class CellNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CellNumbers, ReadAsNumbers) {
  ReportFixture r;
  r.ctx->RowBuffer.at(1, 1) = GetParam().cell;
  EXPECT_EQ(CellNumber(*r.ctx, 1).Format("0.00", r.run.Format), GetParam().expected);
}

// A trailing minus, thousands separators and surrounding blanks all give way to the plain number:
// "   1,234.56-" reads as -1234.56. A blank cell reads as zero rather than failing.
INSTANTIATE_TEST_SUITE_P(
    Texts, CellNumbers,
    ::testing::Values(NumberCase{"TrailingMinus", "   1,234.56-", "-1234.56"}, NumberCase{"Blank", "   ", "0.00"},
                      NumberCase{"SingleDigit", "7", "7.00"},
                      // Calculated fields read amounts as printed, separators and all.
                      NumberCase{"ThousandsSeparator", " 1,000.00 ", "1000.00"},
                      NumberCase{"LeadingMinus", "-12.5", "-12.50"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text that is not a number raises a runtime_error; it does not read as zero the way a blank cell
// does.
TEST(CellNumber, ATextThatIsNoNumberRaises) {
  ReportFixture r;
  r.ctx->RowBuffer.at(1, 1) = "n/a";
  EXPECT_THROW(CellNumber(*r.ctx, 1), std::runtime_error);
}

// " 12.00- " has its minus in the second-to-last place, behind one blank, so the minus moves to
// the front and the blanks go. "7" has no minus at all, and the minus in "1-2345" is four places
// from the end, so both stay as they are.
TEST(MoveTrailingMinus, MovesOnlyAMinusAmongTheLastTwoCharacters) {
  std::string a = " 12.00- ";
  MoveTrailingMinus(a);
  EXPECT_EQ(a, "-12.00");
  std::string b = "7";
  MoveTrailingMinus(b);
  EXPECT_EQ(b, "7");
  std::string c = "1-2345";
  MoveTrailingMinus(c);
  EXPECT_EQ(c, "1-2345");
}

// ---- State and ZIP ------------------------------------------------------------------------

struct ZipCase {
  const char* name;
  const char* text;
  const char* expected;
};

class StateZip : public ::testing::TestWithParam<ZipCase> {};

// FormatStateZip rewrites the string in place, so the case compares the same variable after the
// call.
TEST_P(StateZip, Normalised) {
  std::string text = GetParam().text;
  FormatStateZip(text);
  EXPECT_EQ(text, GetParam().expected);
}

// The normal form is the state, two blanks and the ZIP, with a hyphen before a four-digit
// extension. "CA 941101234" gives "CA  94110-1234". Text too short to hold a ZIP, or text that is
// not a state and ZIP, is left alone.
INSTANTIATE_TEST_SUITE_P(Texts, StateZip,
                         ::testing::Values(ZipCase{"DigitsRightAfterTheState", "CA94110", "CA  94110"},
                                           ZipCase{"OneBlankAndNineDigits", "CA 941101234", "CA  94110-1234"},
                                           ZipCase{"BlankBeforeTheExtension", "CA  94110 1234", "CA  94110-1234"},
                                           ZipCase{"AlreadyNormal", "CA  94110-1234", "CA  94110-1234"},
                                           ZipCase{"TooShort", "CA 941", "CA 941"},
                                           ZipCase{"NotAZip", "London SW1", "London SW1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Calculated fields --------------------------------------------------------------------

// Fees in column 1, costs in column 2, a calculated field in column 3.
struct CalcReport : ReportFixture {
  // The action sets the result kind. In these tests 0 copies, 1 takes a difference, 2 a ratio, 3 a
  // sum and 4 a product. The order flag 1 swaps the operands of the difference, and the option
  // picks which ratio is taken.
  CalcReport(std::uint8_t action, std::uint8_t order = 0, char option = ' ') {
    field(Amount("F12", "Fees", 1, 15));
    field(Amount("F14", "Costs", 2, 15));
    setup::TCalcFld calc;
    calc.Name = "Result";
    calc.Column = 3;
    calc.Width = 12;
    calc.Operands = {1, 2};
    calc.ResultKind = action;
    calc.ResultFlag = order;
    calc.Option = option;
    calc.Mask = "#,###,##0.00 ;#,###,##0.00-";
    calc.FormatShort = "%13s";
    run.Calc.Fields.push_back(calc);
    run.Calc.HasCalcFields = true;
    for (int k = 1; k <= 26; ++k) run.Calc.ColumnTable.at(static_cast<std::size_t>(k - 1)) = {k, k};
    run.Calc.ColumnTable.at(2) = {-3, 3};
    run.Setup.ColumnWidths.at(2) = 13;
    run.Setup.MaxColumn = 3;
    // start() has to come first; BuildLineFormat then builds the line layout from the fields and
    // widths set above.
    start();
    BuildLineFormat(*ctx);
  }
  // Line 1 of a record with the printed amounts; returns whether it is excluded.
  bool evaluate(const std::string& fees, const std::string& costs) {
    ctx->RowBuffer.at(1, 1) = fees;
    ctx->RowBuffer.at(2, 1) = costs;
    std::string text;
    bool nonZero = false;
    bool excluded = false;
    FormatFieldValue(*ctx, text, 1, 0, false, nonZero, excluded);
    lastNonZero = nonZero;
    return excluded;
  }
  std::string result() const { return ctx->RowBuffer.at(3, 1); }
  // Edits the single calculated field in place, so each later evaluate call applies the new kind
  // ('I' or 'E') and bounds.
  void range(char kind, const char* from, const char* to) {
    auto& calc = run.Calc.Fields.at(0);
    calc.SortLetter = kind;
    calc.RangeFrom = from;
    calc.RangeTo = to;
  }
  bool lastNonZero = false;
};

// Worked numbers: 1000.00 - 250.50 = 749.50, and the swapped order gives -749.50, printed with a
// trailing minus. 300/400 × 100 = 75, and (300 - 400)/400 × 100 = -25.
TEST(CalculatedFields, TheActionsComputeFromThePrintedCells) {
  {
    CalcReport r(1);  // fees - costs
    EXPECT_FALSE(r.evaluate(" 1,000.00 ", "   250.50 "));
    EXPECT_EQ(r.result(), "      749.50 ");
  }
  {
    CalcReport r(1, 1);  // costs - fees
    r.evaluate(" 1,000.00 ", "   250.50 ");
    EXPECT_EQ(r.result(), "      749.50-");
  }
  {
    CalcReport r(3);  // fees + costs
    r.evaluate(" 1,000.00 ", "   250.50 ");
    EXPECT_EQ(r.result(), "    1,250.50 ");
  }
  {
    CalcReport r(2, 0, '1');  // fees / costs x 100
    r.evaluate("   300.00 ", "   400.00 ");
    EXPECT_EQ(r.result(), "       75.00 ");
  }
  {
    CalcReport r(2, 0, '2');  // (fees - costs) / costs x 100
    r.evaluate("   300.00 ", "   400.00 ");
    EXPECT_EQ(r.result(), "       25.00-");
  }
}

// Every action reads its components as printed, thousands separators and
// trailing minus included.
struct SeparatedCase {
  const char* name;
  std::uint8_t action;
  const char* fees;
  const char* costs;
  const char* result;
};

class SeparatedComponents : public ::testing::TestWithParam<SeparatedCase> {};

TEST_P(SeparatedComponents, ConvertAsTheirNumbers) {
  const SeparatedCase& c = GetParam();
  CalcReport r(c.action);
  EXPECT_FALSE(r.evaluate(c.fees, c.costs));
  EXPECT_EQ(r.result(), c.result);
}

// Difference: 1000.00 - (-2500.00) = 3500.00. Copying the negative amount fills all 13 places,
// with the minus in the last one and no leading blank left.
INSTANTIATE_TEST_SUITE_P(
    Actions, SeparatedComponents,
    ::testing::Values(SeparatedCase{"Copy", 0, " 1,000.00 ", "     2.00 ", "    1,000.00 "},
                      SeparatedCase{"CopyOfANegative", 0, " 1,234,567.89-", "     2.00 ", "1,234,567.89-"},
                      SeparatedCase{"Difference", 1, " 1,000.00 ", " 2,500.00-", "    3,500.00 "},
                      SeparatedCase{"Sum", 3, " 1,000.00 ", " 1,000.00 ", "    2,000.00 "},
                      SeparatedCase{"Product", 4, " 1,000.00 ", "     2.50 ", "    2,500.00 "}),
    [](const auto& info) { return std::string(info.param.name); });

// A zero divisor prints 0.00 and counts as zero. The record is still excluded under an include
// range from -1000 to 1000, even though zero lies inside it.
TEST(CalculatedFields, ARatioWhoseDivisorIsZeroPrintsZeroAndFailsAnIncludeRange) {
  CalcReport r(2, 0, '1');
  EXPECT_FALSE(r.evaluate("   300.00 ", "     0.00 "));
  EXPECT_EQ(r.result(), "        0.00 ");
  EXPECT_FALSE(r.lastNonZero);
  r.range('I', "-1000.00", "1000.00");
  EXPECT_TRUE(r.evaluate("   300.00 ", "     0.00 "));
}

// 30 - 20 = 10 and 40 - 20 = 20 sit on the bounds and are kept; only 15, strictly between them, is
// excluded.
TEST(CalculatedFields, AnExcludeRangeKeepsItsBoundsAndExcludesWhatLiesBetween) {
  CalcReport r(1);
  r.range('E', "10.00", "20.00");
  EXPECT_FALSE(r.evaluate("    30.00 ", "    20.00 "));  // 10
  EXPECT_FALSE(r.evaluate("    40.00 ", "    20.00 "));  // 20
  EXPECT_TRUE(r.evaluate("    35.00 ", "    20.00 "));   // 15
}

// 9.99 and 20.01 each lie 0.01 outside the range, far beyond the half-ten-thousandth allowance, so
// both are excluded while exactly 10 is kept.
TEST(CalculatedFields, AnIncludeRangeAllowsHalfATenThousandth) {
  CalcReport r(1);
  r.range('I', "10.00", "20.00");
  EXPECT_FALSE(r.evaluate("    30.00 ", "    20.00 "));
  EXPECT_TRUE(r.evaluate("    30.00 ", "    20.01 "));
  EXPECT_TRUE(r.evaluate("    40.01 ", "    20.00 "));
}

// The product 2.50 × 4.00 = 10.00 is printed at once but held in PendingProducts. The grand total
// for column 3 stays 0 until ApplyPendingProducts adds it, and then holds 1000 for 10.00.
TEST(CalculatedFields, ProductsWaitForThePrintedRecordBeforeTheyJoinTheTotals) {
  CalcReport r(4);
  r.evaluate("     2.50 ", "     4.00 ");
  EXPECT_EQ(r.result(), "       10.00 ");
  EXPECT_EQ(r.ctx->Totals.GrandTotals.at(3), 0);
  ASSERT_EQ(r.ctx->PendingProducts.size(), 1u);
  ApplyPendingProducts(*r.ctx);
  EXPECT_EQ(r.ctx->Totals.GrandTotals.at(3), 1000);
}

// The 9-place column cannot hold 1,234,567.00 under its mask, so the cell becomes nine stars. The
// line text gets those stars followed by two blanks.
TEST(FormatFieldValue, AnAmountWiderThanItsColumnPrintsAsStars) {
  ReportFixture r;
  r.field(Amount("F10", "Hours", 1, 9, "##0.00 ;##0.00-"));
  r.start();
  BuildLineFormat(*r.ctx);
  r.ctx->RowBuffer.at(1, 1) = " 1,234,567.00 ";
  std::string text;
  bool nonZero = false, excluded = false;
  FormatFieldValue(*r.ctx, text, 1, 0, false, nonZero, excluded);
  EXPECT_EQ(r.ctx->RowBuffer.at(1, 1), "*********");
  EXPECT_EQ(text, "*********  ");
}

// ---- Period labels ------------------------------------------------------------------------

struct LabelCase {
  const char* name;
  int period;
  int monthPosition;
  const char* date;
  const char* label;
};

class PeriodLabels : public ::testing::TestWithParam<LabelCase> {};

// GroupPeriod picks the month (0), the quarter (1) or the year (2). MonthPosition tells where the
// month sits in the date: place 1 for "03/15/24" and place 4 for "15/03/24".
TEST_P(PeriodLabels, NameTheDatesPeriod) {
  ReportFixture r;
  r.run.Setup.GroupPeriod = GetParam().period;
  r.run.Control.MonthPosition = GetParam().monthPosition;
  EXPECT_EQ(PeriodLabel(*r.ctx, GetParam().date), GetParam().label);
}

// Two-digit years below 80 are taken as 20xx and those from 80 up as 19xx. August falls in Q3, and
// that label has two blanks before the year. A blank date gives an empty label.
INSTANTIATE_TEST_SUITE_P(Periods, PeriodLabels,
                         ::testing::Values(LabelCase{"Month", 0, 1, "03/15/24", "Mar 2024"},
                                           LabelCase{"MonthDayFirst", 0, 4, "15/03/24", "Mar 2024"},
                                           LabelCase{"Quarter", 1, 1, "08/01/24", "Q3  2024"},
                                           LabelCase{"YearBelowEighty", 2, 1, "12/31/79", "2079"},
                                           LabelCase{"YearFromEighty", 2, 1, "01/01/80", "1980"},
                                           LabelCase{"Blank", 2, 1, "        ", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sorting on the date with 'y' groups the records by year. A blank date then excludes the record,
// while a real date stays in and its cell is replaced by the year label, "2024".
TEST(FormatFieldValue, UnderAPeriodBreakThatHidesDetailARecordWithoutADateIsExcluded) {
  ReportFixture r;
  const int date = r.field(Text("B25", "Opened", 1, 8));
  r.field(Amount("F12", "Fees", 2, 15));
  r.sortOn(date, 'y');
  r.start();
  BuildLineFormat(*r.ctx);
  std::string text;
  bool nonZero = false, excluded = false;
  r.ctx->RowBuffer.at(1, 1) = "        ";
  FormatFieldValue(*r.ctx, text, 1, 0, false, nonZero, excluded);
  EXPECT_TRUE(excluded);
  r.ctx->RowBuffer.at(1, 1) = "06/30/24";
  FormatFieldValue(*r.ctx, text, 1, 0, false, nonZero, excluded);
  EXPECT_FALSE(excluded);
  EXPECT_EQ(r.ctx->RowBuffer.at(1, 1), "2024");
}

// ---- Names and labels ----------------------------------------------------------------------

TEST(SplitNameCells, TheLastNameCellSharesItsTextWithABlankFirstNameCell) {
  // Label cells 2 and 3 map to columns 1 and 2. Column 1 starts blank, so the split moves the
  // leading word with its blanks into it and leaves "Smithson" in column 2.
  ReportFixture r;
  r.field(Text("A02", "First", 1, 5));
  r.field(Text("A03", "Last", 2, 10));
  r.ctx->LabelFields.Cells.at(2) = {1, 1};
  r.ctx->LabelFields.Cells.at(3) = {2, 1};
  r.ctx->RowBuffer.at(2, 1) = "John  Smithson";
  SplitNameCells(*r.ctx, r.ctx->RowBuffer);
  EXPECT_EQ(r.ctx->RowBuffer.at(1, 1), "John  ");
  EXPECT_EQ(r.ctx->RowBuffer.at(2, 1), "Smithson");
}

struct LabelReport : ReportFixture {
  LabelReport() {
    run.Comm.MailLabels = true;
    const char* codes[] = {"", "A01", "A02", "A03", "A04", "A05", "A06", "A07", "A08", "A09", "A10"};
    for (int n = 2; n <= 10; ++n) {
      field(Text(codes[n], codes[n], n, 30));
      ctx->LabelFields.Cells.at(static_cast<std::size_t>(n)) = {n, 1};
    }
    start();
  }
  const LabelLines& label(int n) const { return ctx->LabelBuffer.at(static_cast<std::size_t>(n)); }
  // The tests start the text as "C" for a client address and empty for a case address, which draws
  // on CurrentAddress instead.
  void format(bool client = true) {
    std::string text = client ? "C" : "";
    bool nonZero = false, excluded = false;
    FormatFieldValue(*ctx, text, 1, 0, false, nonZero, excluded);
  }
};

TEST(MailingLabels, TheClientAddressFillsTheLabelLineByLine) {
  LabelReport r;
  auto& row = r.ctx->RowBuffer;
  row.at(2, 1) = "Ann";
  row.at(3, 1) = "Adams";
  row.at(5, 1) = "1 Main St";
  row.at(7, 1) = "Springfield";
  row.at(8, 1) = "IL62701";
  row.at(9, 1) = "555-0100";
  r.format();
  EXPECT_EQ(r.ctx->NextLabel, 2);
  const LabelLines& l = r.label(1);
  EXPECT_EQ(l[1], "Ann Adams");
  EXPECT_EQ(l[2], "1 Main St");
  EXPECT_EQ(l[3], "Springfield  IL  62701");
  EXPECT_EQ(l[4], "555-0100");
  EXPECT_EQ(l[5], "");
}

TEST(MailingLabels, ALabelFilledToItsSixthLinePutsPhoneTwoAfterPhoneOne) {
  LabelReport r;
  auto& row = r.ctx->RowBuffer;
  row.at(2, 1) = "Ann";
  row.at(3, 1) = "Adams";
  row.at(4, 1) = "Adams & Co";
  row.at(5, 1) = "1 Main St";
  row.at(6, 1) = "Suite 2";
  row.at(7, 1) = "Springfield";
  row.at(9, 1) = "555-0100";
  row.at(10, 1) = "555-0199";
  r.format();
  const LabelLines& l = r.label(1);
  EXPECT_EQ(l[6], "555-0100  555-0199");
  EXPECT_EQ(l[7], "");
}

TEST(MailingLabels, AFirstNameWithoutALastNameLeavesTheNameLineOut) {
  LabelReport r;
  r.ctx->RowBuffer.at(2, 1) = "Ann";
  r.ctx->RowBuffer.at(5, 1) = "1 Main St";
  r.format();
  EXPECT_EQ(r.label(1)[1], "1 Main St");
}

// Blank fields of the record take no line, the city loses its trailing blanks, and "IL 606011234"
// is normalised to "IL  60601-1234".
TEST(MailingLabels, ACaseAddressTakesTheRecordsOwnLines) {
  LabelReport r;
  r.ctx->CurrentAddress = CaseAddressRecord{"Adams Trust", "", "PO Box 9", "", "Chicago   ", "IL 606011234", "", ""};
  r.format(false);
  const LabelLines& l = r.label(1);
  EXPECT_EQ(l[1], "Adams Trust");
  EXPECT_EQ(l[2], "PO Box 9");
  EXPECT_EQ(l[3], "Chicago  IL  60601-1234");
}

}  // namespace
}  // namespace kestrun::output::testing
