// The report manager from the keyboard under a real X server, the keys
// pressed through the window system (xdotool) as a person presses them, so
// that the open menu's grab and the window's focus decide where they go:
// the Import and Export menu with its workstation items and its own items,
// Escape, which ends nothing, the annotation saved, the questions answered
// by their letters and the delayed run chosen from the list's popup. A
// picture of the screen at each step.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/ui/qt_ui.h"
#include "tests/support/qt_eventually.h"
#include "tests/support/x_keys.h"
#include "manager_window_fixture.h"
#include "vexos/manager/windows/choice_dialogs.h"
#include "vexos/manager/windows/report_dialogs.h"
#include "vexos/manager/windows/transfer_strip.h"

namespace vexo::manager::windows {
namespace {

using store::ReportFamily;
using testsupport::PressKeys;

constexpr char kPictures[] = "vexo_manager_windows_keys_test";

class ManagerKeysTest : public testing::SecondWorkstationTest {
 protected:
  void SetUp() override {
    if (!testsupport::XdotoolInstalled())
      GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it) or reaches no X server: no "
                      "key can be pressed through the window system.";
    SecondWorkstationTest::SetUp();
  }

  // The manager of `family`, the active window with the keyboard.
  ReportManagerWindow& openActive(ReportFamily family) {
    ReportManagerWindow& window = open(family);
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, testsupport::kEventualLimitMs));
    return window;
  }

  // The workstation item shown highlighted in the Import and Export menu.
  static bool highlighted(QMenu* menu, int index) {
    auto* item = menu->findChild<QPushButton*>(QString("ImportMenuItem%1").arg(index));
    return item && item->property("current").toBool();
  }

  // Once the next modal window of type T is the active window (keys pressed
  // before would go to the window behind it), `act` presses keys in it.
  // A window the keys leave open fails the test and is closed, so that a
  // fault does not hang it.
  template <typename T>
  static void WhenActive(std::function<void(T&)> act) {
    auto* poll = new QTimer(&testing::App());
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
      auto* window = dynamic_cast<T*>(QApplication::activeModalWidget());
      if (!window || QApplication::activeWindow() != window) return;
      poll->stop();
      poll->deleteLater();
      act(*window);
      QTimer::singleShot(testsupport::kEventualLimitMs, window, [window] {
        ADD_FAILURE() << "the keys left \"" << window->windowTitle().toStdString() << "\" open";
        window->reject();
      });
    });
    poll->start(5);
  }

  // Presses each of `keys` in turn.
  static ::testing::AssertionResult PressEach(const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
      if (auto pressed = PressKeys(key); !pressed) return pressed;
    return ::testing::AssertionSuccess();
  }
};

TEST_F(ManagerKeysTest, TheImportAndExportMenuByKeys) {
  ReportManagerWindow& window = openActive(ReportFamily::Cases);
  QMenu* menu = window.transferMenu();
  // Opened by Alt+I with its own items off: the workstation is highlighted.
  ASSERT_TRUE(PressKeys("alt+i"));
  ASSERT_EVENTUALLY_WITH_EVENTS(menu->isVisible());
  EXPECT_EVENTUALLY_WITH_EVENTS(highlighted(menu, 0));
  testsupport::SaveScreenPicture(kPictures, "opened-by-alt-i");
  // Down stays on it, and so does Up (the menu's own items above it are
  // all off); Enter chooses it.
  ASSERT_TRUE(PressKeys("Down"));
  ASSERT_TRUE(PressKeys("Up"));
  EXPECT_EVENTUALLY_WITH_EVENTS(highlighted(menu, 0));
  ASSERT_TRUE(PressKeys("Return"));
  ASSERT_EVENTUALLY_WITH_EVENTS(window.strip()->isVisible());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(window.strip()->workstation()->text(), "02  Partner desk");
  testsupport::SaveScreenPicture(kPictures, "strip-opened");

  // With the strip open its "Clear" comes first and is highlighted alone
  // (Alt+I also names the strip's Import button: a second press opens the
  // menu when the first went to the button); Enter clears.
  for (int presses = 0; presses < 2 && !menu->isVisible(); ++presses) {
    ASSERT_TRUE(PressKeys("alt+i"));
    testsupport::EventuallyWithEvents([&] {
      return menu->isVisible() || window.strip()->button(Command::StripImport)->hasFocus();
    });
  }
  ASSERT_EVENTUALLY_WITH_EVENTS(menu->isVisible());
  EXPECT_EVENTUALLY_WITH_EVENTS(menu->activeAction() == window.action(Command::StripClear));
  EXPECT_FALSE(highlighted(menu, 0));
  testsupport::SaveScreenPicture(kPictures, "clear-highlighted");
  ASSERT_TRUE(PressKeys("Return"));
  ASSERT_EVENTUALLY_WITH_EVENTS(!window.strip()->isVisible());
  EXPECT_FALSE(menu->isVisible());

  // The workstation is chosen by keys again, as the first time.
  ASSERT_TRUE(PressKeys("alt+i"));
  ASSERT_EVENTUALLY_WITH_EVENTS(menu->isVisible());
  EXPECT_EVENTUALLY_WITH_EVENTS(highlighted(menu, 0));
  ASSERT_TRUE(PressKeys("Down"));
  ASSERT_TRUE(PressKeys("Return"));
  ASSERT_EVENTUALLY_WITH_EVENTS(window.strip()->isVisible());
  EXPECT_EQ(window.strip()->workstation()->text(), "02  Partner desk");
}

