#include "vexos/designer/windows/typed_date_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace vexo::designer::windows {
namespace {

QDate toQDate(const common::Date& d) { return QDate(d.year, d.month, d.day); }
common::Date fromQDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

}  // namespace

TypedDateEdit::TypedDateEdit(QWidget* parent) : QDateEdit(parent) {
  const DateBoxFormat format;
  setDateRange(toQDate(format.first), toQDate(format.last));
}

DateBoxFormat TypedDateEdit::boxFormat() const { return DateBoxFormatOf(displayFormat().toStdString()); }

std::string TypedDateEdit::refusal() const {
  return ReadTypedDate(lineEdit()->text().toStdString(), boxFormat()).refusal;
}

QValidator::State TypedDateEdit::validate(QString& input, int& pos) const {
  const TypedDateText shaped = ShapeTypedDate(input.toStdString(), pos, boxFormat());
  if (shaped.state == TypedDateState::Invalid) return QValidator::Invalid;
  input = QString::fromStdString(shaped.text);
  pos = shaped.cursor;
  return shaped.state == TypedDateState::Acceptable ? QValidator::Acceptable : QValidator::Intermediate;
}

// A text that is not yet a date is left as typed: leaving or Save refuses it.
void TypedDateEdit::fixup(QString&) const {}

QDateTime TypedDateEdit::dateTimeFromText(const QString& text) const {
  const TypedDateReading reading = ReadTypedDate(text.toStdString(), boxFormat());
  return reading.date ? QDateTime(toQDate(*reading.date), QTime(0, 0)) : dateTime();
}

QString TypedDateEdit::textFromDateTime(const QDateTime& dateTime) const {
  return QString::fromStdString(DateBoxText(fromQDate(dateTime.date()), boxFormat()));
}

// The spin box would put the previous date back over a refused text on
// Enter and on leaving; the text stays, and Enter goes on to the window.
void TypedDateEdit::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !refusal().empty()) {
    event->ignore();
    return;
  }
  QDateEdit::keyPressEvent(event);
}

// The date box would write its date over the text when the focus comes
// back; a refused text stays to be corrected.
void TypedDateEdit::focusInEvent(QFocusEvent* event) {
  if (refusal().empty()) {
    QDateEdit::focusInEvent(event);
    return;
  }
  QAbstractSpinBox::focusInEvent(event);
}

void TypedDateEdit::focusOutEvent(QFocusEvent* event) {
  if (refusal().empty()) {
    QDateEdit::focusOutEvent(event);
    return;
  }
  QApplication::sendEvent(lineEdit(), event);
  update();
}

}  // namespace vexo::designer::windows
