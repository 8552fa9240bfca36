// Kestrun's window program: the runs that show the processor's window or
// print on a device (the processor hands them over, see main.cpp). The
// window shows the run's progress; everything that decides something lives
// in the run controller and the libraries below it.
#include <QApplication>

#include <memory>
#include <string>

#include "kestrun/headless_view.h"
#include "kestrun/process_run.h"
#include "kestrun/setup/run_line.h"
#include "kestrun/usage.h"
#include "kestrun/vexo_prn_window.h"
#include "platform/paths/paths.h"
#include "platform/printer/qt_printer_device.h"
#include "platform/process/process.h"
#include "platform/ui/qt_ui.h"
#include "platform/ui/ui.h"

namespace {

bool hasDisplay() {
  return !platform::paths::environment("DISPLAY").empty() || !platform::paths::environment("WAYLAND_DISPLAY").empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = kestrun::AnswerUsage(argc, argv, kestrun::kWindowProgramName)) return *status;
  // The processor's parameters, taken before Qt looks at the command line.
  kestrun::ProcessRun run(argc, argv);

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
  kestrun::HeadlessView unseenView([] { QCoreApplication::quit(); }, kestrun::StateLinesAsked());
  std::unique_ptr<kestrun::TVexoPrnF> window;
  if (!headless) window = std::make_unique<kestrun::TVexoPrnF>();
  kestrun::RunView& view = window ? static_cast<kestrun::RunView&>(*window) : unseenView;
  platform::ui::UnattendedUi unattendedUi;
  std::unique_ptr<platform::ui::QtUi> qtUi;
  // An unattended run never shows a dialog.
  if (!window || kestrun::setup::IsUnattendedRunLine(run.Arguments().Parameter1)) {
    platform::ui::install(&unattendedUi);
  } else {
    qtUi = std::make_unique<platform::ui::QtUi>(window.get());
    platform::ui::install(qtUi.get());
  }

  if (window) platform::ui::RepaintWhileServersWait();

  kestrun::output::ReportRun::Options reportOptions;
  reportOptions.CreateDevice = [] { return std::make_unique<platform::printer::QtPrinterDevice>(); };
  kestrun::RunController& controller =
      run.Start(view, [] { QCoreApplication::processEvents(); }, headless, std::move(reportOptions));
  // A starter may still ask for a minimised window (a start from a script);
  // the report manager does not: its runs show how they end and where the
  // report went.
  kestrun::RunOnEventLoop(controller, window.get(), platform::process::startMinimised());

  const int status = run.Finish([&] { return window ? window->StateText() : unseenView.StateText(); });
  platform::ui::install(nullptr);
  return status;
}
