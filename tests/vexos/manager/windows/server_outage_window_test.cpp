// The report manager's window on an office whose records lie on a database
// server, while the server goes away and comes back: the window says that
// the list cannot be read instead of showing an empty list without a word,
// and the list comes back by itself once the server is back, or with the
// next command. The test's own server is stopped and started, so these
// tests have a program of their own.
#include <gtest/gtest.h>

#include "manager_window_fixture.h"
#include "platform/recordengine/whole_files.h"
#include "tests/platform/private_server.h"

namespace vexo::manager::windows::testing {
namespace {

using testing_support::PrivateServer;

const char kCannotBeRead[] = "The report list cannot be read at this time: the database server cannot be reached";

// The demo office with its system options and its cases set copied to a
// schema of the test's server, which the registry names as the data folder:
// all that the manager of the cases family reads there.
class ManagerServerOutage : public ManagerWindowTest {
 protected:
  void SetUp() override {
    PrivateServer& server = PrivateServer::shared();
    if (server.programsMissing()) GTEST_SKIP() << server.problem();
    ASSERT_TRUE(server.available()) << server.problem();
    const std::string location = server.freshLocation();
    for (const char* file : {"Sysop.qc", "vcsdat01.qf"}) {
      ASSERT_EQ(platform::recordengine::copyRecordFile(m_office.file(file), location + "/" + file), 0) << file;
    }
    m_config.registry().writeString(common::kDataAliasKey, common::kPhysicalNameValue, location);
    ManagerWindowTest::SetUp();
  }
  void TearDown() override { PrivateServer::shared().startServer(); }

  // The server goes while the window shows the list, and a command then
  // finds it gone: the list cannot be read.
  void loseTheServer(ReportManagerWindow& window) {
    ASSERT_TRUE(PrivateServer::shared().stopServer());
    window.button(Command::Modify)->click();
    ASSERT_EQ(window.reportList()->count(), 0);
    EXPECT_NE(m_ui.lastText().find("The database server cannot be reached"), std::string::npos) << m_ui.lastText();
    EXPECT_NE(window.statusPanel(0)->text().toStdString().find(kCannotBeRead), std::string::npos)
        << window.statusPanel(0)->text().toStdString();
  }
};

// One office on the server for both ways back (writing it is most of the
// test's time).
TEST_F(ManagerServerOutage, TheListComesBackByItselfOrWithTheNextCommand) {
  ReportManagerWindow& window = open(store::ReportFamily::Cases);
  const int reports = window.reportList()->count();
  ASSERT_GT(reports, 1);
  clickRow(1);
  const QString selected = window.reportList()->item(1)->text();

  // By itself: the window reads the list again now and then.
  loseTheServer(window);
  ASSERT_TRUE(PrivateServer::shared().startServer()) << PrivateServer::shared().problem();
  EXPECT_EVENTUALLY_WITH_EVENTS(window.reportList()->count() == reports);
  ASSERT_GE(window.reportList()->currentRow(), 0);
  EXPECT_EQ(window.reportList()->currentItem()->text(), selected);
  EXPECT_EQ(window.statusPanel(0)->text().toStdString().find(kCannotBeRead), std::string::npos);
  EXPECT_EQ(m_designerShown, 0);

  // With the next command, before the window has read the list by itself:
  // Modify opens the designer on the report selected before the server went.
  loseTheServer(window);
  ASSERT_TRUE(PrivateServer::shared().startServer()) << PrivateServer::shared().problem();
  m_ui.clear();
  window.button(Command::Modify)->click();
  EXPECT_EQ(m_designerShown, 1) << m_ui.lastText();
  EXPECT_EQ(window.reportList()->count(), reports);
  ASSERT_GE(window.reportList()->currentRow(), 0);
  EXPECT_EQ(window.reportList()->currentItem()->text(), selected);
}

}  // namespace
}  // namespace vexo::manager::windows::testing
