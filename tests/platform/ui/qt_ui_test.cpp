#include "platform/ui/qt_ui.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace platform::ui {
namespace {

class QtUiTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "qt_ui_test";
    static char* argv[] = {name, nullptr};
    s_app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationDisplayName("VEXOS");
  }
  static void TearDownTestSuite() { s_app.reset(); }

  // What the box showed when the test answered it.
  struct Seen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QRect geometry;
  };

  // Answers the next modal message box by pressing `button`, or by Escape
  // when `button` is NoButton.
  void answerNextBox(QMessageBox::StandardButton button) {
    auto* timer = new QTimer(s_app.get());
    QObject::connect(timer, &QTimer::timeout, [this, timer, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      timer->stop();
      timer->deleteLater();
      m_seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->frameGeometry()};
      if (!m_shot.isEmpty()) {
        QDir().mkpath(QFileInfo(m_shot).path());
        EXPECT_TRUE(box->grab().save(m_shot)) << m_shot.toStdString();
      }
      if (button == QMessageBox::NoButton) {
        box->reject();  // what Escape and the close button do
      } else {
        box->button(button)->click();
      }
    });
    timer->start(5);
  }

  static std::unique_ptr<QApplication> s_app;
  Seen m_seen;
  QString m_shot;  // where the next box's picture is saved, when set
};

std::unique_ptr<QApplication> QtUiTest::s_app;

TEST(QtText, Windows1252BecomesUnicode) {
  EXPECT_EQ(fromWindows1252("Caf\xE9 \x80 \x93quoted\x94 \x81"),
            QString::fromUtf8("Café € “quoted” \u0081"));
  EXPECT_EQ(messageText("One.\r\rTwo.\r\nThree."), QString("One.\n\nTwo.\nThree."));
}

