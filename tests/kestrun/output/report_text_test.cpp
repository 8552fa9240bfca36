// Whole reports through the print engine into a report text file: page
// header, report heading, column headings, records, page breaks that keep a
// record whole, subtotals at each break level, totals, masks and negative
// amounts, per-cent columns, pagination on a break field, dates in each
// display order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "kestrun/output/group_totals.h"
#include "kestrun/output/window_preview.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/output/report_fixture.h"

namespace kestrun::output::testing {
namespace {

using setup::kValueAmount;

std::string cents(long long value) { return std::to_string(value); }

// A client report: code, name and fees; `letter` breaks on the code.
struct ClientReport : ReportFixture {
  explicit ClientReport(char letter = 'S') {
    client = field(Text("A01", "Client code", 1, 7));
    field(Text("A03", "Last name", 2, 15));
    fees = field(Amount("F12", "Fees", 3, 15));
    if (letter != '-') sortOn(client, letter);
  }
  int client = 0;
  int fees = 0;
};

TEST(ReportText, SubtotalsAndTotals) {
  ClientReport r;
  r.start();
  r.row({{1, "ADAMS"}, {2, "Adams"}, {3, "123456"}});
  r.row({{1, "ADAMS"}, {2, "Adams"}, {3, "-5000"}});
  r.row({{1, "BAKER"}, {2, "Baker"}, {3, "100"}});
  r.finish();
  EXPECT_EQ(r.text(),
            "Fee Summary   QUILLCASTOR VEXO for Cases   01/15/24  Pg 1\n"
            "Year end\n"
            "\n"
            "   Sorts:  Client code   (Subtotal)\n"
            "\n"
            "\n"
            "   (1)         (2)              (3)      \n"
            "\n"
            "                            01/01/24 -   \n"
            "                              12/31/24   \n"
            "Cl code Last name                 Fees   \n"
            "\n"
            "ADAMS   Adams                  1,234.56  \n"
            "ADAMS   Adams                     50.00- \n"
            "                             ----------  \n"
            "                               1,184.56  \n"
            "                             ----------  \n"
            "\n"
            "BAKER   Baker                      1.00  \n"
            "                                 ------  \n"
            "                                   1.00  \n"
            "                             ----------  \n"
            "                               1,185.56  \n"
            "                             ==========  \n"
            "3 records printed.\n");
}

TEST(ReportText, TwoBreakLevelsPrintTheLevelsThatChanged) {
  ReportFixture r;
  const int office = r.field(Text("A19", "Office", 1, 4));
  const int client = r.field(Text("A01", "Client", 2, 7));
  r.field(Amount("F12", "Fees", 3, 15));
  r.sortOn(office, 'S');
  r.sortOn(client, 'S');
  r.start();
  r.row({{1, "NY"}, {2, "ADAMS"}, {3, "1000"}});
  r.row({{1, "NY"}, {2, "BAKER"}, {3, "2000"}});  // level 2 only
  r.row({{1, "SF"}, {2, "CLARK"}, {3, "4000"}});  // levels 2 and 1
  r.finish(false);
  const auto lines = r.lines();
  auto at = [&](const std::string& text) {
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }) -
           lines.begin();
  };
  const auto baker = at("BAKER");
  const auto clark = at("CLARK");
  // Between ADAMS and BAKER: the client subtotal alone, between underlines.
  ASSERT_LT(baker, static_cast<long>(lines.size()));
  EXPECT_NE(lines.at(static_cast<std::size_t>(baker - 3)).find("10.00"), std::string::npos);
  // Between BAKER and CLARK: client subtotal 20.00, then office subtotal 30.00.
  std::vector<std::string> block(lines.begin() + baker + 1, lines.begin() + clark);
  ASSERT_EQ(block.size(), 6u);
  EXPECT_NE(block[1].find("20.00"), std::string::npos);
  EXPECT_NE(block[3].find("30.00"), std::string::npos);
  EXPECT_EQ(block[5], "");
  // The end: client and office subtotals of SF (40.00 each) and the total 70.00.
  EXPECT_NE(lines.at(lines.size() - 2).find("70.00"), std::string::npos);
  EXPECT_EQ(std::count_if(lines.begin() + clark + 1, lines.end(),
                          [](const std::string& l) { return l.find("40.00") != std::string::npos; }),
            2);
}

