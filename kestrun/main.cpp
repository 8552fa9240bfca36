// Kestrun, the report processor: one report per process. The window shows
// the run's progress; everything that decides something lives in the run
// controller and the libraries below it.
#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kestrun/exit_codes.h"
#include "kestrun/families/default_stages.h"
#include "kestrun/families/financial_hooks.h"
#include "kestrun/families/run_report.h"
#include "kestrun/headless_view.h"
#include "kestrun/output/report_run.h"
#include "kestrun/rate_gate.h"
#include "kestrun/run_controller.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/run_line.h"
#include "kestrun/vexo_prn_window.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/recordengine/record_engine.h"
#include "platform/registry/registry.h"
#include "platform/ui/qt_ui.h"
#include "platform/ui/ui.h"

namespace {

// The environment variable that names a file the window's state is written
// to when the process ends (runs without a display, tests).
constexpr char kWindowStateVariable[] = "KESTRUN_WINDOW_STATE";

// The page caches of all the record files a run reads, together: the run's
// peak memory stays the same whatever the size of the office.
constexpr std::int64_t kRecordCacheBytes = 24 << 20;

// How often the window's events are handled while records are processed.
constexpr std::chrono::milliseconds kPumpInterval{100};

bool hasDisplay() {
  return !platform::paths::environment("DISPLAY").empty() || !platform::paths::environment("WAYLAND_DISPLAY").empty();
}

}  // namespace

int main(int argc, char** argv) {
  // The run reads its files in long runs of reads; it gives the shared read
  // transactions up whenever it handles events and when the run is over. Set
  // before the run state exists: its file table takes the engine's settings
  // when it is made.
  platform::recordengine::limitCacheMemory(kRecordCacheBytes);
  platform::recordengine::setReadsHeld(true);
  // The processor's parameters, taken before Qt looks at the command line.
  kestrun::setup::RunState state;
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() > 1) state.Arguments.Parameter1 = args[1];
  if (args.size() > 2) state.Arguments.Parameter2 = args[2];
  if (args.size() > 3) state.Arguments.Parameter3 = args[3];

  // Without a display the window lives off screen and nobody can answer a
  // dialog or press Exit.
  if (platform::paths::environment("QT_QPA_PLATFORM").empty() && !hasDisplay()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("VEXO Processing");
  const QString platformName = QGuiApplication::platformName();
  const bool headless = platformName == "offscreen" || platformName == "minimal";

  // Without a display nobody sees the window: the run keeps what it would
  // show without making widgets, fonts or paintings.
  kestrun::HeadlessView unseenView([] { QCoreApplication::quit(); });
  std::unique_ptr<kestrun::TVexoPrnF> window;
  if (!headless) window = std::make_unique<kestrun::TVexoPrnF>();
  kestrun::RunView& view = window ? static_cast<kestrun::RunView&>(*window) : unseenView;
  platform::ui::UnattendedUi unattendedUi;
  std::unique_ptr<platform::ui::QtUi> qtUi;
  // An unattended run never shows a dialog.
  if (!window || kestrun::setup::IsUnattendedRunLine(state.Arguments.Parameter1)) {
    platform::ui::install(&unattendedUi);
  } else {
    qtUi = std::make_unique<platform::ui::QtUi>(window.get());
    platform::ui::install(qtUi.get());
  }

  platform::registry::Registry registry = platform::registry::Registry::openDefault();
  kestrun::setup::SettingReader readSetting = [&registry](const std::string& name, bool fromAlias) {
    return kestrun::setup::ReadRegistrySetting(registry, name, fromAlias);
  };
  kestrun::LoadProgramSettings(state.Program, readSetting, platform::paths::programFolder());

  kestrun::ControllerOptions options;
  options.CloseWhenDone = headless;
  // The print engine, its devices and the delivery of this run; the
  // financial columns and revenue allocation join through the loops' hooks.
  kestrun::output::ReportRun report(state, readSetting);
  kestrun::RunController controller(state, view, readSetting,
                                    report.WithOutputStages(kestrun::families::DefaultSetupStages()),
                                    report.Loops(kestrun::families::DefaultFinancialHooks()),
                                    [gate = kestrun::RateGate(kPumpInterval)]() mutable {
                                      // The loops pump after every record: the events
                                      // are handled a few times a second, enough for
                                      // the window and Exit, without slowing the run.
                                      if (!gate.Due()) return;
                                      platform::recordengine::releaseHeldReads();
                                      QCoreApplication::processEvents();
                                    },
                                    options);
  if (window) {
    window->SetController(&controller);
    // The report manager starts a run minimised; the window stays at hand in the task bar.
    if (platform::process::startMinimised()) window->showMinimized();
    else window->show();
  }
  controller.FormShow();
  if (!controller.Terminating()) {
    QTimer::singleShot(0, &app, [&controller] {
      controller.StartRunWhenIdle();
      platform::recordengine::releaseHeldReads();
    });
    app.exec();
  }
  controller.FormDestroy();

  const std::string stateFile = platform::paths::environment(kWindowStateVariable);
  if (!stateFile.empty()) {
    std::string error;
    const std::string shown = window ? window->StateText() : unseenView.StateText();
    const std::string text = shown + "exit-code=" + std::to_string(controller.ExitCode()) + "\n";
    platform::paths::writeFileAtomically(stateFile, text, error);
  }
  platform::ui::install(nullptr);
  const std::int32_t code = controller.ExitCode();
  platform::process::reportExitCode(code);
  return kestrun::ProcessStatus(code);
}
