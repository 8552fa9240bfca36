// The report manager's maintenance commands (temporary files, appended
// reports, e-mail settings, the main-menu report list) and the delayed run
// of its popup menu. Each one says what it did or why it did nothing.
#include <stdexcept>

#include "common/constants.h"
#include "common/run_files/run_folder.h"
#include "platform/ui/ui.h"
#include "vexos/manager/appended_report.h"
#include "vexos/manager/delayed_schedule.h"
#include "vexos/manager/report_manager.h"
#include "vexos/manager/temporary_files.h"
#include "vexos/printing/print_folders.h"

namespace vexo::manager {

namespace ui = platform::ui;

void ReportManager::DeleteTemporaryFiles() {
  // The stored schedule tells which delayed run's files are still wanted.
  std::optional<std::string> scheduled;
  if (const std::optional<DelayedSchedule> schedule = ReadDelayedSchedule(m_config.registry()))
    scheduled = schedule->command;
  DeleteAllScratchFiles(m_session.startup.dataFolder, m_session.startup.workstationId, m_session.format, scheduled);
}

void ReportManager::ProcessAppendedReportFile() {
  // Only transactions runs write appended sections, and a stacker call only stacks.
  if (!state(Command::ProcessAppendedReport).enabled) return;
  const std::optional<std::string> path = m_dialogs.chooseAppendedReport();
  if (!path || path->empty()) return;  // no file chosen: nothing to do
  ProcessAppendedReport(*path);
}

void ReportManager::ModifyEmailOptions() {
  m_settings.email = ReadManagerEmailValues(m_config);
  m_dialogs.editEmailSettings(m_config);
  m_settings.email = ReadManagerEmailValues(m_config);
}

void ReportManager::EditMainMenuList() {
  if (!state(Command::MainMenuListEdit).enabled) return;
  store::ViewModifyMainMenuList(m_mainMenu, [this](store::MainMenuListEditor& editor) {
    m_dialogs.editMainMenuList(editor);
  });
}

void ReportManager::ToggleMainMenuExecution() {
  if (!state(Command::MainMenuExecutionToggle).enabled) return;
  if (!m_set->Selected()) {
    ui::showInformation("No report name selected");
    return;
  }
  const std::string name = selectedName();
  if (m_mainMenu.Lists(m_family, name)) m_mainMenu.Disable(m_family, name);
  else m_mainMenu.Enable(m_family, name);
}

// ---- The delayed run ------------------------------------------------------------------------------

// The scheduled print goes through the run dispatch, whose launcher stores
// the processor command with the time.
void ReportManager::ScheduleDelayedRun() {
  if (!printAllowed("print reports")) return;
  if (!m_set->Selected()) {
    ui::showInformation("No report name selected");
    return;
  }
  if (!m_dialogs.runTimePrompter) throw std::logic_error("The delayed run has no time dialog joined.");
  const std::string name = selectedName();
  m_delayed.schedule({m_family, name, name}, *m_dialogs.runTimePrompter,
                     [this](DelayedLaunch& launch) {
                       RunRequest request{RunKind::Print};
                       request.delayed = &launch;
                       DispatchRun(request);
                     });
}

void ReportManager::TurnOffDelayedPrinting() {
  // Only the scheduled report offers this; anything else would end another report's schedule.
  if (!isDelayedEntry(selectedIndex())) {
    ui::showInformation(selectedName() + " is not scheduled for delayed printing.");
    return;
  }
  m_delayed.turnOff();
}

// ---- What follows a report's delete, rename or arrival -------------------------------------------

// The delayed run names the report by its number, which the next new report
// may take, and the main menu names it by name: both go with the report.
void ReportManager::settleDeletedReport(const std::string& name) {
  m_delayed.forget(m_family, name);
  m_mainMenu.Forget(m_family, name);
}

void ReportManager::settleRenamedReport(const std::string& oldName, const std::string& newName) {
  if (oldName == newName) return;
  m_delayed.forget(m_family, newName);  // left by a report of that name that is gone
  m_delayed.rename(m_family, oldName, newName);
  m_mainMenu.Rename(m_family, oldName, newName);
}

void ReportManager::settleNewReport(const std::string& name) {
  m_delayed.forget(m_family, name);
}

}  // namespace vexo::manager
