// The real launcher (vexo-run-report, the report manager's Print) and its
// processor killed at each step of a run: what the run left in the office's
// data folder (its Communication file, definition, work files, whatever
// stood at the moment of the kill) goes with the next run, whatever its
// date; while the run is under way, another run's clean-up takes nothing of
// it; the user's own files stay. The next run comes at once: no age of a
// file is waited for.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "common/run_files/left_run_files.h"
#include "kestrun/exit_codes.h"
#include "platform/process/process.h"
#include "tests/kestrun/demo_office_run.h"
#include "tests/support/process_state.h"

namespace kestrun {
namespace {

namespace fs = std::filesystem;
using testing::DemoOffice;
using vexo::testsupport::ProcessState;

const std::string kKestrun = std::string(VEXO_BIN_DIR) + "/kestrun";
const std::string kTool = std::string(VEXO_BIN_DIR) + "/vexo-run-report";
constexpr auto kBound = std::chrono::minutes(3);  // only keeps a broken run from hanging the test

// vexo-run-report printing the demo office's fee journal to `file`.
platform::process::Command ToolRun(const std::string& file) {
  platform::process::Command command;
  command.arguments = {kTool,    "--data", DemoOffice::Get().Folder(), "--family", "t", "--report", "1",
                       "--set",  "01",     "--output", "text",      "--path",   file, "--replace",
                       "--unattended", "--kestrun", kKestrun};
  command.environment = {{"VEXO_REGISTRY", DemoOffice::Get().Registry()},
                         {"QT_QPA_PLATFORM", "offscreen"},
                         {"VEXO_VIEWER_PROGRAM", "none"},
                         {"VEXO_PDF_READER_PROGRAM", "none"}};
  return command;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The child process of `parent` (its processor), 0 while there is none.
pid_t ChildOf(pid_t parent) {
  const std::string tasks = "/proc/" + std::to_string(parent) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  pid_t found = 0;
  while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
    if (entry->d_name[0] == '.') continue;
    const std::string children = ReadAll(tasks + "/" + entry->d_name + "/children");
    if (!children.empty()) found = static_cast<pid_t>(std::stol(children));
  }
  if (dir) ::closedir(dir);
  return found;
}

// The run's stem ("VT4K2M"): run line columns 139-144 of the processor's
// first argument.
std::string StemOf(pid_t processor) {
  const std::string cmdline = ReadAll("/proc/" + std::to_string(processor) + "/cmdline");
  const std::size_t start = cmdline.find('\0');
  if (start == std::string::npos) return {};
  const std::string runLine = cmdline.substr(start + 1, cmdline.find('\0', start + 1) - start - 1);
  return runLine.size() >= 144 ? runLine.substr(138, 6) : std::string();
}

// The files of the run named by `stem` in the data folder, the work files
// the engine was making among them.
std::set<std::string> FilesOfRun(const std::string& stem) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(DemoOffice::Get().Folder())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(stem, 0) == 0 || name.rfind("." + stem, 0) == 0) names.insert(name);
  }
  return names;
}

bool Until(const std::function<bool()>& reached) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (!reached()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct KillPoint {
  const char* Name;
  // The processor's moment to be stopped at, given the run's stem.
  std::function<bool(const std::string& stem)> Reached;
  bool LauncherFirst;  // the launcher is killed before its processor
};

void PrintTo(const KillPoint& k, std::ostream* os) { *os << k.Name; }

class KilledRun : public ::testing::TestWithParam<KillPoint> {};

TEST_P(KilledRun, WhatItLeftGoesWithTheNextRunAndNothingElse) {
  const KillPoint& point = GetParam();
  const std::string folder = DemoOffice::Get().Folder();
  const std::vector<std::string> users = {"deposition.srt", "work1.srt", "notes.idx"};
  for (const std::string& name : users) std::ofstream(folder + "/" + name) << "the user's own";

  // The demo office's run is short: a run that ends before the point is
  // reached is started again (a few times at most).
  const std::string killedFile = DemoOffice::Get().ReportPath("killed-run.txt");
  platform::process::Child launcher;
  pid_t processor = 0;
  std::string stem;
  bool stopped = false;
  for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
    if (launcher.started()) launcher.wait();
    launcher = platform::process::start(ToolRun(killedFile));
    ASSERT_TRUE(launcher.started()) << launcher.error();
    processor = 0;
    ASSERT_TRUE(Until([&] { return (processor = ChildOf(launcher.pid())) != 0 || launcher.finished(); }));
    if (processor == 0) continue;
    stem.clear();
    if (!Until([&] { return !(stem = StemOf(processor)).empty() || ProcessState(processor) == 'Z'; }) || stem.empty())
      continue;
    Until([&] { return point.Reached(stem) || ProcessState(processor) == 'Z' || ProcessState(processor) == '?'; });
    if (::kill(processor, SIGSTOP) != 0) continue;
    Until([&] { return ProcessState(processor) != 'R' && ProcessState(processor) != 'S' && ProcessState(processor) != 'D'; });
    stopped = ProcessState(processor) == 'T' && point.Reached(stem);
    if (!stopped) ::kill(processor, SIGCONT);
  }
  ASSERT_TRUE(stopped) << "the run never stopped at the point";

  // Held where it stands: another run's clean-up (a stopped reader may
  // hold a product file, so the clean-up alone) leaves all of it.
  const std::set<std::string> left = FilesOfRun(stem);
  ASSERT_FALSE(left.empty());
  vexo::common::RemoveLeftRunFiles(folder);
  EXPECT_EQ(FilesOfRun(stem), left);

  // kill -9, in the case's order.
  if (point.LauncherFirst) ::kill(launcher.pid(), SIGKILL);
  ::kill(processor, SIGKILL);
  if (!point.LauncherFirst) ::kill(launcher.pid(), SIGKILL);
  launcher.wait();
  ASSERT_TRUE(Until([&] { return ProcessState(processor) == 'Z' || ProcessState(processor) == '?'; }));

  const std::string otherFile = DemoOffice::Get().ReportPath("other-run.txt");
  platform::process::Child next = platform::process::start(ToolRun(otherFile));
  ASSERT_TRUE(next.started());
  const auto ended = next.wait();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->code, kExitOk);
  EXPECT_EQ(FilesOfRun(stem), std::set<std::string>{});
  for (const std::string& name : users) {
    EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
    fs::remove(folder + "/" + name);
  }
  fs::remove(killedFile);
  fs::remove(otherFile);
}

// The processor has not yet read its Communication file (or has kept it).
bool CommunicationFileStands(const std::string& stem) {
  return fs::exists(DemoOffice::Get().Folder() + "/" + stem + ".txt") &&
         !fs::exists(DemoOffice::Get().Folder() + "/" + stem + "01.SRT");
}
bool SortFileStands(const std::string& stem) { return fs::exists(DemoOffice::Get().Folder() + "/" + stem + "01.SRT"); }

INSTANTIATE_TEST_SUITE_P(
    LauncherAndProcessor, KilledRun,
    ::testing::Values(KillPoint{"BeforeItReadsItsRun", CommunicationFileStands, false},
                      KillPoint{"BeforeItReadsItsRunLauncherFirst", CommunicationFileStands, true},
                      KillPoint{"WhileItSorts", SortFileStands, false},
                      KillPoint{"WhileItSortsLauncherFirst", SortFileStands, true}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kestrun
