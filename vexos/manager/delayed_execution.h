// Printing a report at a later time: the popup commands that schedule the
// workstation's one delayed report and turn the schedule off, without widgets.
//
// States (of the stored schedule, delayed_schedule.h):
//   not scheduled --schedule(): time chosen, dispatch launched--> scheduled
//   scheduled --turnOff(), or schedule() of any report once confirmed--> not scheduled
// While schedule() runs the Print dispatch, the chosen time and name wait in
// a DelayedLaunch; the launcher's launch() stores them with the processor
// command in one write and starts the delayed-run program. A dispatch that
// does not get that far (the printing choices cancelled, a failed start)
// leaves no schedule behind. Every turn-off also tells a running delayed-run
// program to close (delayed_run_notice.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/format_settings.h"
#include "platform/process/process.h"
#include "vexos/manager/delayed_schedule.h"
#include "vexos/manager/delayed_time.h"
#include "vexos/store/report_family.h"

namespace vexo::manager {

// The report the popup menu acts on.
struct SelectedReport {
  store::ReportFamily family = store::ReportFamily::Cases;
  std::string entryName;   // the list entry's name (transactions and revenue allocation: without the type digit)
  std::string reportName;  // SelectedReportName: the report's trimmed name
};

// `DelayedReportValues`: what the window shows of the schedule.
struct DelayedReportValues {
  std::string name;  // family letter + report name
  std::string time;
};

// The timed-run dialog: the run time for `reportName`, or nothing when cancelled.
class RunTimePrompter {
 public:
  virtual ~RunTimePrompter() = default;
  virtual std::optional<TimeOfDay> askRunTime(const std::string& reportName, const TimeOfDay& initial) = 0;
};

// Starts the delayed-run program: "" when started, else why not.
using DelayedRunStarter = std::function<std::string()>;
// Tells running delayed-run programs that the schedule was turned off.
using TurnOffNotifier = std::function<void()>;
// Removes the files of a run that was turned off, given its stored command.
using RunFilesRemover = std::function<void(const std::string& command)>;

// Handed to the Print dispatch while it runs the scheduled print
// (`DelayedRun` is true exactly while one exists). The launcher calls
// launch() with the processor command line in place of starting the processor.
class DelayedLaunch {
 public:
  DelayedLaunch(ScheduleStore& store, const DelayedRunStarter& starter, DelayedSchedule pending)
      : m_store(store), m_starter(starter), m_pending(std::move(pending)) {}

  // Stores the command with the chosen time and name (all three or none) and
  // starts the delayed-run program. True when both were done; a failure has
  // been reported. Only the first call does anything.
  bool launch(const std::string& processorCommand);
  bool launched() const { return m_launched; }
  // The schedule launch() stores, without its command.
  const DelayedSchedule& pending() const { return m_pending; }

 private:
  ScheduleStore& m_store;
  const DelayedRunStarter& m_starter;
  DelayedSchedule m_pending;
  bool m_called = false;
  bool m_launched = false;
};

// The Print dispatch of the selected report, as from the Print button, run as
// a delayed print; the manager window fills it in from its run dispatch.
using PrintDispatch = std::function<void(DelayedLaunch&)>;

enum class ScheduleOutcome {
  Unchanged,     // the user kept the schedule as it was
  Scheduled,     // the report is scheduled and the delayed-run program started
  NotScheduled,  // no schedule is left (cancelled, or a step failed and said so)
};

class DelayedExecution {
 public:
  DelayedExecution(ScheduleStore& store, DelayedRunStarter starter, TurnOffNotifier notifier,
                   common::FormatSettings format = {});

  // Every turn-off of a stored run then removes that run's files.
  void setRunFilesRemover(RunFilesRemover remover) { m_removeRunFiles = std::move(remover); }

  // `LoadManagerSettings`: the window's values from the store.
  void load();
  const DelayedReportValues& values() const { return m_values; }

