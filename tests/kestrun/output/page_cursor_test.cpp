// The page cursor as the print engine moves it: a record that does not fit
// starts a new page, one-line records get a blank line after every fifth row,
// and the end of the report is its own call with its own stage.
#include "kestrun/output/page_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrun/output/print_record.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/output/report_fixture.h"

namespace kestrun::output::testing {
namespace {

// A one-line client list on 66-line text pages.
struct ClientList : ReportFixture {
  ClientList() {
    field(Text("A01", "Client", 1, 7));
    field(Amount("F12", "Fees", 2, 15));
    start();
  }
};

// ---- Pages -------------------------------------------------------------------------------------

struct PageCase {
  const char* name;
  double y;        // where the cursor stands before the second record
  int page;        // the page the second record is printed on
  double yAfter;   // where the cursor stands after it
  int rowsAfter;   // the rows since the last separator after it
};

class RecordOnPage : public ::testing::TestWithParam<PageCase> {};

// A one-line record fits while Y + 1 stays within the page less four lines
// of reserve (no subtotals); the next record starts a new page, whose header
// and column headings put the cursor on line 9, its row count started anew.
TEST_P(RecordOnPage, StaysOrStartsANewPage) {
  const PageCase& c = GetParam();
  ClientList r;
  r.row({{1, "ADAMS"}, {2, "100"}});
  r.cursor.SetRowsSinceSeparator(3);
  r.cursor.MoveTo(c.y);
  r.row({{1, "BAKER"}, {2, "200"}});
  EXPECT_EQ(r.ctx->Page.PageNumber, c.page);
  EXPECT_EQ(r.cursor.Y(), c.yAfter);
  EXPECT_EQ(r.cursor.RowsSinceSeparator(), c.rowsAfter);
  EXPECT_EQ(r.cursor.CurrentStage(), PageCursor::Stage::Records);
  r.finish();
  const std::vector<std::string> lines = r.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "2 records printed.");
}

INSTANTIATE_TEST_SUITE_P(PageCursor, RecordOnPage,
                         ::testing::Values(PageCase{"TheLastLineThatFits", 61, 1, 62, 4},
                                           PageCase{"OneLineTooFar", 62, 2, 9, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Rows since the last separator -------------------------------------------------------------

// One-line records: an empty line after every five rows, put out before the
// next row, which starts the count again.
TEST(PageCursor, OneLineRecordsGetABlankLineAfterEveryFifthRow) {
  ClientList r;
  const std::vector<std::string> names = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FOX", "GRANT"};
  std::vector<int> counts;
  for (const std::string& name : names) {
    r.row({{1, name}, {2, "100"}});
    counts.push_back(r.cursor.RowsSinceSeparator());
  }
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3, 4, 0, 1}));
  r.finish();
  const std::vector<std::string> lines = r.lines();
  std::size_t first = 0;
  while (first < lines.size() && lines[first].rfind("ADAMS", 0) != 0) ++first;
  std::vector<std::string> rows;
  for (std::size_t n = first; n < lines.size() && n < first + 8; ++n) {
    rows.push_back(lines[n].substr(0, lines[n].find(' ')));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "", "FOX", "GRANT"}));
}

// ---- The end of the report ---------------------------------------------------------------------

struct EndCase {
  const char* name;
  int records;         // records printed before the end
  bool delimited;      // a delimited export
  bool runEnding;      // the application is ending
  PageCursor::Stage stage;
  bool totalLine;      // the report text ends with the total line
  bool noDataMessage;  // "This report did not produce any data. ..."
};

class ReportEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ReportEnd, PrintsTheTotalsOnlyWhenTheyAreDue) {
  const EndCase& c = GetParam();
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  ClientList r;
  r.run.Line.DelimitedExport = c.delimited;
  if (c.delimited) {
    r.ctx->Hooks.ExportRecord = [](PrintContext&, PageCursor&, int, bool, AddressState&) {
      return ExportOutcome{false, false, true};
    };
  }
  for (int n = 0; n < c.records; ++n) r.row({{1, "ADAMS"}, {2, "100"}});
  if (!r.ctx->HeadingPrinted) PrintReportHeading(*r.ctx, r.cursor);
  if (c.runEnding) r.ctx->Hooks.Terminating = [] { return true; };
  const double y = r.cursor.Y();
  EXPECT_EQ(r.cursor.CurrentStage(), PageCursor::Stage::Records);
  PrintReportEnd(*r.ctx, r.cursor, c.records, false);
  EXPECT_EQ(r.cursor.CurrentStage(), c.stage);
  EXPECT_EQ(r.cursor.Ending(), c.stage == PageCursor::Stage::Ending);
  if (!c.totalLine) {
    EXPECT_EQ(r.cursor.Y(), y);  // nothing was printed
  }
  CloseReportFile(*r.ctx);
  const std::vector<std::string> lines = r.lines();
  const bool totals = !lines.empty() && lines.back().find("=") != std::string::npos;
  EXPECT_EQ(totals, c.totalLine);
  EXPECT_EQ(!ui.shown().empty() && ui.shown()[0].text.rfind("This report did not produce any data.", 0) == 0,
            c.noDataMessage);
}

INSTANTIATE_TEST_SUITE_P(
    PageCursor, ReportEnd,
    ::testing::Values(EndCase{"AfterRecords", 2, false, false, PageCursor::Stage::Ended, true, false},
                      EndCase{"WithoutARecord", 0, false, false, PageCursor::Stage::Ending, false, true},
                      EndCase{"OfADelimitedExport", 2, true, false, PageCursor::Stage::Ended, false, false},
                      EndCase{"OnceTheRunIsEnding", 2, false, true, PageCursor::Stage::Ending, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrun::output::testing
