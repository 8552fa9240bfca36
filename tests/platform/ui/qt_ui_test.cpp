#include "platform/ui/qt_ui.h"

#include <QApplication>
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
      m_seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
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

}  // namespace
}  // namespace platform::ui
