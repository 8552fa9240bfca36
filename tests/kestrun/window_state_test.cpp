// A run without a display makes no window: its view must leave the same
// state lines as the window would, for the same calls of the run.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kestrun/headless_view.h"
#include "kestrun/vexo_prn_window.h"

namespace kestrun {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "kestrun_window_state_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

void SaveScreenshot(QWidget& widget, const std::string& name) {
  const QString folder = VEXO_BINARY_DIR "/screenshots/kestrun_window_state_test";
  QDir().mkpath(folder);
  EXPECT_TRUE(widget.grab().save(folder + "/" + QString::fromStdString(name) + ".png"));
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
  view.SetProgress("Processing complete.");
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

}  // namespace
}  // namespace kestrun