TEST(ReportText, PagesOfSixtySixLinesBreakBeforeARecordThatDoesNotFit) {
  ClientReport r('-');
  r.start();
  for (int n = 1; n <= 70; ++n) r.row({{1, "C" + std::to_string(n)}, {2, "Name"}, {3, cents(n * 100)}});
  r.finish();
  const auto lines = r.lines();
  // Page 1 is padded to exactly 66 lines; page 2 starts with its header.
  ASSERT_GT(lines.size(), 66u);
  EXPECT_EQ(lines.at(66).rfind("Fee Summary", 0), 0u);
  EXPECT_NE(lines.at(66).find("Pg 2"), std::string::npos);
  // The last record of page 1 stands on line 62 or above; the rest is padding.
  int lastRecord = 0;
  for (int i = 0; i < 66; ++i) {
    if (lines.at(static_cast<std::size_t>(i)).rfind("C", 0) == 0) lastRecord = i + 1;
  }
  EXPECT_LE(lastRecord, 62);
  EXPECT_EQ(lastRecord, 62);
  for (int i = lastRecord; i < 66; ++i) EXPECT_EQ(lines.at(static_cast<std::size_t>(i)), "") << i;
  // The ruler and the headings are repeated on page 2.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("(1)") != std::string::npos; }),
            2);
}

TEST(ReportText, ARecordOfSeveralLinesIsNeverSplitOverAPageEnd) {
  // Five lines a record: name, street, city, state and phone in column 2.
  const std::vector<std::pair<std::string, std::string>> parts = {
      {"A03", "Name"}, {"A05", "Street"}, {"A07", "City"}, {"A08", "State"}, {"A09", "Phone"}};
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  for (std::size_t n = 0; n < parts.size(); ++n) {
    r.field(Text(parts[n].first, parts[n].second, 2, 12, static_cast<int>(n) + 1));
  }
  r.field(Amount("F12", "Fees", 3, 15));
  r.start();
  for (int n = 1; n <= 16; ++n) {
    const std::string id = std::to_string(n);
    r.ctx->RowBuffer.clearCells(r.ctx->RowBuffer.lineCount() - 1);
    r.ctx->RowBuffer.at(1, 1) = "C" + id;
    for (std::size_t p = 0; p < parts.size(); ++p) r.ctx->RowBuffer.at(2, static_cast<int>(p) + 1) = parts[p].second + id;
    r.ctx->RowBuffer.at(3, 1) = "100";
    if (!r.ctx->HeadingPrinted) PrintReportHeading(*r.ctx, r.cursor);
    PrintRecord(*r.ctx, r.cursor, false);
  }
  r.finish();
  const auto lines = r.lines();
  ASSERT_GT(lines.size(), 66u);
  EXPECT_NE(lines.at(66).find("Pg 2"), std::string::npos);
  // Each record's lines follow each other on one page, above its last four lines.
  int records = 0;
  for (std::size_t i = 0; i + parts.size() <= lines.size(); ++i) {
    if (lines[i].size() < 2 || lines[i][0] != 'C' || !std::isdigit(static_cast<unsigned char>(lines[i][1]))) continue;
    const std::string id = lines[i].substr(1, lines[i].find(' ') - 1);
    for (std::size_t p = 0; p < parts.size(); ++p) {
      EXPECT_EQ(lines[i + p].find(parts[p].second + id), 8u) << "record " << id << " line " << p + 1;
    }
    EXPECT_LT((i + parts.size() - 1) % 66, 62u) << "record " << id << " reaches into the page's last lines";
    ++records;
  }
  EXPECT_EQ(records, 16);
  // Page 1 ends with the eighth record on line 60: the ninth, with its
  // separator, would need lines 61-66. The rest of the page is padding.
  EXPECT_EQ(lines.at(59).rfind("        Phone8", 0), 0u);
  for (std::size_t i = 60; i < 66; ++i) EXPECT_EQ(lines.at(i), "") << i;
}

