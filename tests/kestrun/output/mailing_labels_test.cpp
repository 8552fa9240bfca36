// Mailing labels side by side: text output through the label format with its
// margin and columns, printer output at the label columns in a font small
// enough for all of them, a label row kept on one page, and an empty buffer
// printing nothing.
#include "kestrun/output/mailing_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kestrun/output/report_start.h"
#include "tests/kestrun/output/fake_printer_device.h"
#include "tests/kestrun/output/report_fixture.h"

namespace kestrun::output::testing {
namespace {

// Puts labels into the buffer as the line builder collects them.
void collect(PrintContext& ctx, const std::vector<std::vector<std::string>>& labels) {
  ctx.LabelBuffer.assign(labels.size() + 1, LabelLines{});
  for (std::size_t i = 0; i < labels.size(); ++i) {
    for (std::size_t line = 0; line < labels[i].size(); ++line) ctx.LabelBuffer.at(i + 1).at(line + 1) = labels[i][line];
  }
  ctx.NextLabel = static_cast<int>(labels.size()) + 1;
}

std::vector<std::string> rightTrimmed(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  return lines;
}

// A text labels run with the label columns of the system options.
struct TextLabels {
  explicit TextLabels(std::array<int, 3> tabs, int columns, const char* format, std::vector<int> widths) {
    r.run.Comm.MailLabels = true;
    r.run.Comm.LabelTabs = tabs;
    r.run.Comm.LabelColumns = columns;
    r.run.Comm.LabelFormat = format;
    r.run.Comm.LabelFieldWidths = std::move(widths);
    r.start();
    PrintReportHeading(*r.ctx, r.cursor);  // opens the report file (labels print no heading)
  }
  std::vector<std::string> print() {
    PrintPendingLabels(*r.ctx, state, r.cursor);
    CloseReportFile(*r.ctx);
    auto lines = rightTrimmed(r.lines());
    lines.erase(lines.begin());  // the blank line the labels run starts with
    return lines;
  }
  ReportFixture r;
  LabelPrintState state;
};

TEST(MailingLabels, ThreeAcrossInTextEachCutToItsColumnButTheLast) {
  TextLabels t({5, 30, 55}, 3, "%-4s%-25s%-25s%-25s", {4, 25, 25, 25});
  collect(*t.r.ctx, {{"Adams", "A very long first address line"},
                     {"Baker", "2 Elm St"},
                     {"Clark", "The last label is not cut at all"}});
  EXPECT_EQ(t.print(), (std::vector<std::string>{
                           "    Adams                    Baker                    Clark",
                           "    A very long first addres 2 Elm St                 The last label is not cut at all",
                           "", "", "", ""}));
  EXPECT_EQ(t.r.ctx->NextLabel, 1);
  EXPECT_EQ(t.r.ctx->LabelBuffer.at(1).at(1), "");  // the buffer is emptied
}

TEST(MailingLabels, AnIncompleteLastRowLeavesTheMissingLabelsBlank) {
  TextLabels t({5, 40, 0}, 2, "%-4s%-35s%-35s", {4, 35, 35});
  collect(*t.r.ctx, {{"Adams", "5 Main St", "Salem  OR  97301"}});
  EXPECT_EQ(t.print(), (std::vector<std::string>{"    Adams", "    5 Main St", "    Salem  OR  97301", "", "", ""}));
}

TEST(MailingLabels, NothingCollectedPrintsNothing) {
  TextLabels t({5, 40, 0}, 2, "%-4s%-35s%-35s", {4, 35, 35});
  collect(*t.r.ctx, {});
  EXPECT_TRUE(t.print().empty());
  EXPECT_EQ(t.r.ctx->NextLabel, 1);
}

// A labels run to the printer with `columns` label columns at `tabs`, its
// heading printed and forgotten.
void StartPrinterLabels(ReportFixture& r, FakePrinterDevice& device, std::array<int, 3> tabs, int columns) {
  r.run.Comm.MailLabels = true;
  r.run.Comm.LabelTabs = tabs;
  r.run.Comm.LabelColumns = columns;
  r.run.Line.DeviceOutput = true;
  r.ctx->Device = &device;
  r.start();
  PrintReportHeading(*r.ctx, r.cursor);
  device.drawn.clear();
}

class PrinterLabels : public ::testing::Test {
 protected:
  void SetUp() override { StartPrinterLabels(r, device, {5, 40, 0}, 2); }
  ReportFixture r;
  FakePrinterDevice device;
  LabelPrintState state;
};

TEST_F(PrinterLabels, EachLabelStandsAtItsColumnAndTheRowTakesSixLines) {
  const int a = device.TextWidth("A");
  const double lineHeight = r.ctx->Metrics.LineHeight;
  const double top = r.cursor.Y();
  r.cursor.SetX(77);
  collect(*r.ctx, {{"Adams", std::string(50, 'y')}, {"Baker", std::string(50, 'x')}});
  PrintPendingLabels(*r.ctx, state, r.cursor);
  ASSERT_EQ(device.drawn.size(), 11u);  // five lines of two labels, and the blank line
  EXPECT_EQ(device.drawn[0].X, 5 * a);
  EXPECT_EQ(device.drawn[0].Text, "Adams");
  EXPECT_EQ(device.drawn[1].X, 40 * a);
  EXPECT_EQ(device.drawn[1].Text, "Baker");
  EXPECT_EQ(device.drawn[0].Y, device.drawn[1].Y);  // side by side
  EXPECT_EQ(device.drawn[2].Y, static_cast<int>(std::nearbyint(top + lineHeight)));
  EXPECT_EQ(device.drawn[2].Text, std::string(34, 'y'));  // a blank before the next label's column
  EXPECT_EQ(device.drawn[3].Text, std::string(50, 'x'));  // the last label of a row is not cut
  EXPECT_EQ(device.drawn[10].X, 77);                     // the blank line at the saved X
  EXPECT_NEAR(r.cursor.Y(), top + 6 * lineHeight, 1e-9);
  EXPECT_EQ(r.cursor.X(), 77);
}

TEST_F(PrinterLabels, ALabelRowThatWouldRunOffThePageStartsANewPage) {
  const double lineHeight = r.ctx->Metrics.LineHeight;
  r.cursor.MoveTo(r.run.Page.PageLength - 5 * lineHeight);
  collect(*r.ctx, {{"Adams"}});
  PrintPendingLabels(*r.ctx, state, r.cursor);
  EXPECT_EQ(device.pages, 2);
  const auto adams = std::find_if(device.drawn.begin(), device.drawn.end(),
                                  [](const FakePrinterDevice::Drawn& d) { return d.Text == "Adams"; });
  ASSERT_NE(adams, device.drawn.end());
  EXPECT_LT(adams->Y, 5 * lineHeight);  // near the top of the new page
}

// Three label columns of 40 characters are wider than the page in the
// report font: the font is made smaller until the last one ends on it.
TEST(PrinterLabelsAcross, ThreeColumnsOfTheSystemOptionsFitThePage) {
  ReportFixture r;
  FakePrinterDevice device;
  StartPrinterLabels(r, device, {1, 41, 81}, 3);
  const int a = device.TextWidth("A");
  EXPECT_LE((81 + 40) * a, device.caps.HorzRes - 100);
  EXPECT_EQ(r.ctx->LabelTabs.at(2), 81 * a);
  LabelPrintState state;
  collect(*r.ctx, {{"Adams"}, {"Baker"}, {"Clark"}});
  PrintPendingLabels(*r.ctx, state, r.cursor);
  ASSERT_GE(device.drawn.size(), 3u);
  EXPECT_EQ(device.drawn[2].Text, "Clark");
  EXPECT_EQ(device.drawn[2].X, 81 * a);
}

}  // namespace
}  // namespace kestrun::output::testing
