// The UI service's boxes from the keyboard under a real X server, the keys
// pressed through the window system (xdotool) as a person presses them:
// every button answers to the letter it shows, alone or with Alt, whatever
// window the box opens over (here a modal window with a menu bar, as the
// report manager and the designer are), and only to a key pressed while it
// shows, not to one pressed while the window waited for a server. Keys
// pressed at a person's pace while the window waits a moment for a server
// all act, in order, once each wait is over; only those pressed after the
// window showed that it waits are dropped, and none goes to a window that
// appeared during the wait.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QScreen>
#include <set>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/recordengine/server_connection.h"
#include "platform/recordengine/server_waits.h"

#include "platform/ui/qt_ui.h"
#include "platform/ui/server_wait_pump.h"
#include "tests/support/eventually.h"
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

// ---- Keys given while the window waits a moment for a server ------------------------------

// A server of the test's own: each question is answered once its answer is
// given, `after` a delay or when the test says so.
class StandInServer {
 public:
  StandInServer() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_sockets), 0); }
  ~StandInServer() {
    for (std::thread& answer : m_answers) answer.join();
    ::close(m_sockets[0]);
    ::close(m_sockets[1]);
  }
  // Waits, as the record engine does, until the answer comes.
  bool ask(std::chrono::milliseconds after) {
    if (after.count() > 0) m_answers.emplace_back([this, after] {
      std::this_thread::sleep_for(after);  // the server's time to answer
      answer();
    });
    else answer();
    return wait();
  }
  bool wait() {
    bool answered = false;
    {
      const platform::recordengine::ServerWait wait("db.example-law.com, port 5432", std::chrono::seconds(60));
      answered = wait.until(m_sockets[0], POLLIN);
    }
    char byte = 0;
    if (answered) answered = ::read(m_sockets[0], &byte, 1) == 1;
    return answered;
  }
  void answer() {
    const char byte = 1;
    (void)!::write(m_sockets[1], &byte, 1);
  }

 private:
  int m_sockets[2] = {-1, -1};
  std::vector<std::thread> m_answers;
};

// Presses `keys` with `pace` between them, as a person does.
::testing::AssertionResult PressAtPace(std::chrono::milliseconds pace, const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"key", "--clearmodifiers", "--delay", std::to_string(pace.count())};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  return vexo::testsupport::RunXdotool(arguments);
}

struct PaceCase {
  const char* name;
  std::chrono::milliseconds serverTakes;  // for each question
  std::chrono::milliseconds pace;         // between the person's keys
};
void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class KeysAtAPersonsPace : public ::testing::TestWithParam<PaceCase> {
 protected:
  void SetUp() override {
    if (!vexo::testsupport::XdotoolInstalled())
      GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it) or reaches no X server.";
    RepaintWhileServersWait();
    m_owner.setWindowTitle("VEXO for Cases");
    m_owner.resize(500, 300);
    m_owner.setWindowModality(Qt::ApplicationModal);
  }
  void TearDown() override { platform::recordengine::setServerWaitPump({}); }

  void show() {
    m_owner.show();
    m_owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_owner, vexo::testsupport::kEventualLimitMs));
  }

  QApplication& m_app = vexo::testsupport::TestApp();  // before the windows
  QDialog m_owner;
  StandInServer m_server;
};

// The report list: each report selected is read from the server (its
// annotation); Delete (Alt+L) acts on the report selected. Home, three
// Downs and Alt+L delete the fourth report, however long each read takes.
TEST_P(KeysAtAPersonsPace, EveryKeyActsInOrderOnTheReportItSelected) {
  const PaceCase& c = GetParam();
  auto* layout = new QVBoxLayout(&m_owner);
  auto* list = new QListWidget(&m_owner);
  list->addItems({"Cases by Atty", "Client List", "Fees by Atty", "Mail Labels", "Trust Ledger", "Docket"});
  list->setCurrentRow(2);
  auto* remove = new QPushButton("De&lete", &m_owner);
  remove->setAutoDefault(false);
  layout->addWidget(list);
  layout->addWidget(remove);
  std::vector<QString> deleted;
  bool answered = true;
  QObject::connect(list, &QListWidget::currentRowChanged, [&] { answered = m_server.ask(c.serverTakes) && answered; });
  QObject::connect(remove, &QPushButton::clicked, [&] { deleted.push_back(list->currentItem()->text()); });
  show();
  list->setFocus();

  std::thread person([&] { EXPECT_TRUE(PressAtPace(c.pace, {"Home", "Down", "Down", "Down", "alt+l"})); });
  const bool done = vexo::testsupport::EventuallyWithEvents([&] { return !deleted.empty(); });
  person.join();
  EXPECT_TRUE(done) << "Alt+L deleted nothing; the list stands at " << list->currentRow();
  EXPECT_TRUE(answered);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted.front().toStdString(), "Mail Labels");
}

