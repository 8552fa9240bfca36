// The real processor started as a separate process without a display, as
// the report manager starts it: its exit status (with the full code through
// the exit-code file), what its window showed, the Communication file it
// deletes or keeps, and the viewer and PDF reader a run nobody watches
// never starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <chrono>
#include <thread>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/run_files/kept_main_report.h"
#include "common/run_files/prepared_definition.h"
#include "kestrun/exit_codes.h"
#include "platform/paths/files.h"
#include "platform/process/process.h"
#include "tests/kestrun/demo_office_run.h"
#include "tests/kestrun/output/mail_stand_ins.h"
#include "tests/support/eventually.h"
#include "tests/support/process_state.h"
#include "tests/support/syscall_shim.h"

namespace kestrun {
namespace {

using testing::DemoOffice;
using vexo::testsupport::ProcessState;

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
  // vexo-run-report on the demo office with `words` after its data folder:
  // its exit status, and what it said in `said`.
  int RunTool(const std::vector<std::string>& words, std::string& said) const {
    platform::process::Command command;
    command.arguments = {std::string(VEXO_BIN_DIR) + "/vexo-run-report", "--data", DemoOffice::Get().Folder()};
    command.arguments.insert(command.arguments.end(), words.begin(), words.end());
    command.environment = Environment();
    command.captureStandardError = true;
    auto child = platform::process::start(command);
    EXPECT_TRUE(child.started()) << child.error();
    const auto status = child.wait();
    said = child.standardError();
    return status ? status->code : -1;
  }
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
  // The end says how many records the report holds and where it is: the
  // count of its count line.
  const std::string destination = window.at("destination");
  const std::string where = " records written to " + DemoOffice::Get().ReportPath("out.txt") + ".";
  ASSERT_GT(destination.size(), where.size());
  EXPECT_EQ(destination.substr(destination.size() - where.size()), where);
  const std::string count = destination.substr(0, destination.size() - where.size());
  EXPECT_EQ(window.at("preview-visible"), "yes");
  EXPECT_EQ(window.at("exit-code"), "0");
  EXPECT_FALSE(std::filesystem::exists(run.CommFilePath));
  // The preview shows the report's newest lines, as the file has them
  // without trailing blanks, and no more than its window holds.
  std::vector<std::string> fileLines;
  std::ifstream report(DemoOffice::Get().ReportPath("out.txt"), std::ios::binary);
  for (std::string line; std::getline(report, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(line.find_last_not_of(' ') + 1);
    fileLines.push_back(line);
  }
  std::vector<std::string> previewLines;
  const std::string preview = window.at("preview");
  for (std::size_t at = 0;;) {
    const std::size_t end = preview.find("\\n", at);
    previewLines.push_back(preview.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  ASSERT_GT(fileLines.size(), 1000u);
  EXPECT_TRUE(std::any_of(fileLines.begin(), fileLines.end(), [&](const std::string& line) {
    return line.find(count + " records printed.") != std::string::npos;
  })) << count;
  ASSERT_LE(previewLines.size(), fileLines.size());
  EXPECT_LE(previewLines.size(), 4000u);
  EXPECT_TRUE(std::equal(previewLines.begin(), previewLines.end(), fileLines.end() - previewLines.size()));
}

// Set-up of every family reaches the run and the process leaves no work
// file behind.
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

// The main report is kept in the user's private run folder, nothing beside
// the file where the user keeps files, below the home folder.
TEST_F(KestrunProcess, PdfOutputHidesThePreviewAndPageCountPassKeepsTheFile) {
  auto request = DemoOffice::Get().Request('C', 1);
  request.Output = vexo::runfront::OutputKind::Pdf;
  const std::string pdf = DemoOffice::Get().ReportPath("kestrun-process-test.pdf");
  ASSERT_EQ(pdf.rfind(std::string(std::getenv("HOME")) + "/", 0), 0u) << pdf << " does not lie below the home folder";
  request.OutputPath = pdf;
  request.PageCountPass = true;
  const auto run = vexo::runfront::PrepareRun(request);
  const vexo::common::KeptMainReportPlace kept =
      vexo::common::KeptMainReportFor(DemoOffice::Get().Folder(), run.CommFilePath);
  // The first run of a two-run report ends with its last page number.
  EXPECT_EQ(vexo::runfront::StartProcessor(kKestrun, run, Environment()), 1) << Window()["destination"];
  const auto window = Window();
  EXPECT_EQ(window.at("preview-visible"), "no");
  EXPECT_EQ(window.at("height"), "110");
  EXPECT_EQ(window.at("destination").find("Printing to"), std::string::npos);
  // The main report waits beside the file for its addendum, which writes both.
  EXPECT_NE(window.at("destination").find(" kept for the addendum, whose run writes them to " + pdf + " with its own."),
            std::string::npos)
      << window.at("destination");
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_FALSE(std::filesystem::exists(DemoOffice::Get().ReportPath(".kestrun-process-test.pdf.main")));
  EXPECT_TRUE(std::filesystem::exists(kept.report));
  EXPECT_TRUE(std::filesystem::exists(kept.seal));
  EXPECT_TRUE(std::filesystem::exists(run.CommFilePath));
  vexo::common::DropKeptMainReport(DemoOffice::Get().Folder(), run.CommFilePath);
  vexo::common::RemovePreparedDefinition(run.CommFilePath);
  std::filesystem::remove(run.CommFilePath);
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

// --- A run never writes what is not its own --------------------------------------------------------

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The run line with `name` as its output file (columns 93-134): what a run
// line written by hand could name, past the checks of the preparation.
void NameOutputFile(vexo::runfront::PreparedRun& run, const std::string& name) {
  std::string& line = run.Arguments.front();
  ASSERT_GE(line.size(), 134u);
  ASSERT_LE(name.size(), 42u);
  std::string field = name;
  field.resize(42, line.at(133));  // the blank the line is padded with
  line.replace(92, 42, field);
}

struct KeptOutput {
  const char* Name;    // a relative output path: a file of the data folder
  bool Delayed;        // a delayed run would replace the file
};

class KeptFileOutput : public KestrunProcess, public ::testing::WithParamInterface<KeptOutput> {};

TEST_P(KeptFileOutput, IsRefusedAndLeftAsItWas) {
  const std::string kept = DemoOffice::Get().Folder() + "/" + GetParam().Name;
  const std::string bytes = std::string("SQLite format 3\0", 16) + "records of the office";
  { std::ofstream(kept, std::ios::binary) << bytes; }
  auto request = DemoOffice::Get().Request('C', 1);
  request.Delayed = GetParam().Delayed;
  auto run = vexo::runfront::PrepareRun(request);
  NameOutputFile(run, GetParam().Name);
  EXPECT_EQ(vexo::runfront::StartProcessor(kKestrun, run, Environment()), kExitNoRun);
  EXPECT_EQ(FileBytes(kept), bytes);
  // A refused run leaves no Communication file behind; a delayed run's stays
  // for its program, which may start it again.
  EXPECT_EQ(std::filesystem::exists(run.CommFilePath), GetParam().Delayed);
  std::filesystem::remove(kept);
  std::filesystem::remove(run.CommFilePath);
}

INSTANTIATE_TEST_SUITE_P(OfficeFiles, KeptFileOutput,
                         ::testing::Values(KeptOutput{"Spare.qf", false}, KeptOutput{"Spare.qf", true},
                                           KeptOutput{"spare.ini", false}, KeptOutput{"VCSDAT77.QF", true},
                                           KeptOutput{"clients.txt", false}));

// A run line written by hand names a file of the data folder, a link to
// one or to the data folder, a link into the program folder, or the home
// folder's settings: the processor refuses it with the printing choices'
// message and writes nothing there. Names inside the office are given as
// the run line carries them, relative to the data folder (the office lies
// below the test's home folder, too deep for 42 columns).
struct ForeignOutput {
  const char* Name;
  // Makes the case in the office `folder` with the home folder `home`; gives
  // the output path for columns 93-134 and the file that must stay as it was.
  std::function<std::pair<std::string, std::string>(const std::string& folder, const std::string& home)> Make;
};

void PrintTo(const ForeignOutput& o, std::ostream* os) { *os << o.Name; }

class ForeignFileOutput : public KestrunProcess, public ::testing::WithParamInterface<ForeignOutput> {};

TEST_P(ForeignFileOutput, IsRefusedAndLeftAsItWas) {
  const std::string folder = DemoOffice::Get().Folder();
  const std::string home = folder + "/h";
  std::filesystem::create_directories(home);
  const auto [name, untouched] = GetParam().Make(folder, home);
  const std::string bytes = FileBytes(untouched);
  auto run = vexo::runfront::PrepareRun(DemoOffice::Get().Request('C', 1));
  NameOutputFile(run, name);
  auto environment = Environment();
  environment.emplace_back("HOME", home);
  EXPECT_EQ(vexo::runfront::StartProcessor(kKestrun, run, environment), kExitNoRun);
  EXPECT_EQ(FileBytes(untouched), bytes);
  EXPECT_FALSE(std::filesystem::exists(folder + "/n.txt"));
  EXPECT_FALSE(std::filesystem::exists(run.CommFilePath));
  std::error_code ignored;
  const std::string named = name.front() == '/' ? name : folder + "/" + name;
  for (const std::string& made : {named, untouched, folder + "/reports/s"}) std::filesystem::remove(made, ignored);
  std::filesystem::remove_all(home, ignored);
}

INSTANTIATE_TEST_SUITE_P(
    HandWritten, ForeignFileOutput,
    ::testing::Values(
        ForeignOutput{"AFileOfTheDataFolder",
                      [](const std::string& folder, const std::string&) {
                        std::ofstream(folder + "/letter.txt") << "a letter\r\n";
                        return std::make_pair(std::string("letter.txt"), folder + "/letter.txt");
                      }},
        ForeignOutput{"ALinkToAFileOfTheDataFolder",
                      [](const std::string& folder, const std::string&) {
                        std::ofstream(folder + "/letter.txt") << "a letter\r\n";
                        std::filesystem::create_symlink(folder + "/letter.txt", folder + "/reports/l.txt");
                        return std::make_pair(std::string("reports/l.txt"), folder + "/letter.txt");
                      }},
        ForeignOutput{"ALinkToTheDataFolder",
                      [](const std::string& folder, const std::string&) {
                        std::ofstream(folder + "/letter.txt") << "a letter\r\n";
                        std::filesystem::create_directory_symlink(folder, folder + "/reports/s");
                        return std::make_pair(std::string("reports/s/n.txt"), folder + "/letter.txt");
                      }},
        ForeignOutput{"ALinkIntoTheProgramFolder",
                      [](const std::string& folder, const std::string&) {
                        const std::string program = std::string(VEXO_BIN_DIR) + "/process-test-program-file.txt";
                        std::ofstream(program) << "a program file\r\n";
                        std::filesystem::create_symlink(program, folder + "/reports/p.txt");
                        return std::make_pair(std::string("reports/p.txt"), program);
                      }},
        ForeignOutput{"AHardLinkToASettingsFile",
                      [](const std::string& folder, const std::string&) {
                        std::ofstream(folder + "/Qcwfd.ini") << "[WFD]\r\n";
                        std::filesystem::create_hard_link(folder + "/Qcwfd.ini", folder + "/reports/h.txt");
                        return std::make_pair(std::string("reports/h.txt"), folder + "/Qcwfd.ini");
                      }},
        ForeignOutput{"AHardLinkToTheHomeFoldersSettings",
                      [](const std::string& folder, const std::string& home) {
                        std::ofstream(home + "/.profile") << "umask 022\n";
                        std::filesystem::create_hard_link(home + "/.profile", folder + "/reports/p.txt");
                        return std::make_pair(std::string("reports/p.txt"), home + "/.profile");
                      }},
        ForeignOutput{"TheHomeFoldersSettings",
                      [](const std::string&, const std::string& home) {
                        std::ofstream(home + "/.profile") << "umask 022\n";
                        return std::make_pair(std::string("h/.profile"), home + "/.profile");
                      }}),
    [](const auto& info) { return std::string(info.param.Name); });

// "Delete the existing file" keeps the earlier report, and its mode, until
// a run's report takes its place: a run that is killed, or never starts,
// leaves it as it was.
struct ReplacedOutput {
  const char* Name;
  vexo::runfront::OutputKind Kind;
  const char* File;
  const char* Earlier;
};

void PrintTo(const ReplacedOutput& o, std::ostream* os) { *os << o.Name; }

class ReplacedFile : public KestrunProcess, public ::testing::WithParamInterface<ReplacedOutput> {};

TEST_P(ReplacedFile, KeepsTheEarlierReportUntilARunSucceeds) {
  const ReplacedOutput& c = GetParam();
  auto request = DemoOffice::Get().Request('C', 1);
  request.Output = c.Kind;
  request.OutputPath = DemoOffice::Get().ReportPath(c.File);
  request.Existing = vexo::runfront::ExistingFile::Replace;
  { std::ofstream(request.OutputPath, std::ios::binary | std::ios::trunc) << c.Earlier; }
  ASSERT_EQ(::chmod(request.OutputPath.c_str(), 0600), 0);
  const auto mode = [&] { return std::filesystem::status(request.OutputPath).permissions(); };
  const auto privateMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

  // The choice is made; the processor is killed before its end.
  auto killed = vexo::runfront::PrepareRun(request);
  EXPECT_EQ(FileBytes(request.OutputPath), c.Earlier);
  platform::process::Command command;
  command.arguments.push_back(kKestrun);
  command.arguments.insert(command.arguments.end(), killed.Arguments.begin(), killed.Arguments.end());
  command.environment = Environment();
  platform::process::Child child = platform::process::start(command);
  ASSERT_TRUE(child.started()) << child.error();
  ::kill(child.pid(), SIGKILL);
  child.wait();
  EXPECT_EQ(FileBytes(request.OutputPath), c.Earlier);
  EXPECT_EQ(mode(), privateMode);
  std::filesystem::remove(killed.CommFilePath);

  // A run that succeeds puts its report in the file's place, in its mode.
  const auto run = vexo::runfront::PrepareRun(request);
  EXPECT_EQ(vexo::runfront::StartProcessor(kKestrun, run, Environment()), kExitOk);
  const std::string report = FileBytes(request.OutputPath);
  EXPECT_EQ(report.find(c.Earlier), std::string::npos);
  EXPECT_GT(report.size(), 100u);
  EXPECT_EQ(mode(), privateMode);
  std::filesystem::remove(request.OutputPath);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ReplacedFile,
    ::testing::Values(ReplacedOutput{"Text", vexo::runfront::OutputKind::Text, "replaced.txt", "earlier report\r\n"},
                      ReplacedOutput{"Data", vexo::runfront::OutputKind::Delimited, "replaced.csv", "\"earlier\"\r\n"},
                      ReplacedOutput{"Pdf", vexo::runfront::OutputKind::Pdf, "REPLACED.PDF", "%PDF-1.3 earlier"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(KestrunProcess, AnUnattendedDataExportWithAPdfPathWritesItsDataFile) {
  auto request = DemoOffice::Get().Request('C', 1);
  request.Output = vexo::runfront::OutputKind::Delimited;
  request.Unattended = true;
  request.OutputPath = DemoOffice::Get().ReportPath("clients-export.txt");
  std::filesystem::remove(request.OutputPath);
  auto run = vexo::runfront::PrepareRun(request);
  run.Arguments.push_back(DemoOffice::Get().ReportPath("clients-export.pdf"));
  EXPECT_EQ(vexo::runfront::StartProcessor(kKestrun, run, Environment()), kExitOk);
  const std::string data = FileBytes(request.OutputPath);
  EXPECT_NE(data.find("\"1001\",\""), std::string::npos) << data;
  EXPECT_FALSE(std::filesystem::exists(DemoOffice::Get().ReportPath("clients-export.pdf")));
  std::filesystem::remove(request.OutputPath);
}

TEST_F(KestrunProcess, TwoRunsWritingOneFileWriteOneWholeReportAfterTheOther) {
  auto request = DemoOffice::Get().Request('T', 1);
  request.OutputPath = DemoOffice::Get().ReportPath("two-runs.txt");
  request.Unattended = true;
  std::filesystem::remove(request.OutputPath);
  const auto single = vexo::runfront::PrepareRun(request);
  ASSERT_EQ(vexo::runfront::StartProcessor(kKestrun, single, Environment()), kExitOk);
  const std::string one = FileBytes(request.OutputPath);
  ASSERT_GT(one.size(), 1000u);
  std::filesystem::remove(request.OutputPath);
  request.Existing = vexo::runfront::ExistingFile::Append;
  // Both at once: each waits for the other's file to be whole.
  std::vector<platform::process::Child> children;
  for (int n = 0; n < 2; ++n) {
    const auto run = vexo::runfront::PrepareRun(request);
    platform::process::Command command;
    command.arguments.push_back(kKestrun);
    command.arguments.insert(command.arguments.end(), run.Arguments.begin(), run.Arguments.end());
    for (const auto& variable : Environment()) {
      if (variable.first != "KESTRUN_WINDOW_STATE") command.environment.push_back(variable);
    }
    // As every launcher does: the run's files stay held from their making to
    // the processor's end (the other run's clean-up leaves them alone).
    for (const auto& hold : run.Holds) command.heldFiles.push_back(hold->descriptor());
    children.push_back(platform::process::start(command));
    ASSERT_TRUE(children.back().started()) << children.back().error();
  }
  for (auto& child : children) {
    auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, kExitOk);
  }
  EXPECT_EQ(FileBytes(request.OutputPath), one + one);
  std::filesystem::remove(request.OutputPath);
}

// The run tool asked to append to a second name of a settings file refuses,
// with the printing choices' message, and the settings file stays as it was.
TEST_F(KestrunProcess, ToolRefusesToAppendThroughAHardLink) {
  const std::string folder = DemoOffice::Get().Folder();
  std::ofstream(folder + "/Qcwfd.ini") << "[WFD]\r\n";
  const std::string linked = DemoOffice::Get().ReportPath("h.txt");
  std::filesystem::create_hard_link(folder + "/Qcwfd.ini", linked);
  platform::process::Command command;
  command.arguments = {std::string(VEXO_BIN_DIR) + "/vexo-run-report", "--data", folder, "--family", "c",
                       "--report", "1", "--set", "01", "--output", "text", "--path", linked, "--append",
                       "--unattended", "--kestrun", kKestrun};
  command.environment = Environment();
  auto child = platform::process::start(command);
  ASSERT_TRUE(child.started()) << child.error();
  auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_NE(status->code, 0);
  EXPECT_EQ(FileBytes(folder + "/Qcwfd.ini"), "[WFD]\r\n");
  std::filesystem::remove(linked);
  std::filesystem::remove(folder + "/Qcwfd.ini");
}

// The hidden files beside the report `name`: staging files and writers' locks.
std::vector<std::string> HiddenFilesOf(const std::string& name) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(DemoOffice::Get().ReportPath(""))) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("." + name + ".", 0) == 0) names.push_back(file);
  }
  return names;
}

// Starts the processor on `run` and waits for it to end or to stop itself
// (a bound only keeps a broken run from hanging the test), with
// `environment` and `extra` set: true when it stopped, with `child` then
// still there to be killed or let go on.
bool StartsAndStops(platform::process::Child& child, const vexo::runfront::PreparedRun& run,
                    std::vector<std::pair<std::string, std::string>> environment,
                    const std::vector<std::pair<std::string, std::string>>& extra) {
  platform::process::Command command;
  command.arguments.push_back(kKestrun);
  command.arguments.insert(command.arguments.end(), run.Arguments.begin(), run.Arguments.end());
  command.environment = std::move(environment);
  command.environment.insert(command.environment.end(), extra.begin(), extra.end());
  child = platform::process::start(command);
  if (!child.started()) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  char state = ProcessState(child.pid());
  while (state != 'T' && state != 'Z' && state != '?' && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state = ProcessState(child.pid());
  }
  return state == 'T';
}

// A processor killed while it appends (its report in the file, not yet on
// disk) leaves the file longer; the next run cuts it back to the earlier
// report before it appends its own whole report, and keeps the file itself
// (its inode); nothing stays beside the file.
TEST_F(KestrunProcess, AKilledAppendIsCutBackByTheNextRun) {
  auto request = DemoOffice::Get().Request('T', 1);
  request.OutputPath = DemoOffice::Get().ReportPath("joined.txt");
  request.Unattended = true;
  const std::string earlier = "an earlier report\r\n";
  std::ofstream(request.OutputPath, std::ios::binary | std::ios::trunc) << earlier;
  struct stat before {};
  ASSERT_EQ(::stat(request.OutputPath.c_str(), &before), 0);
  request.Existing = vexo::runfront::ExistingFile::Append;

  const auto killed = vexo::runfront::PrepareRun(request);
  platform::process::Child child;
  ASSERT_TRUE(StartsAndStops(child, killed, Environment(),
                             testing_support::ShimEnvironment(
                                 {{"VEXO_SHIM_STOP", testing_support::ShimStop("fsync", "joined.txt")}})))
      << "the processor did not stop in its append";
  ::kill(child.pid(), SIGKILL);
  child.wait();
  const std::string left = FileBytes(request.OutputPath);
  ASSERT_GT(left.size(), earlier.size());
  ASSERT_EQ(left.substr(0, earlier.size()), earlier);
  const std::size_t part = left.size() - earlier.size();
  std::filesystem::remove(killed.CommFilePath);

  const auto run = vexo::runfront::PrepareRun(request);
  ASSERT_EQ(vexo::runfront::StartProcessor(kKestrun, run, Environment()), kExitOk);
  const std::string joined = FileBytes(request.OutputPath);
  EXPECT_EQ(joined.substr(0, earlier.size()), earlier);
  EXPECT_GT(joined.size(), earlier.size() + 1000);
  // One report after the earlier one, not the killed run's part and then it.
  EXPECT_LT(joined.size(), earlier.size() + part + part / 2) << "the killed run's part stayed";
  struct stat st {};
  ASSERT_EQ(::stat(request.OutputPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, before.st_ino);
  EXPECT_EQ(HiddenFilesOf("joined.txt"), std::vector<std::string>{});
  std::filesystem::remove(request.OutputPath);
}

// The variables that tests once used to stop a writer mean nothing to the
// shipped processor: set in a user's environment, even empty, an appending
// print runs through.
TEST_F(KestrunProcess, TestStopVariablesInTheEnvironmentChangeNothing) {
  auto request = DemoOffice::Get().Request('T', 1);
  request.OutputPath = DemoOffice::Get().ReportPath("stops.txt");
  request.Unattended = true;
  const std::string earlier = "an earlier report\r\n";
  std::ofstream(request.OutputPath, std::ios::binary | std::ios::trunc) << earlier;
  request.Existing = vexo::runfront::ExistingFile::Append;
  const auto run = vexo::runfront::PrepareRun(request);
  platform::process::Child child;
  const bool stopped = StartsAndStops(child, run, Environment(),
                                      {{"VEXO_TEST_STOP_IN_JOIN", ""},
                                       {"VEXO_TEST_STOP_BEFORE_PLACING", "stops.txt"},
                                       {"VEXO_TEST_STOP_WHILE_PLACING", "stops.txt"},
                                       {"VEXO_TEST_NAMED_STAGING", "1"}});
  if (stopped) ::kill(child.pid(), SIGKILL);
  const auto status = child.wait();
  ASSERT_FALSE(stopped) << "the processor stopped itself";
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, kExitOk);
  const std::string joined = FileBytes(request.OutputPath);
  EXPECT_EQ(joined.substr(0, earlier.size()), earlier);
  EXPECT_GT(joined.size(), earlier.size() + 1000);
  EXPECT_EQ(HiddenFilesOf("stops.txt"), std::vector<std::string>{});
  std::filesystem::remove(request.OutputPath);
}

// A link put in place of the print file while the run reads its records,
// once the run has judged its run line: the run judges the file again when
// it opens it and when it puts its report in place, so it fails and writes
// nothing. The settings file the link leads to stays as it was, and so does
// what was put under the name (a second name of the settings file too).
struct Planted {
  const char* Name;
  vexo::runfront::OutputKind Kind;
  vexo::runfront::ExistingFile Existing;
  const char* File;
  bool HardLink;  // a second name of the settings file, not a symbolic link
};

void PrintTo(const Planted& p, std::ostream* os) { *os << p.Name; }

class PlantedDuringTheRun : public KestrunProcess, public ::testing::WithParamInterface<Planted> {};

TEST_P(PlantedDuringTheRun, IsNeverWrittenThrough) {
  const Planted& c = GetParam();
  const std::string folder = DemoOffice::Get().Folder();
  const std::string settings = folder + "/Qcwfd.ini";
  std::ofstream(settings, std::ios::binary | std::ios::trunc) << "[WFD]\r\n";
  auto request = DemoOffice::Get().Request('T', 1);
  request.Output = c.Kind;
  request.Existing = c.Existing;
  request.Unattended = true;
  request.OutputPath = DemoOffice::Get().ReportPath(c.File);
  std::ofstream(request.OutputPath, std::ios::binary | std::ios::trunc) << "earlier report\r\n";
  const auto run = vexo::runfront::PrepareRun(request);

  // Another run writes the file: this one waits for it once its set-up is
  // over (its Communication file gone) and it has reached its output.
  auto held = std::make_unique<platform::paths::WriteLock>(request.OutputPath);
  ASSERT_TRUE(held->locked()) << held->error();
  platform::process::Command command;
  command.arguments.push_back(kKestrun);
  command.arguments.insert(command.arguments.end(), run.Arguments.begin(), run.Arguments.end());
  command.environment = Environment();
  platform::process::Child child = platform::process::start(command);
  ASSERT_TRUE(child.started()) << child.error();
  ASSERT_EVENTUALLY(!std::filesystem::exists(run.CommFilePath)) << "the run's set-up did not end";
  const std::string planted = request.OutputPath + ".planted";
  if (c.HardLink) {
    std::filesystem::create_hard_link(settings, planted);
  } else {
    std::filesystem::create_symlink(settings, planted);
  }
  std::filesystem::rename(planted, request.OutputPath);
  held.reset();
  const auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, kExitRunFailed);

  EXPECT_EQ(FileBytes(settings), "[WFD]\r\n");
  EXPECT_EQ(std::filesystem::is_symlink(request.OutputPath), !c.HardLink);
  EXPECT_EQ(std::filesystem::hard_link_count(settings), c.HardLink ? 2u : 1u);
  EXPECT_EQ(HiddenFilesOf(c.File), std::vector<std::string>{});
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_NE(entry.path().filename().string().rfind(".Qcwfd.ini.", 0), 0u) << entry.path();
  }
  std::filesystem::remove(request.OutputPath);
  std::filesystem::remove(settings);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, PlantedDuringTheRun,
    ::testing::Values(Planted{"AppendedText", vexo::runfront::OutputKind::Text, vexo::runfront::ExistingFile::Append,
                              "planted-append.txt", false},
                      Planted{"ReplacedText", vexo::runfront::OutputKind::Text, vexo::runfront::ExistingFile::Replace,
                              "planted-replace.txt", false},
                      Planted{"ReplacedPdf", vexo::runfront::OutputKind::Pdf, vexo::runfront::ExistingFile::Replace,
                              "PLANTED.PDF", false},
                      Planted{"AppendedTextThroughASecondName", vexo::runfront::OutputKind::Text,
                              vexo::runfront::ExistingFile::Append, "planted-hard.txt", true}),
    [](const auto& info) { return std::string(info.param.Name); });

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
  EXPECT_NE(Window().at("destination").find(" records shown on the screen ("), std::string::npos)
      << Window().at("destination");
  EXPECT_EQ(Window().at("caption"), "QUILLCASTOR VEXO for Docket Calendar");
}

