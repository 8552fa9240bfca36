// The start-up window: a family digit opens its manager, Go to opens the
// next family, the main menu ends the program; a date alone waits in the
// family menu, whose items open families.
#include <QTest>
#include <gtest/gtest.h>

#include "../manager_test_support.h"
#include "platform/ui/ui.h"
#include "tests/support/qt_eventually.h"
#include "vexos/manager/windows/family_menu_window.h"
#include "window_test_support.h"

namespace vexo::manager::windows {
namespace {

using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;
using windows::testing::SaveScreenshot;

// Each test gets a fresh copy of the demo office, a workstation configuration built from that
// copy's registry, and a scripted UI that records what is shown.
class FamilyMenuWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { windows::testing::App(); }

  // Arguments go to the office copy as a command line: a date alone, or a date followed by a
  // family digit.
  session::Session start(const std::vector<std::string>& arguments) { return m_office.started(m_config, arguments); }

  ScriptedUi m_ui;
  // Declared after m_ui so the scripted UI exists before it is installed and outlives the scope
  // that installs it.
  ScopedUi m_scope{m_ui};
  manager::testing::DemoOfficeCopy m_office;
  // Built from m_office, so it must stay declared after m_office.
  store::WorkstationConfig m_config{m_office.registry()};
  store::ManagerFileTable m_files;
};

TEST_F(FamilyMenuWindowTest, GoToLeadsFromFamilyToFamilyAndTheMainMenuEnds) {
  session::Session session = start({"441231", "4"});
  FamilyMenuWindow menu(session, m_config, m_files);
  menu.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, vexo::testsupport::kEventualLimitMs));
  SaveScreenshot(menu, "family-menu");
  std::vector<std::string> captions;
  menu.managerShown = [&](ReportManagerWindow& window) {
    // Posting to the window's event loop lets the manager finish showing before it is driven,
    // instead of driving it inside the notification.
    QTimer::singleShot(0, &window, [&window, &captions] {
      captions.push_back(window.windowTitle().toStdString());
      // After the first window captions holds one title, so Go to action 1 is triggered; after the
      // second it holds two, so action 0 is triggered.
      SaveScreenshot(window, "manager-" + std::to_string(captions.size()));
      // Docket calendar, then cases, then the main menu.
      window.goToAction(captions.size() == 1 ? 1 : 0)->trigger();
    });
  };
  menu.start();
  // Exactly two managers are opened; the menu then ends, so it is no longer visible.
  EXPECT_EQ(captions, (std::vector<std::string>{"VEXO for Docket Calendar", "VEXO for Cases"}));
  EXPECT_TRUE(menu.ended());
  EXPECT_FALSE(menu.isVisible());
}

TEST_F(FamilyMenuWindowTest, DateAloneWaitsInTheMenuAndItsItemsOpenFamilies) {
  session::Session session = start({"441231"});
  FamilyMenuWindow menu(session, m_config, m_files);
  menu.show();
  menu.start();
  // With no family digit, start returns and leaves the menu open.
  EXPECT_FALSE(menu.ended());
  std::string caption;
  menu.managerShown = [&](ReportManagerWindow& window) {
    QTimer::singleShot(0, &window, [&window, &caption] {
      caption = window.windowTitle().toStdString();
      window.button(Command::Exit)->click();
    });
  };
  // Family item 2 is the same family that the digit "2" opens in the next test.
  menu.familyAction(2)->trigger();
  EXPECT_EQ(caption, "VEXO for Transactions");
  // Leaving a family other than by Go to ends VEXOS.
  EXPECT_TRUE(menu.ended());
}

TEST_F(FamilyMenuWindowTest, FamilyWithoutRightsKeepsTheMenu) {
  session::Session session = start({"441231", "2"});
  // Both the design right and the print right for this family are removed, so opening it must be
  // refused.
  session.rights.set(static_cast<int>(store::UserRight::DesignTransactions), false);
  session.rights.set(static_cast<int>(store::UserRight::PrintTransactions), false);
  FamilyMenuWindow menu(session, m_config, m_files);
  menu.show();
  bool shown = false;
  menu.managerShown = [&](ReportManagerWindow&) { shown = true; };
  menu.start();
  EXPECT_FALSE(shown);
  EXPECT_FALSE(menu.ended());
  EXPECT_EQ(m_ui.lastText(), "Sorry, you do not have access to this report.");
}

}  // namespace
}  // namespace vexo::manager::windows
