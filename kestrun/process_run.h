// What the processor's two programs share: one report's run from the command
// line to the exit status, around the view each program gives it. The
// processor runs without a display in a program without a window toolkit;
// runs that show a window or print on a device take the window program.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kestrun/output/report_run.h"
#include "kestrun/run_controller.h"
#include "kestrun/setup/run_state.h"

namespace kestrun {

// The window program beside the processor, and the environment variable that
// names a file the window's state is written to when the process ends (runs
// without a display, tests).
inline constexpr char kWindowProgramName[] = "kestrun-window";
inline constexpr char kWindowStateVariable[] = "KESTRUN_WINDOW_STATE";

// True when the window's state lines are asked for (kWindowStateVariable).
bool StateLinesAsked();

class ProcessRun {
 public:
  // Takes the processor's parameters (before a toolkit looks at the command
  // line) and the record engine's settings for a run.
  ProcessRun(int argc, char** argv);
  ~ProcessRun();
  ProcessRun(const ProcessRun&) = delete;
  ProcessRun& operator=(const ProcessRun&) = delete;

  const setup::ProcessorArguments& Arguments() const { return m_state.Arguments; }

  // Reads the program settings and makes the run's controller on `view`.
  // `handleEvents` handles the window's events a few times a second while
  // records are processed; `closeWhenDone` ends the run with its report.
  RunController& Start(RunView& view, std::function<void()> handleEvents, bool closeWhenDone,
                       output::ReportRun::Options reportOptions = {});

  // Writes `windowState()` and the exit code to the state file when one is
  // asked for, reports the exit code, ends the run's controller and output
  // (its printing device with them), and answers the process status.
  int Finish(const std::function<std::string()>& windowState);

 private:
  struct Parts;
  // The record engine's settings for a run, made before the run state: its
  // file table takes them when it is made.
  struct EngineSettings {
    EngineSettings();
  };
  EngineSettings m_engine;
  setup::RunState m_state;
  std::unique_ptr<Parts> m;
};

}  // namespace kestrun