// With the strip open and the focus in its list, Alt+I opens the Import
// and Export menu as everywhere in the window (the strip's Import has a
// letter of its own, R), and Alt+R imports; the name dialog's OK answers
// Alt+O.
TEST_F(ManagerKeysTest, InTheStripsListAltIOpensTheMenuAndAltRImports) {
  ReportManagerWindow& window = openActive(ReportFamily::Cases);
  QMenu* menu = window.transferMenu();
  TransferStrip* strip = window.strip();
  menu->findChild<QPushButton*>("ImportMenuItem0")->click();
  ASSERT_TRUE(strip->isVisible());
  clickRow(rowOf(window.reportList(), "Client List"));
  strip->button(Command::StripExport)->click();
  ASSERT_EQ(strip->list()->count(), 1);
  const int reports = window.reportList()->count();
  clickRow(0, strip->list());
  ASSERT_EVENTUALLY_WITH_EVENTS(strip->list()->hasFocus());

  ASSERT_TRUE(PressKeys("alt+i"));
  EXPECT_EVENTUALLY_WITH_EVENTS(menu->isVisible()) << "the focus went to "
                                                   << (QApplication::focusWidget()
                                                           ? QApplication::focusWidget()->objectName().toStdString()
                                                           : std::string("nothing"));
  testsupport::SaveScreenPicture(kPictures, "strip-list-alt-i");
  EXPECT_EQ(window.reportList()->count(), reports);
  ASSERT_TRUE(PressKeys("Escape"));
  ASSERT_EVENTUALLY_WITH_EVENTS(!menu->isVisible());
  strip->list()->setFocus();

  // Alt+R: the strip's Import; the name is taken here, so it asks for another.
  WhenActive<DuplicateNameDialog>([](DuplicateNameDialog& dialog) {
    dialog.nameEdit()->setFocus();
    ASSERT_TRUE(testsupport::TypeKeys("Imported by R"));
    ASSERT_EVENTUALLY_WITH_EVENTS(dialog.nameEdit()->text() == "Imported by R");
    testsupport::SaveScreenPicture(kPictures, "import-name-by-keys");
    ASSERT_TRUE(PressKeys("alt+o"));
  });
  ASSERT_TRUE(PressKeys("alt+r"));
  EXPECT_EVENTUALLY_WITH_EVENTS(window.reportList()->count() == reports + 1);
  EXPECT_EVENTUALLY_WITH_EVENTS(!QApplication::activeModalWidget());
  const std::vector<std::string> names = storedNames(ReportFamily::Cases);
  EXPECT_NE(std::find(names.begin(), names.end(), "Imported by R"), names.end());
}

// Alt+I, Up and Enter with no workstation open: Up has no item of the
// menu's own to go to (all are off), so Enter chooses the workstation and
// the menu closes.
TEST_F(ManagerKeysTest, AltIUpEnterChoosesTheWorkstation) {
  ReportManagerWindow& window = openActive(ReportFamily::Cases);
  QMenu* menu = window.transferMenu();
  ASSERT_TRUE(PressKeys("alt+i"));
  ASSERT_EVENTUALLY_WITH_EVENTS(menu->isVisible());
  ASSERT_TRUE(PressEach({"Up", "Return"}));
  EXPECT_EVENTUALLY_WITH_EVENTS(window.strip()->isVisible() && !menu->isVisible());
  EXPECT_EQ(window.strip()->workstation()->text(), "02  Partner desk");
  testsupport::SaveScreenPicture(kPictures, "alt-i-up-enter");
}

// The annotation is saved by keys alone: Alt+O, or Tab or Ctrl+Tab from
// the text to OK and Enter.
TEST_F(ManagerKeysTest, TheAnnotationIsSavedByKeys) {
  ReportManagerWindow& window = openActive(ReportFamily::Cases);
  const std::string report = m_manager->selectedName();
  const std::vector<std::vector<std::string>> ways = {{"alt+o"}, {"Tab", "Return"}, {"ctrl+Tab", "Return"}};
  for (std::size_t way = 0; way < ways.size(); ++way) {
    const std::string text = "Saved by keys " + std::to_string(way + 1);
    bool pressed = false;
    WhenActive<AnnotationDialog>([&, way](AnnotationDialog& dialog) {
      EXPECT_TRUE(dialog.memo()->hasFocus());
      ASSERT_TRUE(PressKeys("ctrl+a"));
      ASSERT_TRUE(testsupport::TypeKeys(text));
      ASSERT_EVENTUALLY_WITH_EVENTS(dialog.memo()->toPlainText().toStdString() == text);
      testsupport::SaveScreenPicture(kPictures, "annotation-typed-" + std::to_string(way + 1));
      ASSERT_TRUE(PressEach(ways[way]));
      pressed = true;
    });
    // Options, then its Annotate item by its letter.
    ASSERT_TRUE(PressEach({"alt+o", "n"}));
    ASSERT_EVENTUALLY_WITH_EVENTS(pressed);
    EXPECT_EVENTUALLY_WITH_EVENTS(storedAnnotation(ReportFamily::Cases, report) == text) << ways[way].front();
    EXPECT_EVENTUALLY_WITH_EVENTS(window.memo()->toPlainText().toStdString() == text);
  }
}

