#include "platform/ui/qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

#include "platform/text/cp1252.h"

namespace platform::ui {
namespace {

QString caption(Kind kind) {
  switch (kind) {
    case Kind::Error: return QStringLiteral("Error");
    case Kind::Warning: return QStringLiteral("Warning");
    case Kind::Information: return QStringLiteral("Information");
    case Kind::Confirmation: return QStringLiteral("Confirm");
    case Kind::Plain: break;
  }
  return QApplication::applicationDisplayName();
}

QMessageBox::Icon icon(Kind kind) {
  switch (kind) {
    case Kind::Error: return QMessageBox::Critical;
    case Kind::Warning: return QMessageBox::Warning;
    case Kind::Information: return QMessageBox::Information;
    case Kind::Confirmation: return QMessageBox::Question;
    case Kind::Plain: break;
  }
  return QMessageBox::NoIcon;
}

// A window a box can be centred on: shown and not minimised.
bool onScreen(const QWidget* window) {
  return window && window->isVisible() && !window->isMinimized();
}

// A message box that places itself once its size is known: Qt would centre
// it on a hidden or minimised parent's last place (a corner of the screen).
class CentredMessageBox : public QMessageBox {
 public:
  CentredMessageBox(Icon icon, const QString& title, const QString& text, QWidget* parent)
      : QMessageBox(icon, title, text, NoButton, parent) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // the box takes its final size here
    const QWidget* over = onScreen(parentWidget()) ? parentWidget()->window() : nullptr;
    QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = over ? over->frameGeometry() : screen->availableGeometry();
    move(CentredBoxPosition(area, frameGeometry().size(), screen->availableGeometry()));
  }
};

}  // namespace

QPoint CentredBoxPosition(const QRect& area, const QSize& size, const QRect& screen) {
  QPoint at = area.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(1, 1);
  // A box larger than the window still shows whole on the screen.
  at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
  at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
  return at;
}

QString fromWindows1252(std::string_view text) {
  return QString::fromStdU16String(text::cp1252ToUtf16(text));
}

QString messageText(std::string_view text) {
  QString out = fromWindows1252(text);
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QChar('\r'), QChar('\n'));
  return out;
}

QtUi::QtUi(QWidget* parent) : m_parent(parent) {}

Answer QtUi::show(Kind kind, const std::string& text, Buttons buttons) {
  QWidget* parent = m_parent ? m_parent.data() : QApplication::activeWindow();
  if (!onScreen(parent)) parent = onScreen(QApplication::activeWindow()) ? QApplication::activeWindow() : nullptr;
  CentredMessageBox box(icon(kind), caption(kind), messageText(text), parent);
  // The system's texts are plain: "<" in a name must not start markup.
  box.setTextFormat(Qt::PlainText);
  switch (buttons) {
    case Buttons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Ok);
      break;
    case Buttons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::No);
      break;
    case Buttons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case Buttons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Cancel);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  switch (clicked ? box.standardButton(clicked) : QMessageBox::NoButton) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: return safeAnswer(buttons);
  }
}

void QtUi::showProgress(const std::string& text) {
  if (m_progressHandler) m_progressHandler(messageText(text));
}

}  // namespace platform::ui