  // The list entry `entryName` of `family` is the scheduled report (drawn on
  // gray; the only one whose turn-off item is enabled).
  bool isScheduled(store::ReportFamily family, const std::string& entryName) const;
  // Status panel 0 for the entry: its name, for the scheduled report followed
  // by " is scheduled to execute at " + the time.
  std::string statusText(store::ReportFamily family, const std::string& entryName) const;
  // What the person is told when the report `entryName` of `family` was
  // just saved while it is the scheduled report: its run prints the
  // definition it was prepared with, not the saved changes. "" for any
  // other report.
  std::string savedDesignNote(store::ReportFamily family, const std::string& entryName) const;

  // `TVEXOF.Turnoffdelayedprintingof1Click`: empties the three values, clears
  // the window's values, removes the run's files (setRunFilesRemover) and
  // notifies the delayed-run program. False when the values could not be
  // emptied (reported; the window keeps what is stored, files included).
  bool turnOff();

  // The report `entryName` of `family` is gone (deleted), or a new report
  // takes a name a gone one was scheduled under: a schedule of that name is
  // turned off as turnOff() does, since its prepared run names the report by
  // its number, which another report may take. True when no such schedule is
  // left.
  bool forget(store::ReportFamily family, const std::string& entryName);
  // The report `oldName` of `family` is now named `newName`: its schedule
  // follows the new name (the prepared run names it by its number, which
  // stays), time and command as they were. True unless the values could not
  // be written (reported).
  bool rename(store::ReportFamily family, const std::string& oldName, const std::string& newName);

  // `TVEXOF.Delayedexecution1Click`: asks about an existing schedule, asks
  // for the time, and runs the Print dispatch as a delayed print. A case
  // manager report is refused with a message, and nothing changes.
  ScheduleOutcome schedule(const SelectedReport& report, RunTimePrompter& prompter, const PrintDispatch& dispatch);

 private:
  ScheduleStore& m_store;
  DelayedRunStarter m_starter;
  TurnOffNotifier m_notifier;
  RunFilesRemover m_removeRunFiles;
  common::FormatSettings m_format;
  DelayedReportValues m_values;
};

// The family text of the replace question by the recorded family letter
// ("the VEXO for Cases " ...; "" for an unknown letter).
std::string DelayedFamilyText(char family);

// Why a case manager report is not scheduled (it runs inside VEXOS; the
// delayed-run program starts only the report processor).
std::string CaseManagerNotDelayedText(const std::string& reportName);

// Popup captions for the selected report.
std::string DelayedExecutionCaption(const std::string& reportName);
std::string TurnOffDelayedCaption(const std::string& reportName);

// The error box when the delayed-run program cannot be started.
inline constexpr char kDelayedProgramStartFailed[] =
    "Unable to launch the Quillcastor Delayed Report Execution program. Please verify that you have downloaded "
    "KOVEL.EXE and placed it in your Quillcastor program folder.";

// The Host value that names the delayed-run program; empty or missing means
// "vexo-delayed-run" in the program folder.
inline constexpr char kDelayedRunProgramValue[] = "VEXO_DelayedRunProgram";
inline constexpr char kDelayedRunProgramName[] = "vexo-delayed-run";

// The delayed-run programs this VEXOS starts: the program named by the Host
// value above (or the default), started with no arguments. They run on their
// own; ended() sees each one end (and reaps it, so none is left a zombie
// while VEXOS runs), so that the window can show what the schedule is then.
class DelayedRunProgram {
 public:
  DelayedRunProgram(store::WorkstationConfig& config, std::string programFolder)
      : m_config(config), m_programFolder(std::move(programFolder)) {}
  // Starts one: "" when started, else why not.
  std::string start();
  // True when a program started here has ended since the last call.
  bool ended();
  // Programs started here still running.
  std::size_t running() const { return m_running.size(); }

 private:
  store::WorkstationConfig& m_config;
  std::string m_programFolder;
  std::vector<platform::process::Child> m_running;
};
// The usual notifier: the local notification for this registry's file.
TurnOffNotifier LocalTurnOffNotifier(const platform::registry::Registry& registry);

}  // namespace vexo::manager
