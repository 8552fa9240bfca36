#include "platform/ui/qt_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <array>

namespace platform::ui {
namespace {

// Unicode of the Windows-1252 bytes 0x80-0x9F; the five bytes Windows leaves
// unassigned keep their own code points, as Windows converts them.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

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
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xA0) {
      out.append(QChar(kHighControls.at(byte - 0x80)));
    } else {
      out.append(QChar(static_cast<char16_t>(byte)));  // the rest is Latin-1
    }
  }
  return out;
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