TEST_F(QtUiTest, QuestionsAreAnsweredByTheButtonPressed) {
  QtUi qt;
  ScopedUi guard(qt);
  answerNextBox(QMessageBox::Yes);
  EXPECT_TRUE(askYesNo("Delete the report?\r\rIt cannot be undone."));
  EXPECT_EQ(m_seen.text, "Delete the report?\n\nIt cannot be undone.");
  EXPECT_EQ(m_seen.title, "Confirm");
  EXPECT_EQ(m_seen.icon, QMessageBox::Question);
  EXPECT_EQ(m_seen.buttons, QMessageBox::Yes | QMessageBox::No);

  answerNextBox(QMessageBox::No);
  EXPECT_FALSE(askYesNo("Again?"));
  answerNextBox(QMessageBox::Ok);
  EXPECT_TRUE(askOkCancel("Go on?"));
  EXPECT_EQ(m_seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
}

TEST_F(QtUiTest, EscapeTakesTheSafeAnswer) {
  QtUi qt;
  answerNextBox(QMessageBox::NoButton);
  EXPECT_EQ(qt.message(Kind::Confirmation, "Retry?", Buttons::YesNo), Answer::No);
  answerNextBox(QMessageBox::NoButton);
  EXPECT_EQ(qt.message(Kind::Confirmation, "Go on?", Buttons::OkCancel), Answer::Cancel);
}

TEST_F(QtUiTest, EachKindHasItsIconAndCaption) {
  struct Case {
    Kind kind;
    QMessageBox::Icon icon;
    const char* title;
  };
  const Case cases[] = {
      {Kind::Error, QMessageBox::Critical, "Error"},
      {Kind::Warning, QMessageBox::Warning, "Warning"},
      {Kind::Information, QMessageBox::Information, "Information"},
      {Kind::Plain, QMessageBox::NoIcon, "VEXOS"},
  };
  QtUi qt;
  for (const Case& c : cases) {
    answerNextBox(QMessageBox::Ok);
    EXPECT_EQ(qt.message(c.kind, "Unable to open <Sysop.qc>", Buttons::Ok), Answer::Ok);
    EXPECT_EQ(m_seen.icon, c.icon) << c.title;
    EXPECT_EQ(m_seen.title, c.title);
    EXPECT_EQ(m_seen.text, "Unable to open <Sysop.qc>");
  }
}

TEST_F(QtUiTest, ProgressReachesItsHandler) {
  QtUi qt;
  qt.progress("ignored without a handler");
  QString shown;
  qt.setProgressHandler([&](const QString& text) { shown = text; });
  ScopedUi guard(qt);
  current().progress("Reading \x93" "Clients\x94...");
  EXPECT_EQ(shown, QString::fromUtf8("Reading “Clients”..."));
}

TEST(QtBoxPlace, CentredOnTheAreaAndKeptOnTheScreen) {
  const QRect screen(0, 0, 1280, 800);
  EXPECT_EQ(CentredBoxPosition(QRect(100, 100, 600, 400), QSize(200, 100), screen), QPoint(300, 250));
  EXPECT_EQ(CentredBoxPosition(screen, QSize(400, 200), screen), QPoint(440, 300));
  // A window near the screen's corner: the box stays whole on the screen.
  EXPECT_EQ(CentredBoxPosition(QRect(1100, 700, 300, 200), QSize(400, 200), screen), QPoint(880, 600));
  EXPECT_EQ(CentredBoxPosition(QRect(-200, -100, 300, 200), QSize(400, 200), screen), QPoint(0, 0));
}

// An error box sits in the middle of the window it belongs to, or of the
// screen when that window is hidden (a run started from the main menu) or
// minimised (a processor started minimised): never in a corner.
struct BoxOwner {
  const char* name;
  bool shown;
  bool minimised;
  bool onWindow;  // centred on the window, else on the screen
};

class BoxPlace : public QtUiTest, public ::testing::WithParamInterface<BoxOwner> {};

TEST_P(BoxPlace, CentredWhereItCanBeSeen) {
  const BoxOwner& owner = GetParam();
  QWidget window;
  window.setWindowTitle("VEXO Processing");
  window.setGeometry(60, 40, 420, 300);
  if (owner.shown) owner.minimised ? window.showMinimized() : window.show();
  QtUi qt(&window);
  m_shot = QString(VEXO_BINARY_DIR "/screenshots/platform_ui_qt_test/%1.png").arg(owner.name);
  answerNextBox(QMessageBox::Ok);
  qt.message(Kind::Error, "Unable to save the PDF file /office/reports/out.pdf.\r\rPermission denied", Buttons::Ok);
  m_shot.clear();
  const QPoint centre = m_seen.geometry.center();
  const QPoint expected =
      owner.onWindow ? window.frameGeometry().center() : QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((centre - expected).manhattanLength(), 2) << centre.x() << "," << centre.y();
}

INSTANTIATE_TEST_SUITE_P(Owners, BoxPlace,
                         ::testing::Values(BoxOwner{"OnItsWindow", true, false, true},
                                           BoxOwner{"HiddenWindow", false, false, false},
                                           BoxOwner{"MinimisedWindow", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A box of a service made for the program's main window (the family menu)
// while another window is the modal one in front of it (the report manager)
// opens over the window in front, where the person is working.
TEST_F(QtUiTest, CentredOnTheModalWindowInFrontOfItsOwner) {
  QWidget menu;
  menu.setGeometry(0, 0, 420, 150);
  menu.show();
  QDialog manager(&menu);
  manager.setGeometry(200, 200, 500, 350);
  manager.setWindowModality(Qt::ApplicationModal);
  manager.show();
  QtUi qt(&menu);
  answerNextBox(QMessageBox::Ok);
  qt.message(Kind::Information, "4 temporary VEXO report files have been successfully deleted.", Buttons::Ok);
  const QPoint offset = m_seen.geometry.center() - manager.frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
}

}  // namespace
}  // namespace platform::ui
