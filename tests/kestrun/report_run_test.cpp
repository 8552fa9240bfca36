// A whole cases run inside the test process: the run controller with the
// output side of ReportRun on the demo office, and a window that records
// what it is told. The ways a run ends: Exit during the loop, a record that
// cannot be read, an e-mail that no method took, a data file e-mailed,
// screen output and its viewer, a page-count pass, a delayed run; and a
// docket calendar export printed directly that is e-mailed.
#include "kestrun/output/report_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/constants.h"
#include "common/run_files/kept_main_report.h"
#include "common/run_files/prepared_definition.h"
#include "kestrun/exit_codes.h"
#include "kestrun/families/client_case_loops.h"
#include "kestrun/families/default_stages.h"
#include "kestrun/run_controller.h"
#include "kestrun/setup/registry_settings.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/demo_office_run.h"
#include "tests/kestrun/output/mail_stand_ins.h"
#include "tests/platform/file_size_limit.h"

namespace kestrun {
namespace {

using testing::DemoOffice;

class RecordingView : public RunView {
 public:
  void SetCaption(const std::string&) override {}
  void SetTitleLine(const std::string&) override {}
  void SetProgress(const std::string& text) override { Progress.push_back(text); }
  void SetDestination(const std::string& text) override { Destination = text; }
  void AppendPreview(const std::string& text) override { Preview.push_back(text); }
  void HidePreview() override {}
  void CloseWindow() override { ++Closed; }

  std::vector<std::string> Progress;
  std::vector<std::string> Preview;
  std::string Destination;
  int Closed = 0;
};

// The programs the run may start are told by the environment.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : m_name(name) { ::setenv(name, value.c_str(), 1); }
  ~ScopedVariable() { ::unsetenv(m_name); }

 private:
  const char* m_name;
};

class ReportRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry = std::make_unique<platform::registry::Registry>(DemoOffice::Get().Registry());
    readSetting = [this](const std::string& name, bool fromAlias) {
      return setup::ReadRegistrySetting(*registry, name, fromAlias);
    };
  }
  void TearDown() override {
    if (controller) controller->FormDestroy();
  }

  // A request for the demo office's "Cases by Atty" (sorted, subtotalled).
  vexo::runfront::RunRequest Request(int number = 2) const {
    auto request = DemoOffice::Get().Request('C', number);
    request.OutputPath = output;
    return request;
  }

  // Sets the run up and runs it to its end; gives the exit code.
  std::int32_t RunReport(const vexo::runfront::RunRequest& request, output::ReportRun::Options options = {},
                         families::FinancialHooks hooks = {}) {
    std::filesystem::remove(output);
    auto answered = request;
    if (!earlierReport.empty()) {
      std::ofstream(output, std::ios::binary) << earlierReport;
      answered.Existing = vexo::runfront::ExistingFile::Append;  // the report follows the earlier one
    }
    prepared = vexo::runfront::PrepareRun(answered);
    state = std::make_unique<setup::RunState>();
    state->Arguments.Parameter1 = prepared.Arguments.at(0);
    if (prepared.Arguments.size() > 1) state->Arguments.Parameter2 = prepared.Arguments.at(1);
    if (prepared.Arguments.size() > 2) state->Arguments.Parameter3 = prepared.Arguments.at(2);
    LoadProgramSettings(state->Program, readSetting, VEXO_BIN_DIR);
    report = std::make_unique<output::ReportRun>(*state, readSetting, std::move(options));
    ControllerOptions controllerOptions;
    controllerOptions.Today = [] { return vexo::common::Date{2024, 12, 31}; };
    controller = std::make_unique<RunController>(
        *state, view, readSetting, report->WithOutputStages(families::DefaultSetupStages()), report->Loops(hooks),
        [this] {
          if (pump) pump();
        },
        controllerOptions);
    if (beforeShow) beforeShow();
    controller->FormShow();
    if (beforeRun) beforeRun();
    controller->StartRunWhenIdle();
    controller->FormDestroy();
    return controller->ExitCode();
  }

  std::string Text() const {
    std::ifstream in(output, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::stringstream in(Text());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // The count line of a finished report ("<n> records printed.", n > 0).
  static bool IsCountLine(const std::string& line) {
    const std::string tail = " records printed.";
    if (line.size() <= tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0) return false;
    const std::string number = line.substr(0, line.size() - tail.size());
    return number.find_first_not_of("0123456789") == std::string::npos && number != "0";
  }
  bool WorkFilesLeft() const {
    for (const auto& entry : std::filesystem::directory_iterator(DemoOffice::Get().Folder())) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".SRT" || extension == ".SR2") return true;
    }
    return false;
  }
  std::vector<std::string> Shown(platform::ui::Kind kind) const {
    std::vector<std::string> texts;
    for (const auto& shown : ui.shown()) {
      if (shown.kind == kind) texts.push_back(shown.text);
    }
    return texts;
  }

  std::function<void()> beforeShow;  // between the preparation and the processor's start
  std::function<void()> beforeRun;  // between the set-up and the run's first record
  std::string output = DemoOffice::Get().ReportPath("report-run.txt");
  std::string earlierReport;  // what the output file holds before the run (none when empty)
  std::unique_ptr<platform::registry::Registry> registry;
  setup::SettingReader readSetting;
  vexo::runfront::PreparedRun prepared;
  std::unique_ptr<setup::RunState> state;
  std::unique_ptr<output::ReportRun> report;
  std::unique_ptr<RunController> controller;
  RecordingView view;
  std::function<void()> pump;
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
};

