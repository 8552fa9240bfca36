// The real processor started as a separate process without a display, as
// the report manager starts it: its exit status (with the full code through
// the exit-code file), what its window showed, the Communication file it
// deletes or keeps, and the viewer and PDF reader a run nobody watches
// never starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "kestrun/exit_codes.h"
#include "platform/process/process.h"
#include "tests/kestrun/demo_office_run.h"
#include "tests/kestrun/output/mail_stand_ins.h"

namespace kestrun {
namespace {

using testing::DemoOffice;

const std::string kKestrun = std::string(VEXO_BIN_DIR) + "/kestrun";

class KestrunProcess : public ::testing::Test {
 protected:
  std::string StateFile() const { return DemoOffice::Get().Folder() + "/window-state.txt"; }
  std::vector<std::pair<std::string, std::string>> Environment() const {
    return {{"VEXO_REGISTRY", DemoOffice::Get().Registry()},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"KESTRUN_WINDOW_STATE", StateFile()},
            {"VEXO_VIEWER_PROGRAM", "none"},
            {"VEXO_PDF_READER_PROGRAM", "none"}};
  }
  // The window's lines "name=value" as the process left them.
  std::map<std::string, std::string> Window() const {
    std::map<std::string, std::string> values;
    std::ifstream in(StateFile());
    for (std::string line; std::getline(in, line);) {
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
  }
  void SetUp() override { std::filesystem::remove(StateFile()); }
};

TEST_F(KestrunProcess, ADemoReportRunsToItsEndAndTheWindowSaysSo) {
  const auto run = vexo::runfront::PrepareRun(DemoOffice::Get().Request('T', 1));
  ASSERT_TRUE(std::filesystem::exists(run.CommFilePath));
  const std::int32_t code = vexo::runfront::StartProcessor(kKestrun, run, Environment());
  EXPECT_EQ(code, kExitOk);
  const auto window = Window();
  EXPECT_EQ(window.at("caption"), "QUILLCASTOR VEXO for Transactions");
  EXPECT_EQ(window.at("title"), "VEXO Fee Transactions Report:  Fee Journal   ");
  EXPECT_EQ(window.at("progress"), "Processing complete.");
  EXPECT_EQ(window.at("destination"), "Printing to file " + DemoOffice::Get().ReportPath("out.txt"));
  EXPECT_EQ(window.at("preview-visible"), "yes");
  EXPECT_EQ(window.at("exit-code"), "0");
  EXPECT_FALSE(std::filesystem::exists(run.CommFilePath));
}

// Set-up of every family reaches the run (a run whose loop, or a part of
// it, is not part of this build ends with that status before it reads a
// record) and the process leaves no work file behind.
struct FamilyRun {
  char Family;
  int Report;
  std::int32_t Code;
  const char* Progress;
};

class FamilySetUp : public KestrunProcess, public ::testing::WithParamInterface<FamilyRun> {};

TEST_P(FamilySetUp, ReachesTheRunAndLeavesNoWorkFiles) {
  const FamilyRun& c = GetParam();
  const auto request = DemoOffice::Get().Request(c.Family, c.Report);
  const auto run = vexo::runfront::PrepareRun(request);
  const std::string stem = DemoOffice::Get().Folder() + "/" +
                           std::filesystem::path(run.CommFilePath).filename().string().substr(0, 6) + request.SetNumber;
  EXPECT_EQ(vexo::runfront::StartProcessor(kKestrun, run, Environment()), c.Code);
  EXPECT_EQ(Window().at("progress"), c.Progress);
  for (const char* extension : {".SRT", ".SR2", ".IDX"}) EXPECT_FALSE(std::filesystem::exists(stem + extension)) << extension;
}

INSTANTIATE_TEST_SUITE_P(DemoReports, FamilySetUp,
                         ::testing::Values(FamilyRun{'C', 1, kExitOk, "Processing complete."},
                                           FamilyRun{'C', 2, kExitOk, "Processing complete."},
                                           FamilyRun{'C', 4, kExitOk, "Processing complete."},
                                           FamilyRun{'D', 1, kExitOk, "Processing complete."},
                                           FamilyRun{'D', 2, kExitOk, "Processing complete."},
                                           FamilyRun{'T', 1, kExitOk, "Processing complete."},
                                           FamilyRun{'T', 4, kExitOk, "Processing complete."},
                                           FamilyRun{'W', 1, kExitOk, "Processing complete."},
                                           FamilyRun{'W', 2, kExitOk, "Processing complete."}));

TEST_F(KestrunProcess, PdfOutputHidesThePreviewAndPageCountPassKeepsTheFile) {
  auto request = DemoOffice::Get().Request('C', 1);
  request.Output = vexo::runfront::OutputKind::Pdf;
  request.OutputPath = "/tmp/kestrun-process-test.pdf";
  request.PageCountPass = true;
  const auto run = vexo::runfront::PrepareRun(request);
  // The first run of a two-run report ends with its last page number.
  EXPECT_EQ(vexo::runfront::StartProcessor(kKestrun, run, Environment()), 1);
  const auto window = Window();
  EXPECT_EQ(window.at("preview-visible"), "no");
  EXPECT_EQ(window.at("height"), "110");
  EXPECT_EQ(window.at("destination"), "Printing to /tmp/kestrun-process-test.pdf  (Portrait)");
  EXPECT_TRUE(std::filesystem::exists(run.CommFilePath));
  std::filesystem::remove(run.CommFilePath);
  std::filesystem::remove("/tmp/kestrun-process-test.pdf");
}

TEST_F(KestrunProcess, BadRunLineIsNoRun) {
  platform::process::Command command;
  command.arguments = {kKestrun, "460315VC\x84\x84\x84\x84" "01"};
  command.environment = Environment();
  auto child = platform::process::start(command);
  ASSERT_TRUE(child.started()) << child.error();
  auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->reported);
  EXPECT_EQ(status->code, kExitNoRun);
  EXPECT_EQ(Window().at("exit-code"), "-2");
  EXPECT_EQ(Window().at("progress"), ".");
}

TEST_F(KestrunProcess, ToolPassesTheProcessorsStatusThrough) {
  platform::process::Command command;
  command.arguments = {std::string(VEXO_BIN_DIR) + "/vexo-run-report", "--data", DemoOffice::Get().Folder(),
                       "--family", "d", "--report", "2", "--set", "01", "--output", "screen", "--unattended",
                       "--kestrun", kKestrun};
  command.environment = Environment();
  auto child = platform::process::start(command);
  ASSERT_TRUE(child.started()) << child.error();
  auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, ProcessStatus(kExitOk));  // the docket report runs to the screen
  EXPECT_EQ(Window().at("destination"), "Printing to Screen");
  EXPECT_EQ(Window().at("caption"), "QUILLCASTOR VEXO for Docket Calendar");
}