TEST(ReportText, AfterSubtotalLinesTheFirstBlankLineComesBeforeTheSeventhRecordOfTheGroup) {
  ClientReport r;
  r.start();
  for (int n = 1; n <= 3; ++n) r.row({{1, "ADAMS"}, {2, "Adams"}, {3, "100"}});
  for (int n = 1; n <= 12; ++n) r.row({{1, "BAKER"}, {2, "Baker" + std::to_string(n)}, {3, "100"}});
  r.finish(false);
  const auto lines = r.lines();
  const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("BAKER", 0) == 0; });
  ASSERT_NE(first, lines.end());
  // The owed underline and an empty line close ADAMS's subtotal block.
  EXPECT_EQ(*(first - 1), "");
  EXPECT_EQ((first - 2)->find_first_not_of(" -"), std::string::npos);
  const std::vector<std::string> body(first, first + 14);
  for (int n = 0; n < 6; ++n) EXPECT_EQ(body.at(static_cast<std::size_t>(n)).rfind("BAKER   Baker" + std::to_string(n + 1) + " ", 0), 0u) << n;
  EXPECT_EQ(body.at(6), "");
  EXPECT_EQ(body.at(7).rfind("BAKER   Baker7 ", 0), 0u);
  EXPECT_EQ(body.at(12), "");
}

TEST(ReportText, OneLineRecordsGetABlankLineBeforeTheSixthRecordOfAPageThenEveryFifth) {
  ClientReport r('-');
  r.start();
  for (int n = 1; n <= 12; ++n) r.row({{1, "C" + std::to_string(n)}, {2, "Name"}, {3, "100"}});
  r.finish();
  const auto lines = r.lines();
  const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("C1 ", 0) == 0; });
  ASSERT_NE(first, lines.end());
  const std::vector<std::string> body(first, first + 14);
  // C1..C5, blank, C6..C10, blank, C11, C12
  EXPECT_EQ(body.at(5), "");
  EXPECT_EQ(body.at(6).rfind("C6 ", 0), 0u);
  EXPECT_EQ(body.at(11), "");
  EXPECT_EQ(body.at(12).rfind("C11", 0), 0u);
}

TEST(ReportText, NegativeAmountsInEachMaskKeepTheirSign) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  r.field(Amount("F10", "Hours", 2, 13, kMask13));
  r.field(Amount("F12", "Fees", 3, 15, kMask15));
  r.start();
  r.row({{1, "ADAMS"}, {2, "-123450"}, {3, "-98765432"}});
  r.row({{1, "BAKER"}, {2, "50"}, {3, "0"}});
  r.finish();
  const auto lines = r.lines();
  const auto adams = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ADAMS", 0) == 0; });
  ASSERT_NE(adams, lines.end());
  EXPECT_EQ(*adams, "ADAMS        1,234.50-      987,654.32- ");
  EXPECT_EQ(*(adams + 1), "BAKER            0.50             0.00  ");
  // The totals, each with its trailing minus, and their double underline.
  EXPECT_EQ(*(adams + 2), "           ----------     ------------  ");
  EXPECT_EQ(*(adams + 3), "             1,234.00-      987,654.32- ");
  EXPECT_EQ(*(adams + 4), "           ==========     ============  ");
}

TEST(ReportText, ExcludeZeroDropsACasesRecordWithoutAmounts) {
  for (bool excludeZero : {false, true}) {
    ClientReport r('-');
    r.run.Comm.ExcludeZero = excludeZero;
    r.start();
    r.row({{1, "ADAMS"}, {2, "Adams"}, {3, "0"}});
    r.row({{1, "BAKER"}, {2, "Baker"}, {3, "100"}});
    r.finish();
    const std::string text = r.text();
    EXPECT_EQ(text.find("ADAMS") != std::string::npos, !excludeZero);
    EXPECT_NE(text.find(excludeZero ? "1 records printed." : "2 records printed."), std::string::npos);
  }
}