TEST_F(ReportRunTest, SortedRunEndsWithTheCountAndLeavesNoWorkFiles) {
  EXPECT_EQ(RunReport(Request()), kExitOk);
  const auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(IsCountLine(lines.back())) << lines.back();
  EXPECT_EQ(view.Progress.back(), "Processing complete.");
  // The preview shows what the file holds.
  ASSERT_FALSE(view.Preview.empty());
  EXPECT_EQ(view.Preview.back(), lines.back());
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(ReportRunTest, ExitDuringTheLoopStopsWithoutTotalsAndClosesTheFile) {
  // Exit is pressed while the third case is read.
  int pumps = 0;
  pump = [&] {
    if (++pumps == 3) controller->Button1Click();
  };
  auto request = Request();
  request.Output = vexo::runfront::OutputKind::Text;
  EXPECT_EQ(RunReport(request), kExitStopped);
  EXPECT_TRUE(Text().empty()) << "nothing was printed before the print pass";
  EXPECT_FALSE(WorkFilesLeft());
}

// A run stopped while it prints leaves no report cut short under the
// file's name: the file holds what it held before.
TEST_F(ReportRunTest, ExitDuringTheDirectPrintLeavesTheEarlierReport) {
  earlierReport = "an earlier report\r\n";
  int pumps = 0;
  pump = [&] {
    if (++pumps == 6) controller->Button1Click();
  };
  // The client list prints as the clients are read.
  EXPECT_EQ(RunReport(Request(1)), kExitStopped);
  EXPECT_FALSE(view.Preview.empty()) << "the run printed before it was stopped";
  EXPECT_EQ(Text(), earlierReport);
}

TEST_F(ReportRunTest, ExitDuringThePrintPassLeavesTheEarlierReportAndNoWorkFiles) {
  earlierReport = "an earlier report\r\n";
  // Exit is pressed once the print pass has started printing.
  bool stopped = false;
  pump = [&] {
    if (!stopped && !view.Preview.empty()) {
      stopped = true;
      controller->Button1Click();
    }
  };
  EXPECT_EQ(RunReport(Request()), kExitStopped);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Text(), earlierReport);
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(ReportRunTest, AFailingFinancialPartEndsTheRunAsFailed) {
  // A record whose columns cannot be summed.
  families::FinancialHooks hooks;
  hooks.SumFeeCostTrustColumns = [](families::LoopRun&, const std::string&, const std::string&, bool, bool&) {
    throw std::runtime_error("the fee file is damaged");
    return families::ColumnActivity{};
  };
  hooks.SumBillingColumns = [](families::LoopRun&, const std::string&, const std::string&, bool, bool&) {
    return families::ColumnActivity{};
  };
  // "Fees by Atty" has fee columns.
  EXPECT_EQ(RunReport(Request(3), {}, hooks), kExitRunFailed);
  const auto plain = Shown(platform::ui::Kind::Plain);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].rfind("Failure reading YCASE.  x=", 0), 0u) << plain[0];
  EXPECT_NE(plain[0].find("the fee file is damaged\rcase sfx is "), std::string::npos) << plain[0];
  EXPECT_FALSE(WorkFilesLeft());
}