// Words typed where each letter is checked with the server: every letter
// lands, in order.
TEST_P(KeysAtAPersonsPace, EveryLetterTypedLandsInOrder) {
  const PaceCase& c = GetParam();
  auto* layout = new QVBoxLayout(&m_owner);
  auto* edit = new QLineEdit(&m_owner);
  layout->addWidget(edit);
  bool answered = true;
  QObject::connect(edit, &QLineEdit::textEdited, [&] { answered = m_server.ask(c.serverTakes) && answered; });
  show();
  edit->setFocus();

  // The last key, a full stop, says that the person is done.
  std::thread person([&] { EXPECT_TRUE(PressAtPace(c.pace, {"m", "a", "i", "l", "space", "f", "e", "e", "s", "period"})); });
  const bool done = vexo::testsupport::EventuallyWithEvents([&] { return edit->text().endsWith('.'); });
  person.join();
  EXPECT_TRUE(done) << edit->text().toStdString();
  EXPECT_TRUE(answered);
  EXPECT_EQ(edit->text().toStdString(), "mail fees.");
}

INSTANTIATE_TEST_SUITE_P(
    ServerTakes, KeysAtAPersonsPace,
    ::testing::Values(PaceCase{"AtOnce", std::chrono::milliseconds(0), std::chrono::milliseconds(50)},
                      PaceCase{"In60ms", std::chrono::milliseconds(60), std::chrono::milliseconds(50)},
                      PaceCase{"In100ms", std::chrono::milliseconds(100), std::chrono::milliseconds(50)},
                      PaceCase{"In300ms", std::chrono::milliseconds(300), std::chrono::milliseconds(100)}),
    [](const auto& info) { return std::string(info.param.name); });

// A click given while the window waits is kept too: a report clicked (its
// annotation read from the server) and Delete clicked at once after it
// delete that report.
TEST_F(KeysAtAPersonsPace, AClickGivenDuringTheWaitActsOnceItIsOver) {
  auto* layout = new QVBoxLayout(&m_owner);
  auto* list = new QListWidget(&m_owner);
  list->addItems({"Cases by Atty", "Client List", "Fees by Atty", "Mail Labels"});
  list->setCurrentRow(0);
  auto* remove = new QPushButton("De&lete", &m_owner);
  layout->addWidget(list);
  layout->addWidget(remove);
  std::vector<QString> deleted;
  bool answered = true;
  QObject::connect(list, &QListWidget::currentRowChanged,
                   [&] { answered = m_server.ask(std::chrono::milliseconds(300)) && answered; });
  QObject::connect(remove, &QPushButton::clicked, [&] { deleted.push_back(list->currentItem()->text()); });
  show();
  const QPoint row = list->viewport()->mapToGlobal(list->visualItemRect(list->item(3)).center());
  const QPoint button = remove->mapToGlobal(remove->rect().center());

  std::thread person([&] {
    EXPECT_TRUE(vexo::testsupport::RunXdotool({"mousemove", "--sync", std::to_string(row.x()), std::to_string(row.y()),
                                               "click", "1", "mousemove", "--sync", std::to_string(button.x()),
                                               std::to_string(button.y()), "click", "1"}));
  });
  const bool done = vexo::testsupport::EventuallyWithEvents([&] { return !deleted.empty(); });
  person.join();
  EXPECT_TRUE(done) << "the click on Delete was lost";
  EXPECT_TRUE(answered);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted.front().toStdString(), "Mail Labels");
}

// A wait that goes on shows the wait cursor: a key pressed before it showed
// acts once the wait is over, one pressed under it is dropped, and a window
// that appeared during the wait gets no key given to it then.
TEST(WaitKeys, OnlyKeysGivenUnderTheBusyNoticeAreDroppedAndNoneGoesToAWindowThatAppeared) {
  vexo::testsupport::TestApp();
  if (!vexo::testsupport::XdotoolInstalled())
    GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it) or reaches no X server.";
  RepaintWhileServersWait();
  QDialog owner;
  owner.setWindowTitle("VEXO for Cases");
  auto* edit = new QLineEdit(&owner);
  (new QVBoxLayout(&owner))->addWidget(edit);
  owner.resize(500, 300);
  owner.show();
  owner.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, vexo::testsupport::kEventualLimitMs));
  edit->setFocus();

  // What reaches the program, before the wait's pump sees it.
  QDialog appeared;
  appeared.setWindowTitle("Appeared");
  auto* appearedEdit = new QLineEdit(&appeared);
  (new QVBoxLayout(&appeared))->addWidget(appearedEdit);
  StandInServer server;
  std::atomic<bool> sawA{false}, aBeforeNotice{false}, appearedActive{false}, sawC{false};
  class Watch : public QObject {
   public:
    std::function<void(QObject*, QEvent*)> seen;
    bool eventFilter(QObject* receiver, QEvent* event) override {
      seen(receiver, event);
      return false;
    }
  } watch;
  watch.seen = [&](QObject* receiver, QEvent* event) {
    if (event->type() == QEvent::WindowActivate && receiver == &appeared) appearedActive = true;
    if (event->type() != QEvent::KeyRelease || !event->spontaneous()) return;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_A:
        aBeforeNotice = !BusyNoticeShown();
        sawA = true;
        // Work the wait lets through opens a window.
        QMetaObject::invokeMethod(&appeared, [&appeared] {
          appeared.show();
          appeared.activateWindow();
        }, Qt::QueuedConnection);
        break;
      case Qt::Key_C: sawC = true; break;
      case Qt::Key_B: server.answer(); break;
      default: break;
    }
  };
  QApplication::instance()->installEventFilter(&watch);
  std::thread person([&] {
    using vexo::testsupport::Eventually;
    EXPECT_TRUE(PressKeys("a"));
    EXPECT_TRUE(Eventually([&] { return appearedActive.load(); }));
    EXPECT_TRUE(PressKeys("c"));
    EXPECT_TRUE(Eventually([&] { return sawC.load() && BusyNoticeShown(); }));
    EXPECT_TRUE(PressKeys("b"));
  });
  const bool answered = server.wait();
  person.join();
  EXPECT_TRUE(answered);
  EXPECT_FALSE(BusyNoticeShown());
  QApplication::instance()->removeEventFilter(&watch);

  // The window that appeared goes; a key pressed now comes after all that
  // was kept.
  appeared.hide();
  owner.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, vexo::testsupport::kEventualLimitMs));
  EXPECT_TRUE(PressKeys("z"));
  EXPECT_EVENTUALLY_WITH_EVENTS(edit->text().endsWith('z'));
  // (A machine too busy to press the first key within the notice's second
  // drops it too.)
  EXPECT_EQ(edit->text().toStdString(), aBeforeNotice ? "az" : "z");
  EXPECT_EQ(appearedEdit->text().toStdString(), "");
}

