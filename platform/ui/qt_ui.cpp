#include "platform/ui/qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <algorithm>

#include "platform/text/cp1252.h"
#include "platform/ui/server_wait_pump.h"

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

// The captions of the boxes' buttons, each with its letter.
QString buttonText(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok: return QStringLiteral("&OK");
    case QMessageBox::Cancel: return QStringLiteral("&Cancel");
    case QMessageBox::Yes: return QStringLiteral("&Yes");
    case QMessageBox::No: return QStringLiteral("&No");
    default: return {};
  }
}

// A window a box can be centred on: shown and not minimised.
bool onScreen(const QWidget* window) {
  return window && window->isVisible() && !window->isMinimized();
}

}  // namespace

QPoint CentredBoxPosition(const QRect& area, const QSize& size, const QRect& screen) {
  QPoint at = area.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(1, 1);
  // A box larger than the window still shows whole on the screen.
  at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
  at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
  return at;
}

QWidget* WorkingWindow(const QWidget* dialog, QWidget* fallback) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal != dialog && onScreen(modal)) return modal;
  QWidget* owner = fallback ? fallback->window() : nullptr;
  return owner != dialog && onScreen(owner) ? owner : nullptr;
}

void CentreWhenShown(QWidget& dialog, QWidget* over) {
  // Placed at its first Show event, after its own show handling has given
  // it its final size and before the window system shows it.
  class Placer : public QObject {
   public:
    Placer(QWidget& dialog, QWidget* over) : QObject(&dialog), m_dialog(dialog), m_over(over) {
      dialog.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (watched != &m_dialog || event->type() != QEvent::Show) return false;
      m_dialog.removeEventFilter(this);
      static_cast<QObject&>(m_dialog).event(event);
      const QWidget* over = onScreen(m_over) ? m_over.data() : nullptr;
      if (QScreen* screen = over ? over->screen() : m_dialog.screen()) {
        const QRect area = over ? over->frameGeometry() : screen->availableGeometry();
        m_dialog.move(CentredBoxPosition(area, m_dialog.frameGeometry().size(), screen->availableGeometry()));
      }
      deleteLater();
      return true;
    }

   private:
    QWidget& m_dialog;
    QPointer<QWidget> m_over;
  };
  new Placer(dialog, over);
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
  // Shown from work that a server wait's pump let through, it is answered
  // all the same, by the keys pressed while it shows.
  const InputTakenWhileShown taken;
  QWidget* parent = WorkingWindow(nullptr, m_parent ? m_parent.data() : QApplication::activeWindow());
  if (!parent) parent = onScreen(QApplication::activeWindow()) ? QApplication::activeWindow() : nullptr;
  QMessageBox box(icon(kind), caption(kind), messageText(text), QMessageBox::NoButton, parent);
  // Qt would centre it on a hidden or minimised parent's last place (a
  // corner of the screen); it goes where it can be seen.
  CentreWhenShown(box, onScreen(parent) ? parent->window() : nullptr);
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
  // Every button answers to the letter it shows, Alt with it or alone:
  // the platform's texts leave OK and Cancel without one.
  for (QAbstractButton* button : box.buttons()) {
    const QString text = buttonText(box.standardButton(button));
    if (!text.isEmpty()) button->setText(text);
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
