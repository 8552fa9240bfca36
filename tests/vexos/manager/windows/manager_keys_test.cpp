// The report manager from the keyboard under a real X server, the keys
// pressed through the window system (xdotool) as a person presses them, so
// that the open menu's grab and the window's focus decide where they go:
// the Import and Export menu with its workstation items and its own items,
// and Escape, which ends nothing. A picture of the screen at each step.
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/qt_eventually.h"
#include "tests/support/x_keys.h"
#include "manager_window_fixture.h"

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
};

TEST_F(ManagerKeysTest, TheImportAndExportMenuByKeys) {
  ReportManagerWindow& window = openActive(ReportFamily::Cases);
  QMenu* menu = window.transferMenu();
  // Opened by Alt+I with its own items off: the workstation is highlighted.
  ASSERT_TRUE(PressKeys("alt+i"));
  ASSERT_EVENTUALLY_WITH_EVENTS(menu->isVisible());
  EXPECT_EVENTUALLY_WITH_EVENTS(highlighted(menu, 0));
  testsupport::SaveScreenPicture(kPictures, "opened-by-alt-i");
  // Down stays on it, Up leaves it, Down comes back, Enter chooses it.
  ASSERT_TRUE(PressKeys("Down"));
  ASSERT_TRUE(PressKeys("Up"));
  EXPECT_EVENTUALLY_WITH_EVENTS(!highlighted(menu, 0));
  ASSERT_TRUE(PressKeys("Down"));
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
