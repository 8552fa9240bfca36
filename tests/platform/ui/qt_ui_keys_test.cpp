// The UI service's boxes from the keyboard under a real X server, the keys
// pressed through the window system (xdotool) as a person presses them:
// every button answers to the letter it shows, alone or with Alt, whatever
// window the box opens over (here a modal window with a menu bar, as the
// report manager and the designer are), and only to a key pressed while it
// shows, not to one pressed while the window waited for a server.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/recordengine/server_connection.h"
#include "platform/recordengine/server_waits.h"

#include "platform/ui/qt_ui.h"
#include "tests/support/qt_eventually.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/x_keys.h"

namespace platform::ui {
namespace {

using vexo::testsupport::PressKeys;

struct LetterCase {
  const char* name;
  Buttons buttons;
  const char* key;
  Answer answer;
};

void PrintTo(const LetterCase& c, std::ostream* os) { *os << c.name; }

class BoxLetters : public ::testing::TestWithParam<LetterCase> {
 protected:
  void SetUp() override {
    vexo::testsupport::TestApp();
    if (!vexo::testsupport::XdotoolInstalled())
      GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it) or reaches no X server: no "
                      "key can be pressed through the window system.";
  }
};

TEST_P(BoxLetters, AnswerAsTheButtonOfTheLetter) {
  const LetterCase& c = GetParam();
  // The window the person works in: modal, with a menu bar of its own whose
  // letters are not the box's.
  QDialog owner;
  owner.setWindowTitle("VEXO for Cases");
  auto* layout = new QVBoxLayout(&owner);
  auto* bar = new QMenuBar(&owner);
  bar->addMenu("&File");
  bar->addMenu("&Options");
  bar->addMenu("&Import and Export");
  layout->setMenuBar(bar);
  owner.resize(500, 300);
  owner.setWindowModality(Qt::ApplicationModal);
  owner.show();
  owner.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, vexo::testsupport::kEventualLimitMs));

  // Once the box is the active window, the key; a box the key leaves open
  // fails the test and is closed.
  bool pressed = false;
  auto* poll = new QTimer(&owner);
  QObject::connect(poll, &QTimer::timeout, [poll, &pressed, key = std::string(c.key)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || QApplication::activeWindow() != box) return;
    poll->stop();
    EXPECT_TRUE(PressKeys(key));
    pressed = true;
    QTimer::singleShot(vexo::testsupport::kEventualLimitMs, box, [box] {
      ADD_FAILURE() << "the key left the box open";
      box->reject();
    });
  });
  poll->start(5);
  QtUi ui(&owner);
  const Answer answer = ui.message(Kind::Confirmation, "Delete Client List?", c.buttons);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(answer, c.answer) << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BoxLetters,
    ::testing::Values(LetterCase{"OkByO", Buttons::OkCancel, "o", Answer::Ok},
                      LetterCase{"OkByAltO", Buttons::OkCancel, "alt+o", Answer::Ok},
                      LetterCase{"CancelByC", Buttons::OkCancel, "c", Answer::Cancel},
                      LetterCase{"CancelByAltC", Buttons::OkCancel, "alt+c", Answer::Cancel},
                      LetterCase{"YesByY", Buttons::YesNo, "y", Answer::Yes},
                      LetterCase{"YesByAltY", Buttons::YesNo, "alt+y", Answer::Yes},
                      LetterCase{"NoByN", Buttons::YesNo, "n", Answer::No},
                      LetterCase{"NoByAltN", Buttons::YesNo, "alt+n", Answer::No},
                      LetterCase{"ThreeButtonsNoByN", Buttons::YesNoCancel, "n", Answer::No},
                      LetterCase{"ThreeButtonsCancelByAltC", Buttons::YesNoCancel, "alt+c", Answer::Cancel},
                      LetterCase{"OkAloneByO", Buttons::Ok, "o", Answer::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

// A key pressed while the window waits for a database server (Return,
// which would answer the next question Yes) is dropped there: the question
// shown after the wait is answered by the key pressed while it shows.
TEST(WaitKeys, AKeyPressedWhileTheWindowWaitsAnswersNoLaterQuestion) {
  vexo::testsupport::TestApp();
  if (!vexo::testsupport::XdotoolInstalled())
    GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it) or reaches no X server.";
  QDialog owner;
  owner.setWindowTitle("VEXO for Cases");
  owner.resize(500, 300);
  owner.setWindowModality(Qt::ApplicationModal);
  owner.show();
  owner.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, vexo::testsupport::kEventualLimitMs));
  RepaintWhileServersWait();

  // The server's socket answers once the window has had the whole key (its
  // press and release), which this filter, installed after the pump's own,
  // sees first.
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  class KeyWatch : public QObject {
   public:
    explicit KeyWatch(int answer) : m_answer(answer) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
        const char byte = 1;
        (void)!::write(m_answer, &byte, 1);
      }
      return false;
    }

   private:
    int m_answer;
  } watch(sockets[1]);
  QApplication::instance()->installEventFilter(&watch);
  std::thread person([] { EXPECT_TRUE(PressKeys("Return")); });
  bool answered = false;
  {
    const platform::recordengine::ServerWait wait("db.example-law.com, port 5432", std::chrono::seconds(60));
    answered = wait.until(sockets[0], POLLIN);
  }
  person.join();
  QApplication::instance()->removeEventFilter(&watch);
  platform::recordengine::setServerWaitPump({});
  ::close(sockets[0]);
  ::close(sockets[1]);
  EXPECT_TRUE(answered) << "the key never reached the window while it waited";

  bool pressed = false;
  auto* poll = new QTimer(&owner);
  QObject::connect(poll, &QTimer::timeout, [poll, &pressed] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || QApplication::activeWindow() != box) return;
    poll->stop();
    EXPECT_TRUE(PressKeys("n"));
    pressed = true;
  });
  poll->start(5);
  QtUi ui(&owner);
  EXPECT_EQ(ui.message(Kind::Confirmation, "Print the addendum?", Buttons::YesNo), Answer::No);
  EXPECT_TRUE(pressed);
}

}  // namespace
}  // namespace platform::ui
