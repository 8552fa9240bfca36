// Exit during a run, in the processor's real window on the window program's
// event loop: the run stops after its current record, the box that says so
// is seen over the window, and the window closes once it is answered.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "kestrun/exit_codes.h"
#include "kestrun/families/default_stages.h"
#include "kestrun/output/report_run.h"
#include "kestrun/run_controller.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/vexo_prn_window.h"
#include "platform/registry/registry.h"
#include "platform/ui/qt_ui.h"
#include "tests/kestrun/demo_office_run.h"
#include "tests/support/qt_eventually.h"
#include "tests/support/qt_test_app.h"

namespace kestrun {
namespace {

using testing::DemoOffice;

constexpr char kStoppedText[] = "The run was stopped before its end: the report is not complete.";

struct Stop {
  const char* Name;
  const char* Earlier;  // the file's content before the run; none when null
  std::function<void(TVexoPrnF&)> Press;
  std::function<std::string(const std::string& file)> Said;  // what the box says of the file
};

void PrintTo(const Stop& s, std::ostream* os) { *os << s.Name; }

class StoppedRunWindow : public ::testing::TestWithParam<Stop> {};

TEST_P(StoppedRunWindow, SaysSoOverTheWindowBeforeItCloses) {
  vexo::testsupport::TestApp();
  const Stop& stop = GetParam();
  const std::string output = DemoOffice::Get().ReportPath("stopped-in-window.txt");
  std::filesystem::remove(output);
  auto request = DemoOffice::Get().Request('C', 2);  // "Cases by Atty": read, sorted, printed
  request.OutputPath = output;
  if (stop.Earlier) {
    std::ofstream(output, std::ios::binary) << stop.Earlier;
    request.Existing = vexo::runfront::ExistingFile::Append;
  }
  const auto prepared = vexo::runfront::PrepareRun(request);

  platform::registry::Registry registry(DemoOffice::Get().Registry());
  const setup::SettingReader readSetting = [&registry](const std::string& name, bool fromAlias) {
    return setup::ReadRegistrySetting(registry, name, fromAlias);
  };
  setup::RunState state;
  state.Arguments.Parameter1 = prepared.Arguments.at(0);
  LoadProgramSettings(state.Program, readSetting, VEXO_BIN_DIR);
  output::ReportRun report(state, readSetting);
  TVexoPrnF window;
  platform::ui::QtUi qtUi(&window);
  platform::ui::ScopedUi scoped(qtUi);
  // The window program's pump: the window's events between records. Exit is
  // pressed at the first one, while the run reads its records.
  bool pressed = false;
  ControllerOptions options;
  options.Today = [] { return vexo::common::Date{2024, 12, 31}; };
  RunController controller(
      state, window, readSetting, report.WithOutputStages(families::DefaultSetupStages()),
      report.Loops({}),
      [&] {
        if (!pressed && controller.Phase() == setup::RunPhase::Running) {
          pressed = true;
          stop.Press(window);
        }
        QCoreApplication::processEvents();
      },
      options);

  // The box, once it is up: its text, and whether the window stood behind it.
  std::string said;
  bool windowBehind = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    said = box->text().toStdString();
    windowBehind = window.isVisible();
    box->button(QMessageBox::Ok)->click();
  });
  answer.start(5);
  // A run that is never stopped would wait for Exit: the test ends it.
  bool hung = false;
  QTimer::singleShot(vexo::testsupport::kEventualLimitMs, &window, [&] {
    hung = true;
    QCoreApplication::exit();
  });
  RunOnEventLoop(controller, &window, false);
  answer.stop();
  ASSERT_FALSE(hung) << "the run did not end";

  EXPECT_TRUE(pressed);
  EXPECT_EQ(said, std::string(kStoppedText) + "\n\n" + stop.Said(output)) << "no box was seen";
  EXPECT_TRUE(windowBehind);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(controller.ExitCode(), kExitStopped);
  EXPECT_EQ(window.StateText().find("Processing complete."), std::string::npos);
  if (stop.Earlier) {
    std::ifstream in(output, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), stop.Earlier);
  } else {
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  std::filesystem::remove(output);
}

INSTANTIATE_TEST_SUITE_P(
    Exits, StoppedRunWindow,
    ::testing::Values(Stop{"TheReturnKey", nullptr,
                           [](TVexoPrnF& window) {
                             window.activateWindow();
                             ASSERT_TRUE(QTest::qWaitForWindowActive(&window, vexo::testsupport::kEventualLimitMs));
                             QTest::keyClick(&window, Qt::Key_Return);
                           },
                           [](const std::string& file) { return "No file " + file + " was made."; }},
                      Stop{"ClosingTheWindow", "an earlier report\r\n", [](TVexoPrnF& window) { window.close(); },
                           [](const std::string& file) {
                             return "The file " + file + " keeps what it held before the run.";
                           }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kestrun
