/*
 * Keeps one delayed report run per workstation in a ScheduleStore. DelayedExecution caches the
 * stored name and time in m_values, refreshed by load(). It answers whether a list entry is the
 * scheduled one, and it turns off, forgets or renames the schedule. schedule() asks about any
 * existing schedule and asks for the time, then hands a DelayedLaunch to the print dispatch. The
 * schedule is kept only if that launch writes it with the processor command and starts the
 * delayed-run program; otherwise it is turned off. DelayedRunProgram starts that program and
 * tracks its child processes.
 */
#include "vexos/manager/delayed_execution.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "common/constants.h"
#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/ui/ui.h"
#include "vexos/manager/delayed_run_notice.h"
#include "vexos/store/record_text.h"

namespace vexo::manager {

namespace {

// Only the blank character is trimmed, not tabs; an all-blank text gives "".
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The recorded name (family letter + name) names the entry of this family.
// The schedule names its report by the family's letter and the report's name.
bool namesEntry(const std::string& recorded, store::ReportFamily family, const std::string& entryName) {
  // Both names are trimmed, so a recorded letter plus "Sales" matches the entry "Sales" padded
  // with blanks.
  return !recorded.empty() && recorded[0] == store::FamilyLetter(family) &&
         trimmed(recorded.substr(1)) == trimmed(entryName);
}

// Fourteen characters, as the list holds names.
std::string padded14(const std::string& name) {
  // Longer names are cut to 14 characters; shorter ones are padded with blanks.
  std::string out = name.substr(0, std::min<std::size_t>(name.size(), 14));
  out.resize(14, ' ');
  return out;
}

}  // namespace

bool DelayedLaunch::launch(const std::string& processorCommand) {
  // Each DelayedLaunch acts at most once; a second call returns false without writing anything.
  if (m_called) return false;
  m_called = true;
  DelayedSchedule schedule = m_pending;
  schedule.command = processorCommand;
  // The schedule, with its command, is written before the program starts. With an empty command,
  // nothing is written or started.
  if (processorCommand.empty() || !m_store.write(schedule)) return false;
  // The starter returns an error text, empty on success; having no starter counts as a failure
  // with the text given here.
  const std::string why = m_starter ? m_starter() : std::string("no delayed-run program is configured");
  if (!why.empty()) {
    // The reason goes to stderr, while the user sees the fixed message. The written schedule stays
    // until the caller turns it off.
    std::fprintf(stderr, "delayed run: %s\n", why.c_str());
    platform::ui::showError(kDelayedProgramStartFailed);
    return false;
  }
  m_launched = true;
  return true;
}

DelayedExecution::DelayedExecution(ScheduleStore& store, DelayedRunStarter starter, TurnOffNotifier notifier,
                                   common::FormatSettings format)
    : m_store(store), m_starter(std::move(starter)), m_notifier(std::move(notifier)), m_format(std::move(format)) {}

void DelayedExecution::load() {
  // When the store yields nothing, m_values keep their earlier values.
  if (std::optional<DelayedSchedule> stored = m_store.read()) m_values = {stored->name, stored->time};
}

bool DelayedExecution::isScheduled(store::ReportFamily family, const std::string& entryName) const {
  return namesEntry(m_values.name, family, entryName);
}

std::string DelayedExecution::statusText(store::ReportFamily family, const std::string& entryName) const {
  // An entry that is not scheduled shows just its name.
  if (!isScheduled(family, entryName)) return entryName;
  return entryName + " is scheduled to execute at " + m_values.time;
}

std::string DelayedExecution::savedDesignNote(store::ReportFamily family, const std::string& entryName) const {
  if (!isScheduled(family, entryName)) return {};
  return "The delayed run of " + store::TrimRight(entryName) + " at " + m_values.time +
         " prints the report as it was when the run was scheduled, without the changes just saved. "
         "Schedule it again to print them.";
}

bool DelayedExecution::turnOff() {
  // The run's files are named by its stored command only.
  std::optional<DelayedSchedule> stored;
  // The stored command is read before the write below clears it, and only when there is a remover
  // to give it to.
  if (m_removeRunFiles) stored = m_store.read();
  // Writing an empty schedule is how the schedule is cleared.
  const bool cleared = m_store.write({});
  if (cleared) {
    m_values = {};
    // Run files are removed only after the clear has succeeded, and only for a non-empty stored
    // command.
    if (stored && !stored->command.empty()) m_removeRunFiles(stored->command);
  } else {
    load();  // show what is still stored
  }
  // The program is told even when the values stay: the user asked it to stop.
  if (m_notifier) m_notifier();
  return cleared;
}

bool DelayedExecution::forget(store::ReportFamily family, const std::string& entryName) {
  load();  // what is stored now: another window may have scheduled since
  // When this entry is not the scheduled one, there is nothing to forget, and that counts as
  // success.
  if (!isScheduled(family, entryName)) return true;
  return turnOff();
}

bool DelayedExecution::rename(store::ReportFamily family, const std::string& oldName, const std::string& newName) {
  std::optional<DelayedSchedule> stored = m_store.read();
  // A store that cannot be read counts as a failed rename.
  if (!stored) return false;
  if (!namesEntry(stored->name, family, oldName)) {
    // Another report is scheduled: the cache is refreshed and nothing is written.
    m_values = {stored->name, stored->time};
    return true;
  }
  // Only the name changes; the stored time and command are written back as they were.
  stored->name = std::string(1, store::FamilyLetter(family)) + trimmed(newName);
  if (!m_store.write(*stored)) {
    load();
    return false;
  }
  m_values = {stored->name, stored->time};
  return true;
}

ScheduleOutcome DelayedExecution::schedule(const SelectedReport& report, RunTimePrompter& prompter,
                                           const PrintDispatch& dispatch) {
  // A case manager report runs inside VEXOS, and the delayed-run program only
  // starts the report processor: say so before anything is asked or changed.
  if (report.family == store::ReportFamily::CaseManager) {
    platform::ui::showInformation(CaseManagerNotDelayedText(report.reportName));
    return ScheduleOutcome::Unchanged;
  }
  // 1. One delayed report per workstation: an existing one is replaced only
  // once the user agrees, and only after it has been turned off.
  load();
  const std::string recorded = m_values.name;
  std::optional<TimeOfDay> initial;
  if (!recorded.empty()) {
    const std::string recordedName = trimmed(recorded.substr(1));
    if (namesEntry(recorded, report.family, report.entryName)) {
      if (!platform::ui::askYesNo(recordedName + " is already scheduled for delayed printing." + "\r" + "\r" +
                                  "Do you wish to change the execution time or printing choices?"))
        return ScheduleOutcome::Unchanged;
      // Rescheduling the same report starts the picker at its stored time. If that time does not
      // parse, the picker starts at the current time.
      initial = ParseLongTime(m_values.time, m_format);
    } else if (!platform::ui::askYesNo(
                   "Quillcastor allows only one VEXO report to be printed on a delayed basis per workstation.\r\r"
                   "You have already setup " +
                   DelayedFamilyText(recorded[0]) + "report " + "'" + recordedName + "'" +
                   " for delayed printing. Do you wish to replace it with " + "'" + padded14(report.entryName) +
                   "'?")) {
      return ScheduleOutcome::Unchanged;
    }
    // The old schedule is turned off before the time is asked for. So a cancel afterwards leaves
    // no schedule at all.
    if (!turnOff()) return ScheduleOutcome::Unchanged;
  }

  // 2-3. The time.
  std::optional<TimeOfDay> time = prompter.askRunTime(
      report.reportName, initial.value_or(LocalTimeOfDay(std::chrono::system_clock::now())));
  if (!time) {
    // Clears the store even when nothing was scheduled; the notifier still runs.
    turnOff();
    return ScheduleOutcome::NotScheduled;
  }
  DelayedSchedule pending;
  pending.time = LongTimeText(*time, m_format);
  pending.name = std::string(1, store::FamilyLetter(report.family)) + report.reportName;

  // 4. The print, whose launch stores the schedule and starts the program.
  DelayedLaunch launch(m_store, m_starter, pending);
  // The dispatch is expected to call launch(). An empty dispatch, or one that never calls it,
  // leaves launched() false.
  if (dispatch) dispatch(launch);
  if (!launch.launched()) {
    // Clears any schedule that launch() wrote before its program failed to start.
    turnOff();
    return ScheduleOutcome::NotScheduled;
  }
  m_values = {pending.name, pending.time};
  return ScheduleOutcome::Scheduled;
}

std::string DelayedFamilyText(char family) {
  switch (family) {
    // Each text ends in a blank because the message puts "report" right after it; an unknown
    // letter adds nothing.
    case 'c': return "the VEXO for Cases ";
    case 'd': return "the VEXO for Docket Calendar ";
    case 't': return "the VEXO for Transactions ";
    case 'r': return "the VEXO for Revenue Allocation ";
    case 'm': return "the VEXO for Case Manager ";
    default: return "";
  }
}

std::string CaseManagerNotDelayedText(const std::string& reportName) {
  return "Case Manager VEXO reports cannot be printed at a later time; they are printed while you wait.\r\r"
         "Use Print to print " + reportName + " now.";
}

std::string DelayedExecutionCaption(const std::string& reportName) {
  return "&Print " + reportName + " at a later time...";
}

std::string TurnOffDelayedCaption(const std::string& reportName) {
  return "&Turn off delayed printing of " + reportName;
}

std::string DelayedRunProgram::start() {
  // A program named in the registry under the host key takes precedence. A missing or empty value
  // falls back to the program folder's default name.
  std::string program = m_config.registry().readString(common::kHostKey, kDelayedRunProgramValue).value_or("");
  if (program.empty()) program = platform::paths::join(m_programFolder, kDelayedRunProgramName);
  platform::process::Command command;
  command.arguments = {program};
  platform::process::Child child = platform::process::start(command);
  // The error text is returned; an empty text means the program started.
  if (!child.started()) return child.error();
  // Started children are kept so that ended() can poll them later.
  m_running.push_back(std::move(child));
  return {};
}

bool DelayedRunProgram::ended() {
  const auto before = m_running.size();
  // Finished children are dropped; the result is true when at least one finished since the last
  // call.
  std::erase_if(m_running, [](platform::process::Child& child) { return child.finished(); });
  return m_running.size() != before;
}

TurnOffNotifier LocalTurnOffNotifier(const platform::registry::Registry& registry) {
  // The registry file's path is captured by value, and each call of the notifier sends the
  // turn-off notice to that path.
  return [path = registry.filePath()] { SendTurnOffNotice(path); };
}

}  // namespace vexo::manager
