#include "tools/delayed-run/delayed_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "common/constants.h"
#include "common/run_files/prepared_definition.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/run_line.h"
#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "vexos/manager/delayed_run_files.h"
#include "vexos/manager/delayed_run_notice.h"
#include "vexos/manager/delayed_schedule.h"
#include "vexos/manager/delayed_time.h"

namespace vexo::delayedrun {

namespace {

using Clock = std::chrono::system_clock;
using manager::DelayedSchedule;

constexpr char kDelayedMark[] = "DELAYD";
constexpr std::size_t kMostArguments = 4;  // run line, PDF path, the quoted fourth argument, "@"

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

std::string dateAndTime(Clock::time_point moment) {
  const std::time_t t = Clock::to_time_t(moment);
  std::tm local{};
  ::localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// One line of the program's log.
std::ostream& say(std::ostream& log) { return log << "vexo-delayed-run: "; }

struct Plan {
  DelayedSchedule schedule;
  std::vector<std::string> arguments;
  Clock::time_point due;
};

// The schedule as stored now, checked; nothing (told on `log`) when there is
// none or it is refused, with `status` saying which.
std::optional<Plan> readPlan(const RunnerOptions& options, std::ostream& log, int& status) {
  platform::registry::Registry registry(options.registryPath);
  std::optional<DelayedSchedule> schedule = manager::ReadDelayedSchedule(registry);
  if (!schedule) {
    say(log) << "The settings file " << options.registryPath << " cannot be read: " << registry.lastError() << "\n";
    status = kRefused;
    return std::nullopt;
  }
  if (!schedule->scheduled()) {
    say(log) << "No report is scheduled for delayed printing.\n";
    status = kRanOrTurnedOff;
    return std::nullopt;
  }
  const std::optional<manager::TimeOfDay> time = manager::ParseLongTime(schedule->time, {});
  if (!time) {
    say(log) << "The delayed printing time \"" << schedule->time << "\" is not a time of day; nothing is run.\n";
    status = kRefused;
    return std::nullopt;
  }
  std::string error;
  std::optional<std::vector<std::string>> arguments =
      CheckedProcessorCommand(schedule->command, options.processor, error);
  if (!arguments) {
    say(log) << "The stored delayed printing command is refused: " << error << "\n";
    status = kRefused;
    return std::nullopt;
  }
  return Plan{*schedule, std::move(*arguments), manager::NextOccurrence(*time, Clock::now())};
}

}  // namespace

std::optional<std::vector<std::string>> CheckedProcessorCommand(const std::string& stored,
                                                                const std::string& processor, std::string& error) {
  std::optional<std::vector<std::string>> words = SplitCommandLine(stored, error);
  if (!words) return std::nullopt;
  if (words->empty()) {
    error = "it is empty";
    return std::nullopt;
  }
  const std::string program = platform::paths::fromWindows(words->front());
  const std::optional<std::string> found =
      program.empty() || program.front() != '/' ? std::nullopt : platform::paths::findExisting(program);
  if (!found || !sameFile(*found, processor)) {
    error = "it names the program \"" + words->front() + "\"; only the report processor " + processor +
            " is started";
    return std::nullopt;
  }
  if (words->size() < 2 || kestrun::setup::DecodeRunLine(words->at(1)).rfind(kDelayedMark, 0) != 0) {
    error = "its run line does not begin with \"DELAYD\"";
    return std::nullopt;
  }
  if (words->size() - 1 > kMostArguments) {
    error = "it has " + std::to_string(words->size() - 1) + " arguments; the processor takes at most " +
            std::to_string(kMostArguments);
    return std::nullopt;
  }
  std::vector<std::string> arguments{processor};
  arguments.insert(arguments.end(), words->begin() + 1, words->end());
  return arguments;
}

namespace {

// Empties the three stored values when they still hold `done`, judged under
// the registry's write lock, so a schedule the manager stores meanwhile stays.
// The run's Communication file and its definition, kept by the processor for
// a run that may be started again, go with them: nothing starts this run again.
void forgetCarriedOut(const RunnerOptions& options, const DelayedSchedule& done, std::ostream& log) {
  platform::registry::Registry registry(options.registryPath);
  bool written = false;
  if (!registry.writeStringsIfStill(common::kHostKey,
                                    {{common::kDelayedReportValue, done.command},
                                     {common::kDelayedReportTimeValue, done.time},
                                     {common::kDelayedReportNameValue, done.name}},
                                    {{common::kDelayedReportValue, ""},
                                     {common::kDelayedReportTimeValue, ""},
                                     {common::kDelayedReportNameValue, ""}},
                                    written)) {
    say(log) << "The finished schedule could not be removed from " << options.registryPath << ": "
             << registry.lastError() << "\n";
    return;
  }
  if (!written) return;  // another schedule was stored meanwhile; what it replaced went then
  const std::string dataFolder = kestrun::setup::DataFolderOf(
      kestrun::setup::ReadRegistrySetting(registry, common::kPhysicalNameValue, true));
  const std::string commFile = manager::DelayedRunFilesOf(done.command, dataFolder).commFile;
  if (commFile.empty()) return;
  common::RemoveUnheldRunFiles(commFile);
  if (struct stat st; ::lstat(commFile.c_str(), &st) == 0)
    say(log) << "The run's Communication file " << commFile << " could not be removed.\n";
}

}  // namespace

int RunDelayedReport(const RunnerOptions& options, std::ostream& log) {
  // One program serves a schedule: one still waiting for a schedule that has
  // since been replaced is told to close. Then listen, so that a turn-off
  // sent from here on is heard.
  if (const int older = manager::SendTurnOffNotice(options.registryPath); older > 0)
    say(log) << "Told " << older << " earlier delayed-run program(s) to close.\n";
  manager::TurnOffListener listener(options.registryPath);
  if (!listener.listening())
    say(log) << "Turn-off notices cannot be received (" << listener.error() << "); the settings are watched instead.\n";

  int status = kRanOrTurnedOff;
  std::optional<Plan> plan = readPlan(options, log, status);
  if (!plan) return status;
  say(log) << "\"" << plan->schedule.name.substr(1) << "\" will run at " << dateAndTime(plan->due) << ".\n" << std::flush;

  // Wait for the time, a turn-off notice, or a changed schedule.
  while (Clock::now() < plan->due) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(plan->due - Clock::now());
    const auto wait = std::max(std::chrono::milliseconds(1), std::min(left, options.recheck));
    if (listener.listening()) {
      if (listener.waitForNotice(wait)) {
        say(log) << "Delayed printing was turned off.\n";
        return kRanOrTurnedOff;
      }
    } else {
      std::this_thread::sleep_for(wait);
    }
    std::optional<Plan> now = readPlan(options, log, status);
    if (!now) return status;  // turned off (or spoilt) without a notice
    if (now->schedule != plan->schedule) {
      plan = std::move(now);
      say(log) << "The schedule changed: \"" << plan->schedule.name.substr(1) << "\" will run at "
          << dateAndTime(plan->due) << ".\n" << std::flush;
    }
  }

  platform::process::Command command;
  command.arguments = plan->arguments;
  platform::process::Child child = platform::process::start(command);
  if (!child.started()) {
    say(log) << "The report processor could not be started: " << child.error() << "\n";
    return kNotStarted;
  }
  say(log) << "Started the report processor for \"" << plan->schedule.name.substr(1) << "\".\n" << std::flush;
  // A turn-off while the report runs lets it finish on its own; this program ends.
  std::optional<platform::process::ExitStatus> ended =
      child.wait([&] { return !listener.waitForNotice(std::chrono::milliseconds(0)); });
  if (!ended) {
    say(log) << "Delayed printing was turned off; the report already started runs to its end.\n";
    return kRanOrTurnedOff;
  }
  say(log) << "The report processor ended with exit code " << ended->code << ".\n";
  // The schedule has been carried out: the report manager reads that it is
  // over, unless it was changed meanwhile (a new schedule is left alone).
  forgetCarriedOut(options, plan->schedule, log);
  // The processor's code as an 8-bit status; a failure never folds to 0.
  const int low = static_cast<int>(static_cast<std::uint32_t>(ended->code) & 0xFFu);
  return ended->code != 0 && low == 0 ? 1 : low;
}

}  // namespace vexo::delayedrun
