// The report manager's window on an office whose records lie on a database
// server, while the server goes away and comes back: the window says that
// the list cannot be read instead of showing an empty list without a word,
// and the list comes back by itself once the server is back, or with the
// next command. The test's own server is stopped and started, so these
// tests have a program of their own.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMetaObject>
#include <QPlainTextEdit>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "manager_window_fixture.h"
#include "platform/recordengine/server_waits.h"
#include "platform/recordengine/whole_files.h"
#include "platform/ui/qt_ui.h"
#include "platform/ui/server_wait_pump.h"
#include "tests/platform/private_server.h"
#include "tests/platform/silent_proxy.h"

namespace vexo::manager::windows::testing {
namespace {

using testing_support::PrivateServer;
using testing_support::SilentProxy;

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

  // A command that found the server gone itself (a rename, which reads the
  // list again on failing): the report selected before comes back selected.
  ManagerDialogs dialogs;
  dialogs.askReportName = [](const std::string&, bool) -> std::optional<store::NameAnswer> {
    return store::NameAnswer{"Renamed"};
  };
  m_manager->setDialogs(dialogs);
  ASSERT_TRUE(PrivateServer::shared().stopServer());
  window.action(Command::Rename)->trigger();
  ASSERT_EQ(window.reportList()->count(), 0);
  ASSERT_TRUE(PrivateServer::shared().startServer()) << PrivateServer::shared().problem();
  EXPECT_EVENTUALLY_WITH_EVENTS(window.reportList()->count() == reports);
  ASSERT_GE(window.reportList()->currentRow(), 0);
  EXPECT_EQ(window.reportList()->currentItem()->text(), selected);
}

// The same office behind a proxy that goes silent: the server keeps the
// connections open and answers nothing, as a hung server or a network that
// drops what is sent does. The limits are the tests' own, small ones; the
// window waits as VEXOS's does, painting on.
class ManagerSilentServer : public ManagerWindowTest {
 protected:
  void SetUp() override {
    PrivateServer& server = PrivateServer::shared();
    if (server.programsMissing()) GTEST_SKIP() << server.problem();
    ASSERT_TRUE(server.available()) << server.problem();
    ::setenv("VEXO_SERVER_CONNECT_SECONDS", "2", 1);
    ::setenv("VEXO_SERVER_ANSWER_SECONDS", "1.5", 1);
    const std::string location = server.freshLocation();
    for (const char* file : {"Sysop.qc", "vcsdat01.qf"}) {
      ASSERT_EQ(platform::recordengine::copyRecordFile(m_office.file(file), location + "/" + file), 0) << file;
    }
    m_proxy = std::make_unique<SilentProxy>(server.socketPath());
    ASSERT_NE(m_proxy->port(), 0);
    m_config.registry().writeString(common::kDataAliasKey, common::kPhysicalNameValue,
                                    server.throughPort(location, m_proxy->port()));
    ManagerWindowTest::SetUp();
    platform::ui::RepaintWhileServersWait();
  }
  void TearDown() override {
    platform::recordengine::setServerWaitPump({});
    m_proxy->speak();
    ::unsetenv("VEXO_SERVER_CONNECT_SECONDS");
    ::unsetenv("VEXO_SERVER_ANSWER_SECONDS");
  }

  std::unique_ptr<SilentProxy> m_proxy;
};

// Counts the events of one kind that reach a widget (its paintings, the
// keys pressed on it).
class EventCount : public QObject {
 public:
  explicit EventCount(QEvent::Type type) : m_type(type) {}
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == m_type) ++count;
    return false;
  }

 private:
  QEvent::Type m_type;
};

// What the annotation memo shows each time it is painted.
// What the annotation memo shows each time it is painted, and the status
// bar's report name then.
class MemoPaints : public QObject {
 public:
  explicit MemoPaints(ReportManagerWindow& window) : m_window(window) {
    window.memo()->viewport()->installEventFilter(this);
  }
  struct Shown {
    QString text;
    QString placeholder;
    QString status;
  };
  std::vector<Shown> shown;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      shown.push_back({m_window.memo()->toPlainText(), m_window.memo()->placeholderText(),
                       m_window.statusPanel(0)->text()});
    return false;
  }

 private:
  ReportManagerWindow& m_window;
};

