// The delayed-run program as the report manager starts it, on a demo office:
// it runs a stored report a few seconds later, and a turn-off stops it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <filesystem>
#include <thread>

#include "common/constants.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "tests/platform/temp_folder.h"
#include "tools/demo-office/demo_office.h"
#include "vexos/manager/delayed_run_files.h"
#include "vexos/manager/delayed_run_notice.h"
#include "vexos/manager/delayed_schedule.h"
#include "vexos/manager/delayed_time.h"

namespace vexo::delayedrun {
namespace {

using Clock = std::chrono::system_clock;
using std::chrono::seconds;
namespace fs = std::filesystem;

const std::string kBin = VEXO_BIN_DIR;

// Polls `done` until it holds or `limit` has passed; whether it held.
template <typename Condition>
bool waitFor(Condition done, std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class DelayedRunProcess : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_office = new testing_support::TempFolder();
    platform::process::Command make;
    make.arguments = {kBin + "/vexo-demo-office", "--out", s_office->path(), "--size", "small"};
    auto child = platform::process::start(make);
    ASSERT_TRUE(child.started()) << child.error();
    auto status = child.wait();
    ASSERT_TRUE(status && status->code == 0) << "the demo office was not made";
  }
  static void TearDownTestSuite() { delete s_office; }

  std::string folder() const { return s_office->path(); }
  std::string registryPath() const { return folder() + "/registry.ini"; }

  std::vector<std::pair<std::string, std::string>> environment() const {
    return {{"VEXO_REGISTRY", registryPath()},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"VEXO_VIEWER_PROGRAM", "none"},
            {"VEXO_PDF_READER_PROGRAM", "none"}};
  }
  // Schedules the first transactions report into `output` at `at`, as the
  // report manager does: the run tool prepares the run line and the
  // Communication file and stores the command with its time and name.
  void schedule(const std::string& output, Clock::time_point at) {
    platform::process::Command command;
    command.arguments = {kBin + "/vexo-run-report", "--data", folder(), "--family", "t", "--report", "1", "--set",
                         demo_office::kDemoWorkstationId, "--output", "text", "--path", output, "--schedule",
                         manager::LongTimeText(manager::LocalTimeOfDay(at), {})};
    command.environment = environment();
    auto child = platform::process::start(command);
    ASSERT_TRUE(child.started()) << child.error();
    auto status = child.wait();
    ASSERT_TRUE(status && status->code == 0) << "the delayed run was not stored";
  }
  platform::process::Child startProgram(bool captureMessages = false) {
    platform::process::Command command;
    command.arguments = {kBin + "/vexo-delayed-run"};
    command.environment = environment();
    command.captureStandardError = captureMessages;
    platform::process::Child child = platform::process::start(command);
    EXPECT_TRUE(child.started()) << child.error();
    return child;
  }
  // The program's exit status once it ends within `limit`; a program still
  // running then is stopped and the test fails.
  int endOf(platform::process::Child& child, std::chrono::steady_clock::duration limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto status = child.wait([&] { return std::chrono::steady_clock::now() < deadline; });
    if (!status) {
      ::kill(child.pid(), SIGKILL);
      ADD_FAILURE() << "vexo-delayed-run did not end in time";
      return -1;
    }
    return status->code;
  }
  // The report was not run: its print file, which the printing choices
  // make empty, holds nothing.
  static bool nothingWritten(const std::string& output) {
    std::error_code error;
    return !fs::exists(output) || fs::file_size(output, error) == 0;
  }
  // The Communication file of the schedule stored now.
  std::string storedCommFile() const {
    platform::registry::Registry registry(registryPath());
    const auto stored = manager::ReadDelayedSchedule(registry);
    return stored ? manager::DelayedRunFilesOf(stored->command, folder()).commFile : std::string();
  }
  bool listening() const {
    std::string error;
    const std::string notices = manager::NoticeFolder(registryPath(), error);
    for (const auto& entry : fs::directory_iterator(notices))
      if (entry.path().extension() == ".sock") return true;
    return false;
  }

  static testing_support::TempFolder* s_office;
};

testing_support::TempFolder* DelayedRunProcess::s_office = nullptr;

