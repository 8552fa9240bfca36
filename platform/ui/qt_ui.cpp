#include "platform/ui/qt_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QAbstractButton>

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

}  // namespace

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

Answer QtUi::message(Kind kind, const std::string& text, Buttons buttons) {
  QWidget* parent = m_parent ? m_parent.data() : QApplication::activeWindow();
  QMessageBox box(icon(kind), caption(kind), messageText(text), QMessageBox::NoButton, parent);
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

void QtUi::progress(const std::string& text) {
  if (m_progressHandler) m_progressHandler(messageText(text));
}

}  // namespace platform::ui