// A page-count pass ends with its last page number, whose low byte is its
// status: the tool tells the page and no fault, also where that byte is 0.
TEST_F(KestrunProcess, ToolTellsAPageCountAsAPageCount) {
  const std::string counter = DemoOffice::Get().Folder() + "/count-256-pages";
  std::ofstream(counter) << "#!/bin/sh\nprintf '256\\n' > \"$VEXO_EXIT_CODE_FILE\"\nexit 0\n";
  std::filesystem::permissions(counter, std::filesystem::perms::owner_all);
  std::string said;
  EXPECT_EQ(RunTool({"--family", "c", "--report", "1", "--set", "01", "--output", "text", "--path",
                     DemoOffice::Get().ReportPath("counted.txt"), "--replace", "--unattended", "--page-count",
                     "--kestrun", counter},
                    said),
            0);
  EXPECT_EQ(said.find("exit code"), std::string::npos) << said;
  std::filesystem::remove(counter);
}

// A delayed run the tool cannot store (here: a time it cannot read) leaves
// none of the run's files: no empty file under the report's name, and no
// Communication file with its definition in the data folder.
TEST_F(KestrunProcess, AScheduleNotStoredLeavesNoFileOfTheRun) {
  const std::string path = DemoOffice::Get().ReportPath("never-scheduled.txt");
  std::filesystem::remove(path);
  const auto runFiles = [] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(DemoOffice::Get().Folder())) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".txt" || extension == ".def") names.insert(entry.path().filename().string());
    }
    return names;
  };
  const std::set<std::string> before = runFiles();
  std::string said;
  EXPECT_EQ(RunTool({"--family", "c", "--report", "1", "--set", "01", "--output", "text", "--path", path,
                     "--schedule", "at no time"},
                    said),
            2)
      << said;
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(runFiles(), before);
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