TEST(ReportText, AnEmptyReportShowsTheNoDataMessageAndPrintsNothing) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  ClientReport r;
  r.start();
  PrintReportEnd(*r.ctx, r.cursor, 0, false);
  EXPECT_TRUE(r.cursor.Ending());  // no totals were printed
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Information);
  EXPECT_EQ(ui.shown()[0].text, "This report did not produce any data.\r\rYour ranges are too restrictive.");
  EXPECT_FALSE(r.ctx->HeadingPrinted);
}

TEST(ReportText, PaginationShowsTheGroupValueOnceAndCountsTheGroup) {
  ClientReport r('P');
  r.start();
  r.row({{1, "ADAMS"}, {2, "Adams"}, {3, "100"}});
  r.row({{1, "ADAMS"}, {2, "Adams"}, {3, "200"}});
  r.row({{1, "BAKER"}, {2, "Baker"}, {3, "300"}});
  r.finish();
  const auto lines = r.lines();
  // ADAMS on its first record only; the second shows blanks in its place.
  const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ADAMS", 0) == 0; });
  ASSERT_NE(first, lines.end());
  EXPECT_EQ((first + 1)->rfind("        Adams", 0), 0u);
  // The group's count stands 7 lines above the page end; BAKER starts page 2.
  EXPECT_EQ(lines.at(59), "Total records this group:  2");
  EXPECT_NE(lines.at(66).find("Pg 2"), std::string::npos);
  const auto baker = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("BAKER", 0) == 0; });
  EXPECT_GT(baker - lines.begin(), 66);
  // The last group's count comes with the totals.
  EXPECT_NE(std::find(baker, lines.end(), "Total records this group:  1"), lines.end());
}

TEST(ReportText, PerCentColumnsRelateEachRecordToItsBase) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  const int fees = r.field(Amount("F12", "Fees", 2, 15));
  // Slot 3 shows fees as a per cent of all fees; its range keeps 10 % to 100 %.
  auto& s = r.run.Setup;
  s.FinancialRangeSlots.at(2) = {2, fees, 1};
  s.HasFinancialRanges = true;
  s.TotalledColumns.at(2) = true;
  s.MaxColumn = 3;
  s.RunFields.at(static_cast<std::size_t>(fees)).HasFinancialRange = true;
  s.RunFields.at(static_cast<std::size_t>(fees)).RangeKind = 'I';
  s.RunFields.at(static_cast<std::size_t>(fees)).RangeFromCents = 1000;
  s.RunFields.at(static_cast<std::size_t>(fees)).RangeToCents = 10000;
  r.start();
  r.ctx->Totals.PercentBases.at(2) = 100000;  // 1,000.00 in all
  r.row({{1, "ADAMS"}, {2, "75000"}});  // 75 %
  r.row({{1, "BAKER"}, {2, "5000"}});   // 5 %: outside the range
  r.row({{1, "CLARK"}, {2, "20000"}});  // 20 %
  r.finish();
  const auto lines = r.lines();
  const auto adams = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ADAMS", 0) == 0; });
  ASSERT_NE(adams, lines.end());
  EXPECT_EQ(*adams, "ADAMS            750.00          75.00  ");
  EXPECT_EQ((adams + 1)->rfind("CLARK", 0), 0u);
  EXPECT_EQ(r.text().find("BAKER"), std::string::npos);
  // The per-cent total adds the printed records' per cents.
  EXPECT_EQ(*(adams + 3), "                 950.00          95.00  ");
  EXPECT_NE(r.text().find("2 records printed."), std::string::npos);
}

