// A run without a display makes no window: its view must leave the same
// state lines as the window would, for the same calls of the run.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kestrun/families/progress_text.h"
#include "kestrun/headless_view.h"
#include "kestrun/run_end_text.h"
#include "kestrun/vexo_prn_window.h"
#include "tests/support/qt_eventually.h"
#include "tests/support/qt_test_app.h"

namespace kestrun {
namespace {

QApplication& App() { return vexo::testsupport::TestApp(); }

void SaveScreenshot(QWidget& widget, const std::string& name) {
  vexo::testsupport::SaveWidgetPicture(widget, "kestrun_window_state_test", name);
}

struct Script {
  const char* Name;
  int PreviewLines;
  bool HidePreview;
};

// What a run tells its window: Windows-1252 text, a line break in a label,
// preview lines with trailing text, blank lines and a no-break space.
void Play(RunView& view, const Script& script) {
  view.SetCaption("QUILLCASTOR VEXO for Transactions");
  view.SetTitleLine("VEXO Fee Transactions Report:  Caf\xE9 \x80 list\nsecond");
  view.SetDestination("Printing to file /office/reports/out.txt");
  view.SetProgress(".");
  if (script.HidePreview) view.HidePreview();
  for (int n = 0; n < script.PreviewLines; ++n) {
    view.AppendPreview(n % 7 == 3 ? std::string() : "line " + std::to_string(n) + "\xA0" + "\xE9nd");
  }
  // The end of the run: what became of the report, and where it is.
  view.SetProgress("Processing complete.");
  view.SetDestination("27 records written to /office/reports/out.txt.  E-mailed to ann@office.example.");
}

class WindowState : public ::testing::TestWithParam<Script> {};

TEST_P(WindowState, ViewWithoutDisplayLeavesTheWindowsLines) {
  App();
  const Script& script = GetParam();
  TVexoPrnF window;
  HeadlessView unseen([] {}, true);
  Play(window, script);
  Play(unseen, script);
  const std::string shown = window.StateText();
  EXPECT_EQ(unseen.StateText(), shown);
  EXPECT_NE(shown.find("Caf\xC3\xA9 \xE2\x82\xAC list\\nsecond"), std::string::npos) << shown.substr(0, 300);
  // Every label shows all of its lines (the title has two), and none covers another.
  const QList<QLabel*> labels = window.findChildren<QLabel*>();
  for (const QLabel* label : labels) {
    EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
    for (const QLabel* other : labels) {
      if (other != label) {
        EXPECT_FALSE(label->geometry().intersects(other->geometry())) << label->text().toStdString();
      }
    }
  }
  SaveScreenshot(window, script.Name);
}

INSTANTIATE_TEST_SUITE_P(Runs, WindowState,
                         ::testing::Values(Script{"empty", 0, false}, Script{"short", 40, false},
                                           Script{"longer-than-the-preview", 4500, false},
                                           Script{"device-output", 0, true}),
                         [](const auto& info) {
                           std::string name = info.param.Name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

// While the records are read, the progress line says what the key's numbers are.
TEST(ProgressLine, NamesTheKeysParts) {
  App();
  TVexoPrnF window;
  window.SetCaption("QUILLCASTOR VEXO for Cases");
  window.SetTitleLine("VEXO Clients/Cases Report:  Cases by Atty");
  window.SetDestination("Printing to file /office/reports/cases.txt");
  window.SetProgress(families::ProgressText(families::ProgressKey::ClientAndCase, "   7186  28473"));
  EXPECT_NE(window.StateText().find("progress=Client 7186, case 28473\n"), std::string::npos) << window.StateText();
  SaveScreenshot(window, "progress-line");
}

// A run whose PDF could not be saved: the window says that the report is
// not complete while the error is shown, never "Processing complete.".
TEST(EndOfRun, AFailedRunSaysSo) {
  App();
  setup::RunState state;
  state.Line.DeviceOutput = state.Line.PdfOutput = true;
  state.Line.OutputFileName = "/office/reports/out.pdf";
  state.Line.DestinationText = "Printing to /office/reports/out.pdf  (Portrait)";
  state.Control.RecordsCounted = 27;  // the count line was printed before the save failed
  TVexoPrnF window;
  window.SetCaption("QUILLCASTOR VEXO for Cases");
  window.SetTitleLine("VEXO Clients/Cases Report:  Client List");
  window.HidePreview();
  const RunEndText end = EndOfRunText(state, RunEnd::Failed);
  window.SetProgress(end.Progress);
  window.SetDestination(end.Destination);
  EXPECT_NE(window.StateText().find("progress=Processing failed: the report is not complete.\n"), std::string::npos)
      << window.StateText();
  SaveScreenshot(window, "failed-run");
}

// Exit is the window's one command: Enter, Escape and Alt+X press it, also
// while the preview has the focus.
struct ExitKey {
  const char* Name;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
};

class ExitKeys : public ::testing::TestWithParam<ExitKey> {};

TEST_P(ExitKeys, PressExit) {
  App();
  const ExitKey& key = GetParam();
  TVexoPrnF window;
  Play(window, Script{"keys", 40, false});
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, vexo::testsupport::kEventualLimitMs));
  if (std::string(key.Name) == "EnterInThePreview") {
    SaveScreenshot(window, "exit-has-the-focus");
    window.findChild<QPlainTextEdit*>()->setFocus();
  }
  int pressed = 0;
  QObject::connect(window.findChild<QPushButton*>(), &QPushButton::clicked, [&] { ++pressed; });
  QTest::keyClick(QApplication::focusWidget(), key.Key, key.Modifiers);
  EXPECT_EQ(pressed, 1);
  EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, ExitKeys,
                         ::testing::Values(ExitKey{"Enter", Qt::Key_Return, Qt::NoModifier},
                                           ExitKey{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
                                           ExitKey{"Escape", Qt::Key_Escape, Qt::NoModifier},
                                           ExitKey{"AltX", Qt::Key_X, Qt::AltModifier},
                                           ExitKey{"EnterInThePreview", Qt::Key_Return, Qt::NoModifier}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kestrun
