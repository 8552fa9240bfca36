// The run controller: the spine of one processor run without widgets. It
// reads the program's settings, runs the set-up in its fixed order, starts
// the record loop on the first idle moment, decides when the process closes
// itself, cleans up at the end and gives the exit code.
//
// States (setup::RunPhase): Created -> SettingUp (FormShow) -> Pending (set-up
// succeeded) -> Running (StartRunWhenIdle) -> Finished (the loop returned);
// a failed or refused set-up ends in NoRun. Any of them -> Closing when the
// application terminates (Button1Click, FinishAndClose, an unattended or
// window-less end, a fatal error). FormDestroy then cleans up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/date.h"
#include "kestrun/families/run_report.h"
#include "kestrun/run_view.h"
#include "kestrun/setup/run_line.h"
#include "kestrun/setup/run_state.h"
#include "kestrun/setup/setup_stages.h"

namespace kestrun {

struct ControllerOptions {
  // Nobody can press Exit (no display): the run closes itself at its end and
  // after a failed set-up, as an unattended run does.
  bool CloseWhenDone = false;
  // The day a delayed run is run on (default: today).
  std::function<vexo::common::Date()> Today;
};

// The program's settings at start: the data folder and the PDF reader from
// the registry, the program folder, the case manager folder and the
// developer test file (environment variable KESTRUN_DEVELOPER_TEST_FILE).
void LoadProgramSettings(setup::ProgramSettings& program, const setup::SettingReader& readSetting,
                         const std::string& programFolder);

// The report font by the registry value VEXOFont.
setup::ReportFontKind ReportFontOf(const std::string& vexoFont);

class RunController {
 public:
  RunController(setup::RunState& state, RunView& view, setup::SettingReader readSetting, setup::SetupStages stages,
                families::FamilyLoops loops, std::function<void()> pump, ControllerOptions options = {});

  // FormShow: the set-up sequence. Afterwards the run is Pending, or NoRun
  // (and Terminating() when the application is to end at once).
  void FormShow();
  // The idle handler: starts the run once when it is pending.
  void StartRunWhenIdle();
  // The Exit button (and closing the window): ends the application; a run in
  // progress stops after its current record.
  void Button1Click();
  // The finisher of a run that closes its own window (a delayed run, a
  // page-count pass to a text file): the run is complete.
  void FinishAndClose();
  // The end-of-run clean-up: work files, separators. Runs once.
  void FormDestroy();

  bool Terminating() const { return m_terminating; }
  setup::RunPhase Phase() const { return m_state.Control.Phase; }
  // The process exit code (see exit_codes.h); final after FormDestroy.
  std::int32_t ExitCode() const;
  // The window the loops see.
  families::RunWindow& Window() { return m_window; }

 private:
  void terminate();
  void fail(std::int32_t code);
  void progress(const std::string& dots);
  // The progress and destination lines of the run's end, as it stands now.
  void showEnd();
  void sayStopped();
  void stopped();
  std::string unmadeReportFile() const;
  bool dropMadeReportFile(const std::string& file) const;
  void dropRefusedRunsCommunicationFile();
  void holdRunFiles();
  bool setUpFromCommunicationFile();
  void takeKeptMainReport();
  void deleteCommunicationFile();
  void cleanUpWorkFiles();

  setup::RunState& m_state;
  RunView& m_view;
  setup::SettingReader m_readSetting;
  setup::SetupStages m_stages;
  families::FamilyLoops m_loops;
  std::function<void()> m_pump;
  ControllerOptions m_options;
  families::RunWindow m_window;
  bool m_terminating = false;
  bool m_stoppedByUser = false;
  bool m_pumping = false;
  bool m_destroyed = false;
  bool m_ranToEnd = false;
  bool m_closedByFinisher = false;  // FinishAndClose showed the end already  // the record loop returned (or its finisher closed the window)
  std::int32_t m_failure = 0;  // the first failure's exit code, 0 while none
};

}  // namespace kestrun