// ---- The boxes paint -------------------------------------------------------------------------

// Whether the screen, where `box` shows its client area, shows painted text:
// more than a few colours, dark strokes among them (not one black or grey
// area). Taken from the X server, as a person sees it.
bool ShowsPaintedText(const QWidget& box) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  const QRect area(box.mapToGlobal(QPoint(0, 0)), box.size());
  const QImage picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
  std::set<QRgb> colours;
  int dark = 0;
  int light = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QColor colour = picture.pixelColor(x, y);
      colours.insert(colour.rgb());
      if (colour.lightness() < 80) ++dark;
      if (colour.lightness() > 160) ++light;
    }
  const int all = picture.width() * picture.height();
  return colours.size() > 8 && dark > 0 && dark < all / 2 && light > all / 4;
}

// A question shown over the window the person works in, at once or just
// after a wait for a server in which keys were kept: the screen shows its
// text (once painted, within the limit), and the person answers it.
TEST(BoxesPaint, AQuestionShowsItsTextOnTheScreen) {
  vexo::testsupport::TestApp();
  if (!vexo::testsupport::XdotoolInstalled())
    GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it) or reaches no X server.";
  RepaintWhileServersWait();
  QDialog owner;
  owner.setWindowTitle("VEXO for Cases");
  auto* edit = new QLineEdit(&owner);
  (new QVBoxLayout(&owner))->addWidget(edit);
  owner.resize(700, 400);
  owner.setWindowModality(Qt::ApplicationModal);
  owner.show();
  owner.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, vexo::testsupport::kEventualLimitMs));
  edit->setFocus();
  StandInServer server;

  for (const bool afterAWait : {false, true}) {
    SCOPED_TRACE(afterAWait ? "after a wait" : "at once");
    if (afterAWait) {
      class Watch : public QObject {
       public:
        explicit Watch(StandInServer& server) : m_server(server) {}
        bool eventFilter(QObject*, QEvent* event) override {
          if (event->type() == QEvent::KeyRelease && event->spontaneous()) m_server.answer();
          return false;
        }

       private:
        StandInServer& m_server;
      } watch(server);
      QApplication::instance()->installEventFilter(&watch);
      std::thread person([] { EXPECT_TRUE(PressKeys("x")); });
      EXPECT_TRUE(server.wait());
      person.join();
      QApplication::instance()->removeEventFilter(&watch);
    }
    bool painted = false;
    auto* look = new QTimer(&owner);
    QObject::connect(look, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || QApplication::activeWindow() != box) return;
      if (!ShowsPaintedText(*box)) return;
      look->stop();
      painted = true;
      vexo::testsupport::SaveScreenPicture("platform_ui", afterAWait ? "question-after-a-wait" : "question");
      EXPECT_TRUE(PressKeys("n"));
    });
    const auto shown = std::chrono::steady_clock::now();
    QTimer::singleShot(vexo::testsupport::kEventualLimitMs, &owner, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
    });
    look->start(20);
    QtUi ui(&owner);
    EXPECT_EQ(ui.message(Kind::Confirmation, "Delete Cases by Atty?", Buttons::YesNo), Answer::No);
    look->stop();
    EXPECT_TRUE(painted) << "the question's client area never showed its text within "
                         << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - shown).count()
                         << " s";
  }
  // The key given during the wait did not answer the question, nor act
  // behind it.
  EXPECT_EQ(edit->text().toStdString(), "");
}

}  // namespace
}  // namespace platform::ui