// The report printed directly opens its file with its first record: a link
// put under the file's name after the run checked it is refused, and the
// refusal is said as the output's, not as a failure reading the client.
TEST_F(ReportRunTest, AnOutputRefusedAtItsFirstRecordIsSaidAsSuch) {
  testing_support::TempFolder documents;
  const std::string outside = documents.write("notes.txt", "the user's own\r\n");
  beforeRun = [&] {
    std::filesystem::create_symlink(outside, output + ".planted");
    std::filesystem::rename(output + ".planted", output);
  };
  EXPECT_EQ(RunReport(Request(1)), kExitRunFailed);
  EXPECT_EQ(Shown(platform::ui::Kind::Plain), std::vector<std::string>{});
  const auto errors = Shown(platform::ui::Kind::Error);
  ASSERT_EQ(errors.size(), 1u) << ui.lastText();
  EXPECT_NE(errors[0].find(output), std::string::npos) << errors[0];
  EXPECT_EQ(errors[0].find("Failure reading"), std::string::npos) << errors[0];
  EXPECT_EQ(testing_support::TempFolder::read(outside), "the user's own\r\n");
  std::filesystem::remove(output);
}

// A link put at the new report's name after the printing choices checked it
// (they make no file there) and before the processor looks, is never written through,
// though it leads where a report may go (another report of the folder): the
// run fails naming the file, and the report the link leads to keeps what it
// held.
TEST_F(ReportRunTest, ALinkPutInPlaceOfTheNewReportsFileBeforeTheRunIsNotFollowed) {
  const std::string other = DemoOffice::Get().ReportPath("report-run-other.txt");
  std::ofstream(other, std::ios::binary | std::ios::trunc) << "another report\r\n";
  beforeShow = [&] {
    ASSERT_FALSE(std::filesystem::exists(output));  // nothing made at the new name
    std::filesystem::create_symlink(other, output + ".planted");
    std::filesystem::rename(output + ".planted", output);
  };
  EXPECT_EQ(RunReport(Request(1)), kExitRunFailed);
  const auto errors = Shown(platform::ui::Kind::Error);
  ASSERT_EQ(errors.size(), 1u) << ui.lastText();
  EXPECT_NE(errors[0].find(output + ": a link was put under its name"), std::string::npos) << errors[0];
  EXPECT_EQ(testing_support::TempFolder::read(other), "another report\r\n");
  std::filesystem::remove(output);
  std::filesystem::remove(other);
}

// --- The output file holds its old content or the whole report -------------------------------------

TEST_F(ReportRunTest, ARunThatFailsMidwayLeavesTheEarlierReportAsItWas) {
  // The fifth client printed cannot be read; a rerun must not find half a
  // report appended to the earlier one.
  earlierReport = "An earlier report\r\n";
  output::ReportRun::Options options;
  int records = 0;
  options.InstallExtras = [&records](output::PrintContext& ctx) {
    auto passes = ctx.Hooks.AddressPassCount;
    ctx.Hooks.AddressPassCount = [&records, passes](output::PrintContext& c) {
      if (++records == 5) throw std::runtime_error("the client file is damaged");
      return passes ? passes(c) : 1;
    };
  };
  EXPECT_EQ(RunReport(Request(1), std::move(options)), kExitRunFailed);
  EXPECT_EQ(records, 5);
  EXPECT_EQ(Text(), earlierReport);
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(output).parent_path())) {
    EXPECT_EQ(entry.path().filename().string().rfind(".report-run.txt.", 0) == 0 &&
                  entry.path().filename() != ".report-run.txt.lock",
              false)
        << "a staging file was left: " << entry.path();
  }
}