// The main report the first run kept, then the addendum's
// pages, are added to the file in one step (here appended to an earlier
// report); the preview shows the main report and then the addendum.
TEST(ReportText, TheExcludedValuesPassWritesTheKeptMainReportAndItsPages) {
  std::vector<std::string> preview;
  bool italic = false;
  WindowPreview window({[&](const std::string& line) { preview.push_back(line); }, nullptr,
                        [&] { preview.clear(); }, [&] { italic = true; }, nullptr});
  ClientReport r('-');
  r.ctx->Preview = &window;
  r.run.Line.ExcludedValuesPass = true;
  r.run.Page.PageNumber = 3;  // the first run's last page
  r.keptMainReport("first run\r\n");
  std::ofstream(r.run.Line.OutputFileName, std::ios::binary) << "earlier report\r\n";
  r.start();
  r.row({{1, "ADAMS"}, {2, "Adams"}, {3, "100"}});
  r.finish(false);
  EXPECT_EQ(r.run.Control.MainReportRecords, -1);  // the first run's report has no count line
  const auto lines = r.lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "earlier report");
  EXPECT_EQ(lines[1], "first run");
  EXPECT_EQ(lines[2], "Fee Summary   QUILLCASTOR VEXO for Cases   01/15/24  Pg 4");
  EXPECT_EQ(lines[4], std::string(43 / 2 - 5, ' ') + "EXCLUDED VALUES");
  EXPECT_EQ(lines[5], "");
  EXPECT_NE(lines[6].find("(1)"), std::string::npos);  // no comment, no Sorts or Ranges block
  EXPECT_TRUE(italic);
  EXPECT_EQ(preview.front(), "first run");
  EXPECT_EQ(preview.size(), lines.size() - 1);
}

TEST(ReportText, TheExcludedValuesPassTakesTheMainReportsCount) {
  ClientReport r('-');
  r.run.Line.ExcludedValuesPass = true;
  r.run.Page.PageNumber = 1;
  r.keptMainReport("ADAMS\r\n\r\n9 records printed.\r\n\r\n\r\n");
  r.start();
  r.row({{1, "ADAMS"}, {2, "Adams"}, {3, "100"}});
  r.finish(false);
  EXPECT_EQ(r.run.Control.MainReportRecords, 9);
}

// Run dates and range limits follow the short date format's order.
struct DateOrderCase {
  const char* name;
  const char* shortDateFormat;
  const char* runDate;
  const char* yearFrom;
  const char* yearTo;
  const char* headingTo;  // the amount column's heading: the end of its date range
};

class DateOrder : public ::testing::TestWithParam<DateOrderCase> {};

TEST_P(DateOrder, HeaderHeadingsAndRangesShowDatesInTheDisplayOrder) {
  const DateOrderCase& c = GetParam();
  ReportFixture r;
  r.run.Format.shortDateFormat = c.shortDateFormat;
  r.run.Control.MonthPosition = c.shortDateFormat[0] == 'd' ? 4 : 1;
  r.field(Text("A01", "Client", 1, 7));
  const int opened = r.field(Text("B25", "Opened", 2, 8));
  r.run.Setup.RunFields.at(static_cast<std::size_t>(opened)).ValueKind = setup::kValueDate;
  r.field(Amount("F12", "Fees", 3, 15));
  auto& slot = r.run.Comm.RangeSlots.at(0);
  slot.Code = "B25";
  slot.Caption = "Opened";
  slot.Kind = 'I';
  slot.FromText = "440101";
  slot.ToText = "441231";
  slot.FieldIndexText = std::to_string(opened);
  r.start();
  r.row({{1, "ADAMS"}, {2, "x"}, {3, "100"}});
  r.finish();
  const std::string text = r.text();
  EXPECT_NE(text.find(std::string(c.runDate) + "  Pg 1"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("      Include \"Opened\" from ") + c.yearFrom + " to " + c.yearTo), std::string::npos)
      << text;
  const auto lines = r.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(23, ' ') + c.headingTo + "   "), lines.end()) << text;
}

INSTANTIATE_TEST_SUITE_P(Orders, DateOrder,
                         ::testing::Values(DateOrderCase{"MonthFirst", "MM/dd/yy", "01/15/24", "01/01/2024", "12/31/2024", "12/31/24"},
                                           DateOrderCase{"DayFirst", "dd/MM/yy", "15/01/24", "01/01/2024", "31/12/2024", "31/12/24"},
                                           DateOrderCase{"YearFirst", "yy/MM/dd", "24/01/15", "2024/01/01", "2024/12/31", "24/12/31"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrun::output::testing