// The manager's questions take the letters their buttons show, alone or
// with Alt, as every box of the UI service does: "Delete ...?" is answered
// Cancel by C and OK by Alt+O.
TEST_F(ManagerKeysTest, TheQuestionsAnswerToTheirLetters) {
  platform::ui::QtUi boxes;
  platform::ui::ScopedUi shown(boxes);
  openActive(ReportFamily::Cases);
  const std::string report = m_manager->selectedName();
  const std::size_t reports = storedNames(ReportFamily::Cases).size();
  const std::pair<const char*, bool> answers[] = {{"c", false}, {"alt+o", true}};
  for (const auto& [key, deleted] : answers) {
    QString asked;
    WhenActive<QMessageBox>([&asked, key = std::string(key)](QMessageBox& box) {
      asked = box.text();
      testsupport::SaveScreenPicture(kPictures, "delete-question-" + key);
      ASSERT_TRUE(PressKeys(key));
    });
    ASSERT_TRUE(PressKeys("alt+l"));
    ASSERT_EVENTUALLY_WITH_EVENTS(!asked.isEmpty() && !QApplication::activeModalWidget()) << key;
    EXPECT_EQ(asked.toStdString(), "Delete " + report + "?");
    EXPECT_EQ(storedNames(ReportFamily::Cases).size(), deleted ? reports - 1 : reports) << key;
  }
}

// The delayed run from the list's popup by keys: Shift+F10 (or the Menu
// key) opens it at the selected report, its letter or the arrows and
// Enter choose "Print ... at a later time...", which asks for the time.
TEST_F(ManagerKeysTest, TheDelayedRunIsChosenFromThePopupByKeys) {
  ReportManagerWindow& window = openActive(ReportFamily::Cases);
  window.reportList()->setFocus();
  const std::string report = m_manager->selectedName();
  const std::vector<std::vector<std::string>> ways = {{"shift+F10", "p"}, {"Menu", "Down", "Down", "Return"}};
  for (std::size_t way = 0; way < ways.size(); ++way) {
    QString asked;
    WhenActive<TimedRunDialog>([&asked, way](TimedRunDialog& dialog) {
      for (const QLabel* label : dialog.findChildren<QLabel*>()) asked += label->text() + " ";
      testsupport::SaveScreenPicture(kPictures, "delayed-run-time-" + std::to_string(way + 1));
      ASSERT_TRUE(PressKeys("Escape"));  // no time: no schedule
    });
    ASSERT_TRUE(PressKeys(ways[way].front()));
    ASSERT_EVENTUALLY_WITH_EVENTS(window.popupMenu()->isVisible()) << ways[way].front();
    EXPECT_EQ(window.popupAction(Command::DelayedExecution)->text().toStdString(),
              "&Print " + report + " at a later time...");
    testsupport::SaveScreenPicture(kPictures, "popup-" + std::to_string(way + 1));
    ASSERT_TRUE(PressEach({ways[way].begin() + 1, ways[way].end()}));
    ASSERT_EVENTUALLY_WITH_EVENTS(asked.contains(QString::fromStdString(report))) << asked.toStdString();
    EXPECT_EVENTUALLY_WITH_EVENTS(!QApplication::activeModalWidget() && !window.popupMenu()->isVisible());
    EXPECT_TRUE(m_manager->delayed().values().name.empty());
  }
}

// Escape in the manager's own window (no menu, no dialog) ends nothing;
// Exit and the close box still end the manager.
TEST_F(ManagerKeysTest, EscapeEndsNothingExitAndTheCloseBoxDo) {
  ReportManagerWindow& window = openActive(ReportFamily::Cases);
  window.reportList()->setFocus();
  window.reportList()->setCurrentRow(0);
  // Escape, then Down: once Down has moved the selection, Escape was handled.
  ASSERT_TRUE(PressKeys("Escape"));
  ASSERT_TRUE(PressKeys("Down"));
  EXPECT_EVENTUALLY_WITH_EVENTS(window.reportList()->currentRow() == 1);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(m_manager->closeRequested());
  EXPECT_FALSE(m_manager->endProgramRequested());
  testsupport::SaveScreenPicture(kPictures, "after-escape");

  window.button(Command::Exit)->click();
  EXPECT_TRUE(m_manager->closeRequested());
  EXPECT_FALSE(window.isVisible());

  ReportManagerWindow& again = openActive(ReportFamily::Cases);
  again.close();
  EXPECT_TRUE(m_manager->closeRequested());
  EXPECT_FALSE(again.isVisible());
}

}  // namespace
}  // namespace vexo::manager::windows
