// The detail-line format: Delphi-style text conversions, the column
// increments of each kind of column, the ruler and the paginating column.
#include "kestrun/output/line_format.h"

#include <gtest/gtest.h>

#include "tests/kestrun/output/report_fixture.h"

namespace kestrun::output::testing {
namespace {

// name gives the generated test its name; texts are used up by the conversions in order.
struct FormatCase {
  const char* name;
  const char* format;
  std::vector<std::string> texts;
  const char* expected;
};

class FormatTextsCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTextsCases, Formats) {
  EXPECT_EQ(FormatTexts(GetParam().format, GetParam().texts), GetParam().expected);
}

// A precision cuts the text and a width pads it, with '-' for left alignment, but a width alone
// never cuts. %0.0s uses up a text and prints nothing, and %% prints a single percent sign.
INSTANTIATE_TEST_SUITE_P(
    Conversions, FormatTextsCases,
    ::testing::Values(FormatCase{"CutAndPadLeftAligned", "%-5.5s|%-5.5s|", {"abcdefg", "ab"}, "abcde|ab   |"},
                      FormatCase{"RightAligned", "%5s", {"ab"}, "   ab"},
                      FormatCase{"WidthNeverCuts", "%3s", {"abcdef"}, "abcdef"},
                      FormatCase{"ConsumedWithoutOutput", "%0.0s%s", {"hidden", "shown"}, "shown"},
                      FormatCase{"PercentAndLiterals", "%% of %s!", {"all"}, "% of all!"},
                      FormatCase{"TrailingBlankOfTotalledColumns", "%-4.4s ", {"12345"}, "1234 "}),
    [](const auto& info) { return std::string(info.param.name); });

// Running out of texts, or any conversion other than s, throws std::runtime_error.
TEST(FormatTexts, AConversionWithoutATextOrOfAnotherKindRaises) {
  EXPECT_THROW(FormatTexts("%s%s", {"one"}), std::runtime_error);
  EXPECT_THROW(FormatTexts("%d", {"1"}), std::runtime_error);
}

// The detail lines take the format apart once per format: each line is the
// formatter's, and a changed format is taken apart again.
TEST(FormatRowLineInto, EqualsTheFormatterOverTheLineCells) {
  // FormatRowLineInto must give exactly what FormatTexts gives over row 1's cells, or throw where
  // FormatTexts throws. The output string starts with stale text, so appending instead of
  // replacing would fail.
  ReportFixture r;
  r.start();
  RowTable& row = r.ctx->RowBuffer;
  row.at(1, 1) = "abcdefg";
  row.at(2, 1) = "ab";
  row.at(26, 1) = "last";
  std::string all;
  // One conversion per column uses every cell of the row. all + "%s" then asks for one text more
  // than the row holds, and "%d" is of the wrong kind, so both must throw.
  for (int column = 1; column <= setup::kColumnCount; ++column) all += "%-3.3s|";
  const std::vector<std::string> formats = {"%-5.5s|%5s|", "%% %0.0s%s!", all, "x%-5.5s", all + "%s", "%d",
                                            "%0.0s%-4.4s|%.0s%3s|%5.0s|%-2.9s|%2s%-s",
                                            // Every text in a place of its own width (cut, right-aligned).
                                            "[%5.3s]%%%-4.4s %2.2s|%0.0s%-1.1s"};
  for (const std::string& format : formats) {
    const std::vector<std::string> cells = LineCells(row, 1);
    std::string expected, error;
    try {
      expected = FormatTexts(format, cells);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    std::string reused = "the line before";
    if (error.empty()) {
      FormatRowLineInto(reused, format, row, 1);
      EXPECT_EQ(reused, expected) << format;
    } else {
      EXPECT_THROW(FormatRowLineInto(reused, format, row, 1), std::runtime_error) << format;
    }
  }
}

// A plain column gets its width + 1, left-aligned and cut (7 gives %-8.8s). A totalled column gets
// width + 1 and a trailing blank (15 gives 16 + 1 = 17). The empty column 3 gets %0.0s, so it uses
// up its cell without printing.
TEST(BuildLineFormat, EachKindOfColumnTakesItsIncrement) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));              // plain: Wd + 1
  r.field(Amount("F12", "Fees", 2, 15));             // totalled: Wd + 2
  r.field(Text("A03", "Name", 4, 10));               // column 3 stays empty
  r.start();
  BuildLineFormat(*r.ctx);
  const LineLayout& l = r.ctx->Layout;
  // rfind with position 0 matches only at the start, so this checks a prefix.
  EXPECT_EQ(l.LineFormat.rfind("%-8.8s%-16.16s %0.0s%-11.11s%0.0s", 0), 0u);
  EXPECT_EQ(l.LineWidth, 8 + 17 + 11);
  // The empty column still takes a number; the ruler matches each column's room.
  EXPECT_EQ(l.ColumnRuler, "    1   " + std::string("         2       ") + "      4    ");
  // The formatted line is 8 + 17 + 11 = 36 long, the same as LineWidth.
  EXPECT_EQ(FormatTexts(l.LineFormat, LineCells(r.ctx->RowBuffer, 1)).size(), 36u);
}

