// Pages: the page header, the report heading texts, the room a record or a
// block of totals needs, and new pages.
#include "kestrun/output/page_layout.h"

#include <gtest/gtest.h>

#include "kestrun/output/line_format.h"
#include "kestrun/output/report_start.h"
#include "kestrun/output/text_sink.h"
#include "tests/kestrun/output/report_fixture.h"

namespace kestrun::output::testing {
namespace {

// A context writing into its report file, without the report heading.
struct Pages : ReportFixture {
  explicit Pages(ReportFamily family = ReportFamily::Cases) : ReportFixture(family) {}
  // Adds one text column, starts the report, builds the line format and only then applies the
  // chosen width, so the width given here is the one in use. It then points the sink at the run's
  // output file. A width of 0 keeps the built width.
  void open(int lineWidth = 0) {
    field(Text("A01", "Client", 1, 7));
    start();
    BuildLineFormat(*ctx);
    if (lineWidth > 0) ctx->Layout.LineWidth = lineWidth;
    ctx->Sink = std::make_unique<TextSink>(run.Line.OutputFileName, nullptr, true);
  }
  // Closes the report file before reading it back, so every written line is in the returned list.
  std::vector<std::string> close() {
    CloseReportFile(*ctx);
    return lines();
  }
};

TEST(PageHeader, TitleCaptionDateAndPageNumber) {
  Pages p;
  p.open(100);
  PrintPageHeader(*p.ctx, p.cursor);
  // The first header printed page 1 from a page number of 0, so each header counts the page up
  // before printing: 1233 prints as Pg 1234.
  p.ctx->Page.PageNumber = 1233;
  PrintPageHeader(*p.ctx, p.cursor);
  const auto lines = p.close();
  // W = 102: pad = (102 - 11 - 26 - 19) / 2 = 23.
  const std::string pad(23, ' ');
  EXPECT_EQ(lines.at(0), "Fee Summary" + pad + "QUILLCASTOR VEXO for Cases" + pad + "01/15/24  Pg 1");
  EXPECT_EQ(lines.at(1).substr(lines.at(1).size() - 9), "  Pg 1234");
  // Each of the two headers took one line here.
  EXPECT_EQ(p.cursor.Y(), 2);
}

TEST(PageHeader, TheProgressLineSaysWhichPagePrints) {
  Pages p;
  std::vector<std::string> progress;
  // The hook is set before open so it catches the first page's progress text.
  p.ctx->Hooks.SetProgress = [&](const std::string& text) { progress.push_back(text); };
  p.open(100);
  PrintPageHeader(*p.ctx, p.cursor);
  p.ctx->Page.PageNumber = 11;
  PrintPageHeader(*p.ctx, p.cursor);
  p.close();
  EXPECT_EQ(progress, (std::vector<std::string>{"Printing page 1", "Printing page 12"}));
}

TEST(PageHeader, APageNumberAtTheTopOfItsRangeIsRefusedNotWrapped) {
  // An excluded-values pass may be handed any start page on its run line.
  Pages p;
  p.run.Line.ExcludedValuesPass = true;
  p.open(10);
  // This is one below the largest int. The header takes it to the top of the range, and a further
  // header throws instead of wrapping, leaving the number where it was.
  p.ctx->Page.PageNumber = 2147483646;
  PrintPageHeader(*p.ctx, p.cursor);
  EXPECT_EQ(p.ctx->Page.PageNumber, 2147483647);
  EXPECT_THROW(PrintPageHeader(*p.ctx, p.cursor), std::runtime_error);
  EXPECT_EQ(p.ctx->Page.PageNumber, 2147483647);
  const auto lines = p.close();
  EXPECT_NE(lines.at(0).find("  Pg 2147483647"), std::string::npos);
}

TEST(PageHeader, AtLeastThreeBlanksStandAroundTheCaption) {
  Pages p;
  // A width of 10 is narrower than the three texts together, so the padding falls to its minimum
  // of three blanks.
  p.open(10);
  PrintPageHeader(*p.ctx, p.cursor);
  EXPECT_EQ(p.close().at(0), "Fee Summary   QUILLCASTOR VEXO for Cases   01/15/24  Pg 1");
}

TEST(PageHeader, TransactionReportsShowTheirSubtitleAndTheExcludedValuesPass) {
  Pages p(ReportFamily::Transactions);
  p.run.Control.SubtitleText = "-Fees-";
  p.run.Line.ExcludedValuesPass = true;
  p.ctx->WindowCaption = "QUILLCASTOR VEXO for Transactions";
  p.open(10);
  PrintPageHeader(*p.ctx, p.cursor);
  const auto lines = p.close();
  // These are the header line, the subtitle, an empty line and the excluded-values line.
  ASSERT_EQ(lines.size(), 4u);
  // Indent = 3 + 11 + (33 - 6) / 2 = 27.
  EXPECT_EQ(lines[1], std::string(27, ' ') + "-Fees-");
  EXPECT_EQ(lines[2], "");
  // This gives 23 blanks, so the 15 letters end 11 columns past the subtitle's indent.
  EXPECT_EQ(lines[3], std::string(27 + 11 - 15, ' ') + "EXCLUDED VALUES");
}

TEST(PageHeader, OtherFamiliesCentreExcludedValues) {
  Pages p;
  p.run.Line.ExcludedValuesPass = true;
  p.open(60);
  PrintPageHeader(*p.ctx, p.cursor);
  const auto lines = p.close();
  ASSERT_EQ(lines.size(), 3u);
  // A width of 60 gives W = 62, as 100 gave 102 above, so the line starts 31 - 5 = 26 blanks in.
  EXPECT_EQ(lines[2], std::string(62 / 2 - 5, ' ') + "EXCLUDED VALUES");
}

TEST(HeaderComment, TheAnnotationFollowsTheMarkerWithItsLineBreaks) {
  // The text after the marker becomes the annotation, with each backtick turned into a CR LF line
  // break.
  std::string comment = "Q3 review!@#first line`second line";
  std::string annotation = "old";
  SplitHeaderComment(comment, annotation);
  EXPECT_EQ(comment, "Q3 review");
  EXPECT_EQ(annotation, "first line\r\nsecond line");
  // Without the marker the comment stays whole and the annotation is emptied.
  std::string plain = "No marker";
  SplitHeaderComment(plain, annotation);
  EXPECT_EQ(plain, "No marker");
  EXPECT_EQ(annotation, "");
}

// The name names each instance; the lines are the whole file read back, ending in the empty line
// after the text.
struct WrapCase {
  const char* name;
  const char* text;
  int width;
  std::vector<std::string> lines;
};

class Wrapped : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrapped, PrintsParagraphsAtTheLineWidth) {
  Pages p;
  p.open(GetParam().width);
  PrintWrapped(*p.ctx, GetParam().text, p.cursor);
  EXPECT_EQ(p.close(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Wrapped,
    ::testing::Values(
        WrapCase{"Lines", "first line\r\nsecond line", 40, {"first line ", "second line", ""}},
        WrapCase{"RemarkCutOut", "keep // hidden // shown", 40, {"keep  shown", ""}},
        WrapCase{"WordsWrapAtTheWidth", "alpha beta gamma delta", 12, {"alpha beta", "gamma delta", ""}},
        WrapCase{"ALongWordStandsWhole", "abcdefghijklmnop qr", 8, {"abcdefgh", "ijklmnop", "qr", ""}},
        WrapCase{"AnEmptyParagraphLine", "one\r\n\r\ntwo", 40, {"one ", " ", "two", ""}},
        // Text after empty lines is never lost: a line break at the start of
        // what remains is an empty line, not the end of the text.
        WrapCase{"ALeadingLineBreak", "\r\nfirst", 40, {" ", "first", ""}},
        WrapCase{"ThreeEmptyLines", "one\r\n\r\n\r\n\r\ntwo", 40, {"one ", " ", " ", "two", ""}},
        WrapCase{"TrailingLineBreaksEndTheText", "one\r\n\r\n\r\n\r\n  ", 40, {"one ", " ", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckGroupFits, ARecordFitsAboveTheReserveOfItsBreaks) {
  struct Case {
    int subtotalLevels;
    bool paginate;
    // Each subtotal level takes two lines from 61, and pagination takes two as well.
    double lastFit;  // the largest Y at which a one-line record still fits a 66-line page
  };
  for (const Case& c : {Case{0, false, 61}, Case{1, false, 59}, Case{2, false, 57}, Case{0, true, 59}}) {
    Pages p;
    p.run.Setup.SubtotalLevelCount = c.subtotalLevels;
    p.open();
    // This count is set so the test can see it kept when the record fits and reset to 0 on a new
    // page.
    p.cursor.SetRowsSinceSeparator(3);
    p.cursor.MoveTo(c.lastFit);
    CheckGroupFits(*p.ctx, p.cursor, c.paginate, 5);
    EXPECT_EQ(p.ctx->Page.PageNumber, 0) << c.subtotalLevels << c.paginate;
    EXPECT_EQ(p.cursor.RowsSinceSeparator(), 3);
    p.cursor.MoveTo(c.lastFit + 1);
    CheckGroupFits(*p.ctx, p.cursor, c.paginate, 5);
    EXPECT_EQ(p.ctx->Page.PageNumber, 1) << c.subtotalLevels << c.paginate;
    EXPECT_EQ(p.cursor.RowsSinceSeparator(), 0);
    const auto lines = p.close();
    // The page was padded to its full length before the new page's header.
    EXPECT_EQ(lines.at(static_cast<std::size_t>(66 - c.lastFit - 1)).rfind("Fee Summary", 0), 0u);
  }
}

TEST(EnsureRoom, ABlockOfThreeLinesNeedsFourLinesBelowIt) {
  Pages p;
  p.open();
  // On the 66-line page Y 59 still has room for the three lines, while Y 60 starts page 1.
  p.cursor.MoveTo(59);
  EnsureRoom(*p.ctx, p.cursor, 3);
  EXPECT_EQ(p.ctx->Page.PageNumber, 0);
  p.cursor.MoveTo(60);
  EnsureRoom(*p.ctx, p.cursor, 3);
  EXPECT_EQ(p.ctx->Page.PageNumber, 1);
}

TEST(NewPage, ALabelsRunStartsAPageWithAnEmptyAndABlankLine) {
  Pages p;
  p.run.Comm.MailLabels = true;
  p.open();
  p.cursor.MoveTo(30);
  NewPage(*p.ctx, p.cursor);
  // A labels run prints no page header: the new page holds just the two empty lines and Y is 2.
  EXPECT_EQ(p.cursor.Y(), 2);
  EXPECT_EQ(p.close(), (std::vector<std::string>{"", ""}));
}

TEST(ColumnHeadings, TheRulerNumbersAreBracketedOnceAndBlankLinesLeftOut) {
  Pages p;
  p.field(Text("A03", "Name", 2, 10));
  p.open();
  BuildLineFormat(*p.ctx);
  PrintColumnHeadings(*p.ctx, p.cursor);
  PrintColumnHeadings(*p.ctx, p.cursor);
  const auto lines = p.close();
  // Each call writes four lines: the ruler, a blank line, the captions and another blank line.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "   (1)       (2)   ");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Client  Name       ");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], lines[0]);
}

// Each page prints the heading lines again; a caption or a line format that
// changed between two pages shows on the next one.
TEST(ColumnHeadings, APageAfterAChangeShowsTheNewHeadings) {
  Pages p;
  p.field(Text("A03", "Name", 2, 10));
  p.open();
  PrintColumnHeadings(*p.ctx, p.cursor);
  PrintColumnHeadings(*p.ctx, p.cursor);
  p.ctx->HeadingGrid.at(2, 1) = "Other name";  // a caption on the grid's first line
  PrintColumnHeadings(*p.ctx, p.cursor);
  p.ctx->Layout.LineFormat.clear();  // a format without columns: no heading line
  PrintColumnHeadings(*p.ctx, p.cursor);
  const auto lines = p.close();
  // The four calls give 4 + 4 + 5 + 3 lines: the changed grid adds a caption line, and the format
  // without columns drops the caption line.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[2], "Client  Name       ");
  EXPECT_EQ(lines[6], "Client  Name       ");
  // The new caption prints on its own line above the unchanged captions.
  EXPECT_EQ(lines[10], "        Other name ");
  EXPECT_EQ(lines[11], "Client  Name       ");
  EXPECT_EQ(lines[13], lines[0]);  // the ruler, then the blank lines alone
  EXPECT_EQ(lines[14], "");
  EXPECT_EQ(lines[15], "");
}

}  // namespace
}  // namespace kestrun::output::testing