// A run nobody watches, unattended or delayed to a set time, starts neither
// the viewer nor the PDF reader, whatever programs are configured.
struct QuietRun {
  const char* Name;
  bool Delayed;  // else unattended
  bool Pdf;      // else to the screen
};

void PrintTo(const QuietRun& c, std::ostream* os) { *os << c.Name; }

class QuietRunTest : public KestrunProcess, public ::testing::WithParamInterface<QuietRun> {};

TEST_P(QuietRunTest, StartsNoViewerNorPdfReader) {
  const QuietRun& c = GetParam();
  testing_support::TempFolder programs;
  testing_support::RecordingProgram viewer(programs, "viewer");
  testing_support::RecordingProgram reader(programs, "reader");
  auto environment = Environment();
  for (auto& [name, value] : environment) {
    if (name == "VEXO_VIEWER_PROGRAM") value = viewer.path();
    if (name == "VEXO_PDF_READER_PROGRAM") value = reader.path();
  }
  auto request = DemoOffice::Get().Request('C', 2);
  request.Output = c.Pdf ? vexo::runfront::OutputKind::Pdf : vexo::runfront::OutputKind::Screen;
  request.OutputPath = c.Pdf ? DemoOffice::Get().ReportPath("quiet.pdf") : "";
  request.Delayed = c.Delayed;
  request.Unattended = !c.Delayed;
  const auto run = vexo::runfront::PrepareRun(request);
  EXPECT_EQ(vexo::runfront::StartProcessor(kKestrun, run, environment), kExitOk);
  EXPECT_TRUE(!c.Pdf || std::filesystem::exists(request.OutputPath));
  // A program the run started would record its arguments within moments.
  EXPECT_FALSE(viewer.ran(std::chrono::milliseconds(300)));
  EXPECT_FALSE(reader.ran(std::chrono::milliseconds(0)));
  std::filesystem::remove(run.CommFilePath);  // a delayed run keeps it
  if (c.Pdf) std::filesystem::remove(request.OutputPath);
}

INSTANTIATE_TEST_SUITE_P(Runs, QuietRunTest,
                         ::testing::Values(QuietRun{"UnattendedScreen", false, false},
                                           QuietRun{"UnattendedPdf", false, true},
                                           QuietRun{"DelayedScreen", true, false}, QuietRun{"DelayedPdf", true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kestrun