// A hidden operand is given %0.0s. It adds nothing to LineWidth and has no ruler piece, but the
// other columns keep their own numbers.
TEST(BuildLineFormat, AHiddenOperandConsumesItsCellWithoutWidthAndTheRulerSkipsIt) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  r.field(Amount("F12", "Fees", 2, 15));
  r.field(Amount("F14", "Costs", 3, 15));
  r.run.Calc.HiddenOperand.at(1) = true;  // column 2 only feeds a calculated field
  r.start();
  BuildLineFormat(*r.ctx);
  const LineLayout& l = r.ctx->Layout;
  EXPECT_EQ(l.LineFormat.rfind("%-8.8s%0.0s%-16.16s %0.0s", 0), 0u);
  EXPECT_EQ(l.LineWidth, 8 + 17);
  EXPECT_EQ(l.ColumnRuler, "    1   " + std::string("         2       "));
}

// Here LineWidth adds each column's width plus one: 16 + 1 for the fees, 13 + 1 for the
// financial-range column and 78 + 1 for the notes column, making 110. The notes column also gets
// its heading in row 18 of the heading grid.
TEST(BuildLineFormat, FinancialRangeAndNotesColumnsTakeTheirOwnWidths) {
  ReportFixture r;
  const int fees = r.field(Amount("F12", "Fees", 1, 15));
  auto& s = r.run.Setup;
  s.FinancialRangeSlots.at(1) = {1, fees, 1};
  s.HasFinancialRanges = true;
  s.NotesColumn = 3;
  s.MaxColumn = 3;
  r.start();
  BuildLineFormat(*r.ctx);
  const LineLayout& l = r.ctx->Layout;
  EXPECT_EQ(l.LineFormat.rfind("%-16.16s %-14.14s %-78.78s%0.0s", 0), 0u);
  EXPECT_EQ(r.ctx->ColumnWidth(2), 13);
  EXPECT_EQ(r.ctx->ColumnWidth(3), 78);
  EXPECT_EQ(l.LineWidth, 17 + 14 + 79);
  EXPECT_EQ(r.ctx->HeadingGrid.at(3, 18), "Delinquent Account Notes");
}

// The case description column takes its width from ColumnWidths (40 gives 41) and adds it to
// LineWidth.
TEST(BuildLineFormat, TheCaseNotesColumnCountsInTheLineWidth) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  r.run.Setup.CaseDescriptionColumn = 2;
  r.run.Setup.ColumnWidths.at(1) = 40;
  r.run.Setup.MaxColumn = 2;
  r.start();
  BuildLineFormat(*r.ctx);
  EXPECT_EQ(r.ctx->Layout.LineWidth, 8 + 41);
  EXPECT_EQ(r.ctx->HeadingGrid.at(2, 18), "Case Notes");
}

// A 'P' sort on column 2 places the paginating column after column 1's 10 + 1 characters. It takes
// the column's width of 7 and an underline of 7 tildes.
TEST(BuildLineFormat, ThePaginatingColumnIsPlacedInTheLine) {
  ReportFixture r;
  r.field(Text("A03", "Name", 1, 10));
  const int client = r.field(Text("A01", "Client", 2, 7));
  r.sortOn(client, 'P');
  r.start();
  BuildLineFormat(*r.ctx);
  EXPECT_EQ(r.ctx->Layout.PaginateColumnStart, 12);  // after the 11 characters of column 1
  EXPECT_EQ(r.ctx->Layout.PaginateColumnWidth, 7);
  EXPECT_EQ(r.ctx->Layout.PaginateUnderline, "~~~~~~~");
}

}  // namespace
}  // namespace kestrun::output::testing