// While a newly selected report's annotation is read from a server that
// says nothing, the memo never shows the report selected before: it is
// empty and says that the annotation is being read, and the status bar
// names the new report.
TEST_F(ManagerSilentServer, WhileTheSelectedReportsAnnotationIsReadTheMemoSaysSo) {
  ReportManagerWindow& window = open(store::ReportFamily::Cases);
  const QString before = window.memo()->toPlainText();
  ASSERT_FALSE(before.isEmpty());
  MemoPaints painted(window);
  const QString selected = window.reportList()->item(1)->text().trimmed();
  m_proxy->goSilent();
  std::atomic<bool> waits{true};
  std::thread asker([&] {
    while (waits) {
      QMetaObject::invokeMethod(window.memo(), [&window] { window.memo()->viewport()->update(); },
                                Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  clickRow(1);
  waits = false;
  asker.join();
  ASSERT_FALSE(painted.shown.empty());
  for (const MemoPaints::Shown& shown : painted.shown) {
    EXPECT_NE(shown.text, before);
    EXPECT_TRUE(shown.text.isEmpty()) << shown.text.toStdString();
    EXPECT_EQ(shown.status, selected);
  }
  EXPECT_EQ(painted.shown.front().placeholder, "Reading the annotation ...");
  // Then it is said to be unread.
  EXPECT_TRUE(window.memo()->toPlainText().isEmpty());
  EXPECT_EQ(window.memo()->placeholderText(), "The annotation cannot be read at this time.");
  EXPECT_TRUE(window.memo()->isEnabled());
}

TEST_F(ManagerSilentServer, TheWindowPaintsOnSaysWhichServerIsSilentAndTheListComesBack) {
  ReportManagerWindow& window = open(store::ReportFamily::Cases);
  const int reports = window.reportList()->count();
  ASSERT_GT(reports, 1);
  QWidget* viewport = window.reportList()->viewport();
  EventCount paints(QEvent::Paint);
  viewport->installEventFilter(&paints);

  // A report selected while the server says nothing: the window paints
  // what it is asked to paint meanwhile (here by a thread of the test's
  // own), and the annotation is then said to be unread, not shown as an
  // empty one.
  m_proxy->goSilent();
  // Meanwhile the person presses Return once the window shows that it waits,
  // and a command the window posted to itself comes due: the key is
  // dropped, and the command waits until the wait is over, the server being
  // busy with the selection.
  EventCount keys(QEvent::KeyPress);
  window.reportList()->installEventFilter(&keys);
  std::atomic<bool> commandRuns{true};
  std::atomic<bool> pressed{false};
  std::thread asker([&] {
    while (commandRuns) {
      QMetaObject::invokeMethod(viewport, [viewport] { viewport->update(); }, Qt::QueuedConnection);
      if (!pressed && platform::ui::BusyNoticeShown()) {
        // The keys are made on the window's thread: a key event made on
        // another would make Qt's keyboard device there, outside its parent.
        QWidget* list = window.reportList();
        QMetaObject::invokeMethod(
            list,
            [list] {
              QCoreApplication::postEvent(list, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
              QCoreApplication::postEvent(list, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
            },
            Qt::QueuedConnection);
        pressed = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const char kPostedCommandSays[] = "The addendum of excluded dollars is offered";
  const auto postedCommandSaid = [&] {
    for (const auto& shown : m_ui.shown())
      if (shown.text.find(kPostedCommandSays) != std::string::npos) return true;
    return false;
  };
  QMetaObject::invokeMethod(
      &window, [&window] { window.action(Command::AddendumConfirmation)->trigger(); }, Qt::QueuedConnection);
  const int paintsBefore = paints.count;
  clickRow(1);
  commandRuns = false;
  asker.join();
  EXPECT_TRUE(pressed) << "the window never showed that it waits";
  EXPECT_GT(paints.count, paintsBefore);
  EXPECT_FALSE(postedCommandSaid());
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(keys.count, 0);
  EXPECT_EVENTUALLY_WITH_EVENTS(postedCommandSaid());
  EXPECT_NE(window.statusPanel(0)->text().toStdString().find("The annotation of the report"), std::string::npos)
      << window.statusPanel(0)->text().toStdString();
  EXPECT_TRUE(window.memo()->toPlainText().isEmpty());
  EXPECT_FALSE(window.memo()->placeholderText().isEmpty());

  // A command then: it gives up at once, naming the server by its host and
  // port alone, and the list is said to be unread.
  m_ui.clear();
  window.button(Command::Modify)->click();
  const std::string server = "database server at 127.0.0.1, port " + std::to_string(m_proxy->port());
  ASSERT_FALSE(m_ui.shown().empty());
  EXPECT_NE(m_ui.lastText().find(server), std::string::npos) << m_ui.lastText();
  for (const auto& shown : m_ui.shown()) {
    EXPECT_EQ(shown.text.find("user=vexo"), std::string::npos) << shown.text;
    EXPECT_EQ(shown.text.find("search_path"), std::string::npos) << shown.text;
  }
  EXPECT_NE(window.statusPanel(0)->text().toStdString().find(kCannotBeRead), std::string::npos)
      << window.statusPanel(0)->text().toStdString();
  EXPECT_EQ(m_designerShown, 0);

  // The quiet retry looks at the silent server on a thread of its own: the
  // window handles its events all along (while the server was asked twice).
  const int looked = m_proxy->accepted();
  auto longest = std::chrono::steady_clock::duration::zero();
  const bool lookedTwice = vexo::testsupport::Eventually([&] {
    const auto start = std::chrono::steady_clock::now();
    QTest::qWait(20);
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
    return m_proxy->accepted() >= looked + 2;
  });
  EXPECT_TRUE(lookedTwice);
  EXPECT_LT(longest, std::chrono::seconds(1));  // the connect limit is 2 s
  EXPECT_EQ(window.reportList()->count(), 0);

  // Answering again, the list comes back by itself.
  m_proxy->speak();
  EXPECT_EVENTUALLY_WITH_EVENTS(window.reportList()->count() == reports);
}

}  // namespace
}  // namespace vexo::manager::windows::testing
