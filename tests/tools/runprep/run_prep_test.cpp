// Run preparation: the run line's columns for each output, the
// Communication file of a stored report with its annotation and the office's
// system options, and requests that cannot be met.
#include "tools/runprep/run_prep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kestrun/setup/run_line.h"
#include "kestrun/setup/text_columns.h"
#include "tests/kestrun/demo_office_run.h"
#include "tests/vexos/store/report_builder.h"

namespace vexo::runprep {
namespace {

using kestrun::setup::ColumnsOf;
using kestrun::testing::DemoOffice;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
  return lines;
}

TEST(RunLineColumns, PrinterWithALongName) {
  RunRequest request;
  request.Family = 'T';
  request.SetNumber = "07";
  request.Output = OutputKind::Printer;
  request.OutputPath = std::string(26, 'A') + std::string(24, 'B');  // 50 characters
  request.WorkDate = "441231";
  std::string screen;
  const std::string line = RunLineColumns(request, "XY12", screen);
  ASSERT_EQ(line.size(), 138u);
  EXPECT_EQ(ColumnsOf(line, 1, 6), "441231");
  EXPECT_EQ(ColumnsOf(line, 7, 14), "VT    07");
  EXPECT_EQ(ColumnsOf(line, 15, 20), "N25510");
  EXPECT_EQ(ColumnsOf(line, 21, 50), request.OutputPath.substr(0, 30));
  EXPECT_EQ(ColumnsOf(line, 51, 92), request.OutputPath.substr(0, 42));
  EXPECT_EQ(ColumnsOf(line, 93, 134), request.OutputPath.substr(42) + std::string(34, ' '));
  EXPECT_EQ(ColumnsOf(line, 135, 138), "R66 ");
  EXPECT_TRUE(screen.empty());
}

TEST(RunLineColumns, ScreenNameStandsInColumns7To14) {
  RunRequest request;
  request.Family = 'C';
  request.SetNumber = "01";
  request.Output = OutputKind::Screen;
  request.Unattended = true;
  std::string screen;
  const std::string line = RunLineColumns(request, "AB12", screen);
  EXPECT_EQ(screen, "VCAB1201");
  EXPECT_EQ(ColumnsOf(line, 7, 14), screen);
  EXPECT_EQ(ColumnsOf(line, 15, 20), "N100##");
  EXPECT_EQ(kestrun::setup::Trimmed(ColumnsOf(line, 93, 134)), kestrun::setup::kScreenOutputText);
  EXPECT_EQ(ColumnsOf(line, 1, 6), TodayFileDate());
}

TEST(RunLineColumns, DelimitedAndDelayed) {
  RunRequest request;
  request.Family = 'D';
  request.SetNumber = "01";
  request.Output = OutputKind::Delimited;
  request.OutputPath = "/tmp/calendar.csv";
  request.Delayed = true;
  request.PageLength = 88;
  request.Orientation = 'C';
  std::string screen;
  const std::string line = RunLineColumns(request, "AB12", screen);
  EXPECT_EQ(ColumnsOf(line, 1, 8), "DELAYDVD");
  EXPECT_EQ(ColumnsOf(line, 15, 18), "D100");
  EXPECT_EQ(kestrun::setup::Trimmed(ColumnsOf(line, 93, 134)), "/tmp/calendar.csv");
  EXPECT_EQ(ColumnsOf(line, 135, 138), "C88 ");
}

TEST(PrepareRun, WritesTheCommunicationFileOfAStoredReport) {
  auto request = DemoOffice::Get().Request('T', 1);
  request.HeaderComment = "Year end";
  request.PageCountPass = true;
  const PreparedRun run = PrepareRun(request);
  const std::vector<std::string> lines = Lines(run.CommFileText);
  ASSERT_EQ(lines.size(), 63u);  // 55 + the subtype + 7 option lines
  EXPECT_EQ(lines[0], "Fee Journal   ");
  // The header comment, then the report's annotation.
  EXPECT_EQ(lines[1], "Year end!@#Fee transactions of the year by employee, with monthly subtotals.");
  EXPECT_EQ(lines[2], "  1");
  EXPECT_EQ(lines[3], "F01D");  // the ranged date first
  EXPECT_EQ(lines[13], "F01");  // ... and again first among the printed columns
  EXPECT_EQ(lines[55], "1");    // fees
  // The office's system options as stored: unique case suffixes, month-first
  // dates, no exclusion of clients without activity, three label columns.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 56, lines.begin() + 62),
            (std::vector<std::string>{"1", "M", "N", "001", "041", "081"}));
  EXPECT_EQ(lines[62], "N");
  EXPECT_TRUE(run.Warnings.empty());
  std::ifstream in(run.CommFilePath, std::ios::binary);
  std::string onDisk((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(onDisk, run.CommFileText);
  EXPECT_EQ(run.RunLine.back(), ',');
  EXPECT_EQ(run.RunLine.substr(138, 2), "VT");
  ASSERT_EQ(run.Arguments.size(), 1u);
  EXPECT_EQ(run.Arguments[0].find(' '), std::string::npos);
  EXPECT_EQ(kestrun::setup::DecodeRunLine(run.Arguments[0]), run.RunLine);
  std::filesystem::remove(run.CommFilePath);
}

// The designer stores "Active" as A00; the processor reads it as its A99
// and the range slot carries that field's caption.
TEST(PrepareRun, TheActiveFlagTravelsAsTheDesignerStoresIt) {
  const PreparedRun run = PrepareRun(DemoOffice::Get().Request('C', 1));
  const std::vector<std::string> lines = Lines(run.CommFileText);
  EXPECT_EQ(lines.at(3), "A00C");
  EXPECT_EQ(lines.at(4), "Act");
  std::filesystem::remove(run.CommFilePath);
}

TEST(PrepareRun, CommunicationFileNamesAreNeverReused) {
  const auto request = DemoOffice::Get().Request('C', 1);
  const PreparedRun first = PrepareRun(request);
  const PreparedRun second = PrepareRun(request);
  EXPECT_NE(first.CommFilePath, second.CommFilePath);
  std::filesystem::remove(first.CommFilePath);
  std::filesystem::remove(second.CommFilePath);
}

TEST(PrepareRun, PdfPathAndAddressFollowTheRunLine) {
  auto request = DemoOffice::Get().Request('C', 2);
  request.Output = OutputKind::Pdf;
  request.OutputPath = "/tmp/cases.pdf";
  request.EmailAddress = "@";
  const PreparedRun run = PrepareRun(request);
  EXPECT_EQ(run.Arguments, (std::vector<std::string>{run.Arguments[0], "/tmp/cases.pdf", "@"}));
  std::filesystem::remove(run.CommFilePath);
}

TEST(PrepareRun, RefusesWhatTheRunLineCannotCarry) {
  auto request = DemoOffice::Get().Request('C', 1);
  request.OutputPath = "/tmp/" + std::string(60, 'x') + ".txt";
  EXPECT_THROW(PrepareRun(request), std::runtime_error);
  request = DemoOffice::Get().Request('C', 99);
  EXPECT_THROW(PrepareRun(request), std::runtime_error);
  request = DemoOffice::Get().Request('M', 1);
  EXPECT_THROW(PrepareRun(request), std::runtime_error);
  // A long path inside the data folder travels as its name there.
  request = DemoOffice::Get().Request('C', 1);
  request.OutputPath = DemoOffice::Get().Folder() + "/out.txt";
  const PreparedRun run = PrepareRun(request);
  EXPECT_EQ(kestrun::setup::Trimmed(ColumnsOf(run.RunLine, 93, 134)).size() <= 42, true);
  std::filesystem::remove(run.CommFilePath);
}

// An annotation of several lines and records travels on the comment's line:
// its carriage returns left out, each line feed a grave accent; a labels run
// sends the labels marker in place of a comment.
TEST(PrepareRun, TheAnnotationFollowsTheCommentOnOneLine) {
  const std::string folder = DemoOffice::Get().Folder();
  const std::string annotation = "Clients to write to before the spring term." + std::string(40, '.') +
                                 "\r\nSecond paragraph\r\n\r\nafter an empty line.";
  vexo::store::testing::SetPlace place{folder, VEXO_BIN_DIR, demo_office::kDemoWorkstationId};
  vexo::store::ReportDefinition definition;
  vexo::store::testing::GridField(definition, 1, "A01", "C", 1);
  const int number = vexo::store::testing::SaveNewReport(vexo::store::ReportFamily::Cases, place, "Annotated",
                                                         definition);
  {
    vexo::store::ReportSet set(vexo::store::ReportFamily::Cases, folder, VEXO_BIN_DIR,
                               demo_office::kDemoWorkstationId);
    ASSERT_EQ(set.Open(), vexo::store::OpenResult::Opened);
    set.WriteAnnotationRecords(annotation, number);
    set.Close();
  }
  auto request = DemoOffice::Get().Request('C', number);
  request.HeaderComment = "Spring";
  PreparedRun run = PrepareRun(request);
  const std::string sent = "!@#Clients to write to before the spring term." + std::string(40, '.') +
                           "`Second paragraph``after an empty line.";
  EXPECT_EQ(Lines(run.CommFileText).at(1), "Spring" + sent);
  std::filesystem::remove(run.CommFilePath);
  request.MailLabels = true;
  run = PrepareRun(request);
  EXPECT_EQ(Lines(run.CommFileText).at(1), "\xFE\xFD\xFE\xFD" + sent);
  std::filesystem::remove(run.CommFilePath);
}

// The request's own options take the place of the stored ones; an office
// whose system options cannot be read runs with the usual ones, and the
// preparation says what it could not read.
TEST(PrepareRun, SystemOptionsOfTheRequestOrTheUsualOnes) {
  auto request = DemoOffice::Get().Request('C', 1);
  request.MonthFirstDates = false;
  request.LabelTabs = std::array<int, 3>{5, 45, 0};
  PreparedRun run = PrepareRun(request);
  std::vector<std::string> lines = Lines(run.CommFileText);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 7, lines.end() - 1),
            (std::vector<std::string>{"1", "D", "N", "5", "45", "0"}));
  std::filesystem::remove(run.CommFilePath);

  const std::filesystem::path copy = DemoOffice::Get().Folder() + "-without-options";
  std::filesystem::remove_all(copy);
  std::filesystem::copy(DemoOffice::Get().Folder(), copy, std::filesystem::copy_options::recursive);
  std::filesystem::remove(copy / "Sysop.qc");
  request = DemoOffice::Get().Request('C', 1);
  request.DataFolder = copy.string();
  run = PrepareRun(request);
  lines = Lines(run.CommFileText);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 7, lines.end() - 1),
            (std::vector<std::string>{"0", "M", "N", "0", "0", "0"}));
  ASSERT_EQ(run.Warnings.size(), 1u);
  EXPECT_NE(run.Warnings[0].find("Sysop.qc"), std::string::npos) << run.Warnings[0];
  std::filesystem::remove_all(copy);
}

}  // namespace
}  // namespace vexo::runprep