// How the program names the day it will run on: "2026-12-16".
std::string dayText(Clock::time_point at) {
  const std::time_t t = Clock::to_time_t(at);
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

TEST_F(DelayedRunProcess, RunsTheStoredReportAtItsTime) {
  const std::string output = folder() + "/reports/delayed.txt";
  // A stored time of day already past when the program reads it means
  // tomorrow. A loaded machine can start the program that late; then the
  // test turns it off and schedules further ahead rather than wait a day.
  Clock::time_point due;
  std::optional<platform::process::Child> program;
  for (const seconds ahead : {seconds(5), seconds(20), seconds(60)}) {
    // Whole seconds, as the stored time has them.
    due = Clock::from_time_t(Clock::to_time_t(Clock::now() + ahead));
    schedule(output, due);
    program.emplace(startProgram(/*captureMessages=*/true));
    const std::string announced = "will run at " + dayText(due);
    std::string messages;
    ASSERT_TRUE(waitFor(
        [&] {
          messages = program->standardError();
          return messages.find("will run at") != std::string::npos;
        },
        seconds(60)))
        << messages;
    if (messages.find(announced) != std::string::npos) break;
    EXPECT_EQ(manager::SendTurnOffNotice(registryPath()), 1);
    EXPECT_EQ(endOf(*program, seconds(30)), 0);
    program.reset();
    // Scheduling made the print file empty; the next schedule makes it again.
    ASSERT_TRUE(nothingWritten(output));
    fs::remove(output);
  }
  ASSERT_TRUE(program.has_value()) << "the program never started before its time";
  const std::string commFile = storedCommFile();
  ASSERT_TRUE(fs::exists(commFile)) << commFile;
  EXPECT_EQ(endOf(*program, seconds(120)), 0);
  ASSERT_TRUE(fs::exists(output));
  const auto written = fs::last_write_time(output);
  const auto writtenAt = std::chrono::file_clock::to_sys(written);
  EXPECT_GE(writtenAt, due);  // not a moment early
  const std::string text = testing_support::TempFolder::read(output);
  EXPECT_NE(text.find("Fee Journal"), std::string::npos) << text.substr(0, 400);
  // The schedule was carried out: the settings no longer hold it, so the
  // report manager stops saying that the report is scheduled.
  platform::registry::Registry registry(registryPath());
  const auto left = manager::ReadDelayedSchedule(registry);
  ASSERT_TRUE(left.has_value());
  EXPECT_FALSE(left->scheduled());
  EXPECT_TRUE(left->command.empty());
  // The processor kept its Communication file for a run that might start
  // again; none will, and the program removed it.
  EXPECT_FALSE(fs::exists(commFile)) << commFile;
}

// Storing a schedule over an earlier one turns that one off as the report
// manager does: its Communication file goes and its waiting program closes.
TEST_F(DelayedRunProcess, ASecondScheduleTurnsTheFirstOff) {
  const std::string first = folder() + "/reports/first.txt";
  schedule(first, Clock::now() + std::chrono::hours(1));
  const std::string firstCommFile = storedCommFile();
  ASSERT_TRUE(fs::exists(firstCommFile)) << firstCommFile;
  platform::process::Child program = startProgram();
  ASSERT_TRUE(waitFor([&] { return listening(); }, seconds(30)));

  const std::string second = folder() + "/reports/second.txt";
  schedule(second, Clock::now() + std::chrono::hours(1));
  EXPECT_EQ(endOf(program, seconds(30)), 0);
  EXPECT_FALSE(fs::exists(firstCommFile)) << firstCommFile;
  const std::string secondCommFile = storedCommFile();
  EXPECT_NE(secondCommFile, firstCommFile);
  EXPECT_TRUE(fs::exists(secondCommFile)) << secondCommFile;
  platform::registry::Registry registry(registryPath());
  ASSERT_TRUE(registry.writeStrings(common::kHostKey, {{common::kDelayedReportValue, ""},
                                                       {common::kDelayedReportTimeValue, ""},
                                                       {common::kDelayedReportNameValue, ""}}));
  fs::remove(secondCommFile);
}

TEST_F(DelayedRunProcess, TheTurnOffNoticeStopsAWaitingProgram) {
  const std::string output = folder() + "/reports/turned-off.txt";
  schedule(output, Clock::now() + std::chrono::hours(1));
  platform::process::Child program = startProgram();
  ASSERT_TRUE(waitFor([&] { return listening(); }, seconds(30)));
  EXPECT_EQ(manager::SendTurnOffNotice(registryPath()), 1);
  EXPECT_EQ(endOf(program, seconds(30)), 0);
  EXPECT_TRUE(nothingWritten(output));
}

TEST_F(DelayedRunProcess, ANewProgramClosesTheOneItReplaces) {
  const std::string output = folder() + "/reports/replaced.txt";
  schedule(output, Clock::now() + std::chrono::hours(1));
  platform::process::Child first = startProgram();
  ASSERT_TRUE(waitFor([&] { return listening(); }, seconds(30)));
  platform::process::Child second = startProgram();
  EXPECT_EQ(endOf(first, seconds(30)), 0);
  ASSERT_TRUE(waitFor([&] { return listening(); }, seconds(30)));
  EXPECT_EQ(manager::SendTurnOffNotice(registryPath()), 1);  // only the second one is left
  EXPECT_EQ(endOf(second, seconds(30)), 0);
  EXPECT_TRUE(nothingWritten(output));
}

TEST_F(DelayedRunProcess, AScheduleRemovedWithoutANoticeIsNotRunEither) {
  const std::string output = folder() + "/reports/removed.txt";
  schedule(output, Clock::now() + std::chrono::hours(1));
  platform::process::Child program = startProgram();
  ASSERT_TRUE(waitFor([&] { return listening(); }, seconds(30)));
  platform::registry::Registry registry(registryPath());
  ASSERT_TRUE(registry.writeStrings(common::kHostKey, {{common::kDelayedReportValue, ""},
                                                       {common::kDelayedReportTimeValue, ""},
                                                       {common::kDelayedReportNameValue, ""}}));
  EXPECT_EQ(endOf(program, seconds(30)), 0);
  EXPECT_TRUE(nothingWritten(output));
}

TEST_F(DelayedRunProcess, AStoredCommandNamingAnotherProgramIsRefused) {
  const std::string marker = folder() + "/should-not-exist";
  platform::registry::Registry registry(registryPath());
  ASSERT_TRUE(registry.writeStrings(common::kHostKey, {{common::kDelayedReportValue, "/usr/bin/touch " + marker},
                                                       {common::kDelayedReportTimeValue, "9:30:00 PM"},
                                                       {common::kDelayedReportNameValue, "tFee Journal"}}));
  platform::process::Child program = startProgram();
  EXPECT_EQ(endOf(program, seconds(30)), 2);
  EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace vexo::delayedrun
