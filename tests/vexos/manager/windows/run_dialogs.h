// The run dispatch of the windows with its dialogs answered as a user would
// (a header comment, and a text file in the office's reports folder), the
// real Kestrun reading the office's settings, and the run it starts last
// kept for the test.
#pragma once

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <string>

#include "tests/kestrun/end_to_end.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "vexos/designer/windows/print_choices_dialog.h"
#include "vexos/manager/windows/run_link.h"
#include "window_test_support.h"

namespace vexo::manager::windows::testing {

struct LaunchedRun {
  std::optional<LaunchOutcome> outcome;
  platform::process::Child lastRun;
  int headerCommentsShown = 0;  // the dialogs the runs showed
  int printingChoicesShown = 0;

  // The last run's exit code once it has ended.
  std::optional<std::int32_t> finished() {
    if (!lastRun.started()) return std::nullopt;
    const auto status = lastRun.wait();
    return status ? std::optional<std::int32_t>(status->code) : std::nullopt;
  }
};

inline void AnswerRunDialogs(WindowRunDispatch& runs, const std::string& file, const std::string& registry,
                             LaunchedRun& launched) {
  runs.preparation().headerCommentDialog().setDriver([&launched](designer::windows::THdrCommF& dialog) {
    ++launched.headerCommentsShown;
    QTest::keyClicks(dialog.Edit1, "Year end");
    SaveScreenshot(dialog, "header-comment");
    dialog.BitBtn1->click();
  });
  runs.preparation().printChoicesDialog().setDriver([file, &launched](designer::windows::TPrntDefF& dialog) {
    ++launched.printingChoicesShown;
    dialog.destinations->button(int(printing::Destination::File))->click();
    dialog.formats->button(int(printing::FileFormat::Text))->click();
    dialog.PrintFileNameEB->setFocus();
    QTest::keyClicks(dialog.PrintFileNameEB, QString::fromStdString(file));
    SaveScreenshot(dialog, "printing-choices");
    dialog.OKBB->click();
  });
  RunDispatchServices& services = runs.dispatcher().services();
  services.launch.start = [registry](platform::process::Command command) {
    // The processor of this build, wherever the session's program folder lies.
    command.arguments.front() = VEXO_BIN_DIR "/kestrun";
    for (auto& variable : kestrun::testing::RunEnvironment(registry)) command.environment.push_back(variable);
    return platform::process::start(command);
  };
  services.launched = [&launched](LaunchResult& result) {
    launched.outcome = result.outcome;
    launched.lastRun = std::move(result.lastRun);
  };
}

}  // namespace vexo::manager::windows::testing
