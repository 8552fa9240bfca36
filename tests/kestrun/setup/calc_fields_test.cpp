// Calculated fields at set-up: masks, headings, range slots, operands and
// the evaluation order with its refusal of circles.
#include "kestrun/setup/calc_fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "tests/kestrun/setup/definition_builder.h"

namespace kestrun::setup {
namespace {

using testing::CalcPair;

// Each row gives the width, the decimals, the option character and the expected mask: a positive
// part, then ';', then a negative part ending in '-'.
struct MaskCase {
  int width, decimals;
  char option;
  const char* mask;
};

class CalcMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(CalcMask, Builds) {
  EXPECT_EQ(BuildCalcMask(GetParam().width, GetParam().decimals, GetParam().option), GetParam().mask);
}

// For example, width 10 with 2 decimals gives "##,##0.00". With option '1' the commas go, giving
// "#####0.00". Widths 5 and 6 with no decimals both give "##0", and width 3 with 2 decimals leaves
// only "0.00".
INSTANTIATE_TEST_SUITE_P(
    Widths, CalcMask,
    ::testing::Values(MaskCase{10, 2, ' ', "##,##0.00 ;##,##0.00-"}, MaskCase{6, 4, ' ', ".0000 ;.0000-"},
                      MaskCase{15, 2, ' ', "###,###,##0.00 ;###,###,##0.00-"},
                      MaskCase{10, 2, '1', "#####0.00 ;#####0.00-"}, MaskCase{10, 3, ' ', "####0.000 ;####0.000-"},
                      MaskCase{6, 0, ' ', "##0 ;##0-"}, MaskCase{5, 0, ' ', "##0 ;##0-"},
                      MaskCase{3, 2, ' ', "0.00 ;0.00-"}, MaskCase{11, 0, ' ', "#,###,##0 ;#,###,##0-"}));

// Every test starts from a fresh RunState in the Cases family with column table entry k set to
// {k,k}. Reading a calculated field turns its column's entry negative, which the tests check.
class CalcFields : public ::testing::Test {
 protected:
  void Read(const std::vector<std::string>& pair) { ReadCalculatedField(state, pair[0], pair[1]); }
  RunState state;
  void SetUp() override {
    state.Line.FamilyLetter = ReportFamily::Cases;
    for (int k = 1; k <= kColumnCount; ++k) state.Calc.ColumnTable[static_cast<std::size_t>(k - 1)] = {k, k};
  }
};

TEST_F(CalcFields, ReadsEveryPieceOfTheRecordPair) {
  // The operand string holds groups of a two-digit column and Y or N. Here the N operand, column
  // 4, is expected to be marked hidden at index 3, and the Y operand, column 5, is not. Width 15
  // gives column width 16, the formats "%16s" and "%17s", and a range with two decimals
  // right-aligned in twelve characters.
  Read(CalcPair(ReportFamily::Cases, "  7", 0, 6, "Write Up/Down", "05Y04N", 15, 2, '1', '0', '2', 'I', "-100",
                "250.5"));
  ASSERT_EQ(state.Calc.CalcFieldCount(), 1);
  const TCalcFld& f = state.Calc.Fields[0];
  EXPECT_EQ(f.Code, "z00");
  EXPECT_EQ(f.Name, "Write Up/Down");
  EXPECT_EQ(f.Column, 6);
  EXPECT_EQ(f.Width, 15);
  EXPECT_EQ(f.Decimals, 2);
  EXPECT_EQ(f.ResultKind, 3);
  EXPECT_EQ(f.Operands, (std::vector<int>{5, 4}));
  EXPECT_TRUE(state.Calc.HiddenOperand[3]);
  EXPECT_FALSE(state.Calc.HiddenOperand[4]);
  EXPECT_EQ(f.Mask, "###,###,##0.00 ;###,###,##0.00-");
  EXPECT_EQ(f.FormatShort, "%16s");
  EXPECT_EQ(f.FormatLong, "%17s");
  EXPECT_EQ(state.Setup.ColumnWidths[5], 16);
  EXPECT_EQ(state.Setup.MaxColumn, 6);
  EXPECT_EQ(state.Calc.ColumnTable[5].Column, -6);
  EXPECT_EQ(state.Setup.SortFieldCount, 1);
  EXPECT_EQ(state.Setup.SortSlots[1].Caption, "z");
  EXPECT_EQ(state.Setup.SortSlots[1].FieldIndex, 1);
  // Its range takes the first free range slot.
  EXPECT_EQ(f.RangeFrom, "     -100.00");
  EXPECT_EQ(f.RangeTo, "      250.50");
  EXPECT_EQ(state.Comm.RangeSlots[0].Code, "z00");
  EXPECT_EQ(state.Comm.RangeSlots[0].Caption, "Write Up/Down (column 6) ");
  EXPECT_EQ(state.Comm.RangeSlots[0].Kind, 'I');
  // The two heading lines are right-aligned to the width plus one, 16 characters.
  EXPECT_EQ(f.HeadingLines[0], "           Write");
  EXPECT_EQ(f.HeadingLines[1], "         Up/Down");
}

TEST_F(CalcFields, LongNameIsSplitAtTheBlankAfterItsMiddle) {
  // The 20-character name has its middle at 10, and the first blank after it ends "Average
  // hourly". That line is 14 long, longer than the 13-character heading width, so it stays
  // unpadded while "rates" is right-aligned to 13.
  Read(CalcPair(ReportFamily::Cases, "  7", 0, 3, "Average hourly rates", "01Y02Y", 12));
  const TCalcFld& f = state.Calc.Fields[0];
  EXPECT_EQ(f.HeadingLines[0], "Average hourly");
  EXPECT_EQ(f.HeadingLines[1], "        rates");
}

TEST_F(CalcFields, NameBeyond36CharactersContinuesInTheFirstRecord) {
  // The 46-character name is longer than 36, so its continuation is taken from the first record
  // and the full name is rebuilt.
  const std::string name = "Total of every fee and cost column up to today";
  Read(CalcPair(ReportFamily::Cases, "  7", 0, 3, name, "01Y", 15));
  EXPECT_EQ(state.Calc.Fields[0].Name, "Total of every fee and cost column up to today");
}

TEST_F(CalcFields, RevenueAllocationPiecesStandFurtherOn) {
  // The family letter must be set on the state before Read, since for this family the sort, range
  // and option pieces are read from positions further along the records.
  state.Line.FamilyLetter = ReportFamily::RevenueAllocation;
  Read(CalcPair(ReportFamily::RevenueAllocation, "  2", 0, 6, "Collected %", "04Y03Y", 10, 2, '5', '1', '1', 'E', "10",
                "90"));
  const TCalcFld& f = state.Calc.Fields[0];
  EXPECT_EQ(f.SortOrder, 1);
  EXPECT_EQ(f.SortLetter, 'E');
  EXPECT_EQ(f.RangeFrom, "       10.00");
  EXPECT_EQ(f.ResultKind, 2);
  EXPECT_EQ(f.ResultFlag, 0);
  EXPECT_EQ(f.Option, '1');
}

// Each row holds the name, a function that builds the faulty pair (so a case can alter the built
// records), and text the error message must contain.
struct BadPair {
  const char* name;
  std::function<std::vector<std::string>()> pair;
  const char* why;
};

// Inherits CalcFields so each faulty pair is read into the same prepared state.
class BadCalcField : public CalcFields, public ::testing::WithParamInterface<BadPair> {};

TEST_P(BadCalcField, IsASetUpError) {
  try {
    Read(GetParam().pair());
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // Only the fragment is checked: the offending column, the operand or the text that would not
    // parse.
    EXPECT_NE(std::string(e.what()).find(GetParam().why), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadCalcField,
    ::testing::Values(
        BadPair{"ColumnOutsideTheReport", [] { return CalcPair(ReportFamily::Cases, "  7", 0, 27, "X", "01Y", 10); },
                "column 27"},
        BadPair{"OperandOutsideTheReport", [] { return CalcPair(ReportFamily::Cases, "  7", 0, 3, "X", "31Y", 10); },
                "component column 31"},
        BadPair{"OperandNotANumber", [] { return CalcPair(ReportFamily::Cases, "  7", 0, 3, "X", "a1Y", 10); },
                "\"a1\""},
        BadPair{"WidthNotANumber",
                [] {
                  auto pair = CalcPair(ReportFamily::Cases, "  7", 0, 3, "X", "01Y", 10);
                  // Replaces two characters at offset 67 of the second record with "x ", which
                  // this case expects to make the width unreadable.
                  pair[1].replace(67, 2, "x ");
                  return pair;
                },
                "width"},
        BadPair{"SortOrderOutsideTheSlots",
                [] { return CalcPair(ReportFamily::Cases, "  7", 0, 3, "X", "01Y", 10, 2, '1', '0', '7'); },
                "sort order 7"},
        BadPair{"RangeNotANumber",
                [] {
                  return CalcPair(ReportFamily::Cases, "  7", 0, 3, "X", "01Y", 10, 2, '1', '0', '0', 'I', "ten", "20");
                },
                "\"ten\""}),
    [](const auto& info) { return info.param.name; });

// The second field, index 1, asks for column 3, which the first already holds.
TEST_F(CalcFields, TwoFieldsInOneColumnAreRefused) {
  Read(CalcPair(ReportFamily::Cases, "  7", 0, 3, "A", "01Y", 10));
  EXPECT_THROW(Read(CalcPair(ReportFamily::Cases, "  7", 1, 3, "B", "01Y", 10)), std::runtime_error);
}

TEST_F(CalcFields, AThirteenthFieldIsRefused) {
  // Every field uses a different column, so the last Read is refused for the count alone, at index
  // 12, and not for its column 14.
  for (int n = 0; n < kMaxCalcFields; ++n) Read(CalcPair(ReportFamily::Cases, "  7", n, n + 1, "F", "20Y", 10));
  EXPECT_THROW(Read(CalcPair(ReportFamily::Cases, "  7", 12, 14, "F", "20Y", 10)), std::runtime_error);
}

// Fields in columns 5-9: name, column, operands.
struct OrderCase {
  const char* name;
  std::vector<std::tuple<std::string, int, std::string>> fields;
  // The evaluation order lists 1-based field numbers. An empty order means OrderCalculatedFields
  // must throw with exactly the message text.
  std::vector<int> order;  // empty: a circle
  std::string message;
};

class CalcOrder : public CalcFields, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(CalcOrder, EvaluatesUsedFieldsFirstAndRefusesCircles) {
  // Each field takes the next index in turn.
  int n = 0;
  for (const auto& [name, column, operands] : GetParam().fields) {
    Read(CalcPair(ReportFamily::Cases, "  7", n++, column, name, operands, 10));
  }
  if (GetParam().order.empty()) {
    try {
      OrderCalculatedFields(state);
      FAIL() << "no circle found";
    } catch (const CircularCalcFieldError& e) {
      EXPECT_EQ(e.what(), GetParam().message);
    }
    return;
  }
  OrderCalculatedFields(state);
  EXPECT_EQ(state.Calc.EvaluationOrder, GetParam().order);
  // The calculated columns of the column table follow the same order.
  std::vector<int> columns;
  // Collects the negative entries in table order. They must equal the fields' columns taken in
  // evaluation order; for UsesALaterCalculatedColumn, order {2,1} gives columns 6 then 5.
  for (const CalcColumn& c : state.Calc.ColumnTable) {
    if (c.Column < 0) columns.push_back(-c.Column);
  }
  std::vector<int> expected;
  // The order holds 1-based numbers, hence f - 1.
  for (int f : GetParam().order) expected.push_back(state.Calc.Fields[static_cast<std::size_t>(f - 1)].Column);
  EXPECT_EQ(columns, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Dependencies, CalcOrder,
    ::testing::Values(
        OrderCase{"Independent", {{"A", 5, "01Y02Y"}, {"B", 6, "03Y"}}, {1, 2}, ""},
        OrderCase{"UsesALaterCalculatedColumn", {{"A", 5, "06Y01Y"}, {"B", 6, "02Y"}}, {2, 1}, ""},
        OrderCase{"Chain", {{"A", 5, "06Y"}, {"B", 6, "07Y"}, {"C", 7, "01Y"}}, {3, 2, 1}, ""},
        OrderCase{"TwoInACircle",
                  {{"Alpha", 5, "06Y"}, {"Beta", 6, "05Y"}},
                  {},
                  CircularReferenceText("Alpha", "Beta")},
        OrderCase{"ThreeInACircle",
                  {{"Alpha", 5, "06Y"}, {"Beta", 6, "07Y"}, {"Gamma", 7, "05Y"}},
                  {},
                  CircularReferenceText("Alpha", "Beta")},
        OrderCase{"OnItself", {{"Alpha", 5, "01Y"}, {"Self", 6, "06Y02Y"}}, {}, CircularReferenceText("Self", "Self")},
        OrderCase{"WaitingOnACircleIsNotTheFault",
                  {{"Reader", 5, "06Y"}, {"Beta", 6, "07Y"}, {"Gamma", 7, "06Y"}},
                  {},
                  CircularReferenceText("Beta", "Gamma")}),
    [](const auto& info) { return info.param.name; });

TEST(CircularReference, MessageText) {
  // The carriage returns and doubled spaces belong to the text and are compared exactly.
  EXPECT_EQ(CircularReferenceText("A", "B"),
            "\r\rCircular reference error:  The calculated field A depends on the  calculated field B to calculate "
            "its value,  but B itself depends on the value of A.\r\rYour report must be redesigned.");
}

}  // namespace
}  // namespace kestrun::setup