// A file size limit fails the writes as a full disk does: the report,
// larger than the limit, can only fail when it is written out at its end. The
// limit holds from the first record on, once the set-up has read the office.
// An earlier report stays as it was; a new name is left without a file (not
// even the empty one the printing choices made), as after Exit.
class FullDisk : public ReportRunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FullDisk, FailsTheRunAndLeavesTheFileAsItWas) {
  earlierReport = GetParam();
  std::optional<testing_support::FileSizeLimit> fullDisk;
  pump = [&] {
    if (!fullDisk) fullDisk.emplace(1024);
  };
  const std::int32_t code = RunReport(Request(1));
  fullDisk.reset();
  EXPECT_EQ(code, kExitRunFailed);
  if (earlierReport.empty()) {
    EXPECT_FALSE(std::filesystem::exists(output));
  } else {
    EXPECT_EQ(Text(), earlierReport);
  }
  const auto errors = Shown(platform::ui::Kind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("The following error was encountered in attempting to close a temporary file:  \r\r", 0),
            0u)
      << errors[0];
  EXPECT_NE(errors[0].find("File too large"), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(Files, FullDisk, ::testing::Values("An earlier report\r\n", ""),
                         [](const auto& info) { return std::string(*info.param ? "EarlierReport" : "NewName"); });

TEST_F(ReportRunTest, AWholeReportFollowsTheEarlierOne) {
  earlierReport = "An earlier report\r\n";
  EXPECT_EQ(RunReport(Request(1)), kExitOk);
  const std::string text = Text();
  EXPECT_EQ(text.rfind(earlierReport, 0), 0u);
  EXPECT_GT(text.size(), 1024u);
  EXPECT_TRUE(IsCountLine(Lines().back()));
}

TEST_F(ReportRunTest, AnEmailThatNoMethodTookEndsWithItsOwnStatus) {
  // The product's emailer is the one method, and it cannot be started.
  registry->writeString(vexo::common::kHostKey, vexo::common::kVexoEmailValue, "|E  1", true);
  registry->writeString(vexo::common::kHostKey, output::kEmailerProgramValue, "/nonexistent/EVexo", true);
  auto request = Request();
  request.EmailAddress = "someone@example.com";
  const std::int32_t code = RunReport(request);
  registry->writeString(vexo::common::kHostKey, vexo::common::kVexoEmailValue, vexo::common::kVexoEmailDefault, true);
  registry->writeString(vexo::common::kHostKey, output::kEmailerProgramValue, "", true);
  EXPECT_EQ(code, kExitNotDelivered);
  EXPECT_EQ(ProcessStatus(code), 246);
  // The report itself was made.
  EXPECT_TRUE(IsCountLine(Lines().back()));
  EXPECT_FALSE(Shown(platform::ui::Kind::Error).empty());
}

TEST_F(ReportRunTest, AnEmailTakenByAMethodEndsWithZero) {
  output::ReportRun::Options options;
  int attempts = 0;
  options.Email = [&] {
    ++attempts;
    output::EmailResult result;
    result.Sent = true;
    result.Method = output::kEmailerMethod;
    return result;
  };
  registry->writeString(vexo::common::kHostKey, vexo::common::kVexoEmailValue, "|E  1", true);
  auto request = Request();
  request.EmailAddress = "someone@example.com";
  const std::int32_t code = RunReport(request, options);
  registry->writeString(vexo::common::kHostKey, vexo::common::kVexoEmailValue, vexo::common::kVexoEmailDefault, true);
  EXPECT_EQ(code, kExitOk);
  EXPECT_EQ(attempts, 1);
}

// A delimited export printed directly ends without totals or a count line,
// and is still handed to e-mail like any other output.
TEST_F(ReportRunTest, ADocketExportPrintedDirectlyIsEmailed) {
  testing_support::TempFolder programs;
  testing_support::RecordingProgram emailer(programs, "EVexo");
  registry->writeString(vexo::common::kHostKey, vexo::common::kVexoEmailValue, "|E  1", true);
  registry->writeString(vexo::common::kHostKey, output::kEmailerProgramValue, emailer.path(), true);
  // "Atty Calendar": read in attorney order, which is its order.
  auto request = DemoOffice::Get().Request('D', 2);
  request.OutputPath = output;
  request.Output = vexo::runfront::OutputKind::Delimited;
  request.ExportHeaders = true;
  request.EmailAddress = "docket@firm.example";
  const std::int32_t code = RunReport(request);
  registry->writeString(vexo::common::kHostKey, vexo::common::kVexoEmailValue, vexo::common::kVexoEmailDefault, true);
  registry->writeString(vexo::common::kHostKey, output::kEmailerProgramValue, "", true);
  EXPECT_EQ(code, kExitOk) << ui.lastText();
  ASSERT_FALSE(state->Work.SortToWorkFile);
  const auto arguments = emailer.arguments();
  ASSERT_TRUE(arguments.has_value());
  ASSERT_FALSE(arguments->empty());
  EXPECT_EQ(arguments->front(), output);
  EXPECT_NE(std::find(arguments->begin(), arguments->end(), "docket@firm.example"), arguments->end());
  // The header line and one line per entry, nothing after them.
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front().rfind("\"Atty code\",\"Attorney name\"", 0), 0u) << lines.front();
  for (const std::string& line : lines) EXPECT_EQ(line.rfind('"', 0), 0u) << line;
}

// A data file is delivered as any other output: printed directly (the
// client list, report 1) or through the sort work file (cases by attorney,
// report 2), it is closed, whole and without a count line when the e-mail
// takes it.
class DataFileDelivery : public ReportRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(DataFileDelivery, ADataFileIsClosedAndEmailedAsOtherOutputs) {
  registry->writeString(vexo::common::kHostKey, vexo::common::kVexoEmailValue, "|E  1", true);
  std::string mailed;
  output::ReportRun::Options options;
  options.Email = [&] {
    mailed = Text();
    output::EmailResult result;
    result.Sent = true;
    result.Method = output::kEmailerMethod;
    return result;
  };
  auto request = Request(GetParam());
  request.Output = vexo::runfront::OutputKind::Delimited;
  request.EmailAddress = "someone@example.com";
  const std::int32_t code = RunReport(request, options);
  registry->writeString(vexo::common::kHostKey, vexo::common::kVexoEmailValue, vexo::common::kVexoEmailDefault, true);
  EXPECT_EQ(code, kExitOk);
  ASSERT_GE(mailed.size(), 2u);
  EXPECT_EQ(mailed, Text());
  EXPECT_EQ(mailed.substr(mailed.size() - 2), "\r\n");
  EXPECT_EQ(mailed.front(), '"');
  EXPECT_EQ(mailed.find("records printed."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Reports, DataFileDelivery, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Direct" : "Sorted"; });

TEST_F(ReportRunTest, ScreenOutputOpensTheViewerOnTheReportFile) {
  testing_support::TempFolder programs;
  testing_support::RecordingProgram viewer(programs, "viewer");
  ScopedVariable variable(output::kViewerProgramVariable, viewer.path());
  auto request = Request();
  request.Output = vexo::runfront::OutputKind::Screen;
  request.OutputPath.clear();
  EXPECT_EQ(RunReport(request), kExitOk);
  const auto arguments = viewer.arguments();
  ASSERT_TRUE(arguments.has_value());
  ASSERT_EQ(arguments->size(), 1u);
  const std::string file = (*arguments)[0];
  EXPECT_EQ(file, state->Line.OutputFileName);
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(" records printed."), std::string::npos);
  std::filesystem::remove(file);
}

TEST_F(ReportRunTest, UnattendedScreenRunStartsNoViewer) {
  testing_support::TempFolder programs;
  testing_support::RecordingProgram viewer(programs, "viewer");
  ScopedVariable variable(output::kViewerProgramVariable, viewer.path());
  auto request = Request();
  request.Output = vexo::runfront::OutputKind::Screen;
  request.OutputPath.clear();
  request.Unattended = true;
  EXPECT_EQ(RunReport(request), kExitOk);
  EXPECT_FALSE(viewer.ran(std::chrono::milliseconds(300)));
  std::filesystem::remove(state->Line.OutputFileName);
}

// The first run of a report with an addendum keeps the main report for the
// second run, which writes both into the file.
TEST_F(ReportRunTest, PageCountPassPadsItsLastPageAndEndsWithItsPageNumber) {
  auto request = Request();
  request.PageCountPass = true;
  request.PageLength = 30;
  const std::int32_t code = RunReport(request);
  const std::string kept = vexo::common::KeptMainReportFor(state->Program.DataFolder, prepared.CommFilePath).report;
  std::vector<std::string> lines;
  std::ifstream in(kept, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GT(code, 0);
  // Every page is whole: the file ends on a page boundary.
  EXPECT_EQ(static_cast<int>(lines.size()), code * 30);
  EXPECT_EQ(Text(), "");  // the empty file the printing choices made for the report
  EXPECT_GE(view.Closed, 1);
  vexo::common::DropKeptMainReport(state->Program.DataFolder, prepared.CommFilePath);
  vexo::common::RemovePreparedDefinition(prepared.CommFilePath);
  std::filesystem::remove(prepared.CommFilePath);
}

TEST_F(ReportRunTest, DelayedRunClosesItsWindowAtTheEnd) {
  auto request = Request();
  request.Delayed = true;
  EXPECT_EQ(RunReport(request), kExitOk);
  EXPECT_GE(view.Closed, 1);
  EXPECT_TRUE(IsCountLine(Lines().back()));
  std::filesystem::remove(prepared.CommFilePath);
}

}  // namespace
}  // namespace kestrun
