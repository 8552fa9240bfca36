#include "vexos/designer/windows/typed_date_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cctype>

namespace vexo::designer::windows {
namespace {

QDate toQDate(const common::Date& d) { return QDate(d.year, d.month, d.day); }
common::Date fromQDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

}  // namespace

TypedDateEdit::TypedDateEdit(QWidget* parent) : QDateEdit(parent) {
  const DateBoxFormat format;
  setDateRange(toQDate(format.first), toQDate(format.last));
  // The date box reads its text again whenever the cursor crosses into
  // another part and puts its previous date back over a text that is not a
  // date yet (a date typed half, a digit typed over a selected date); the
  // text here stays as typed until it is left.
  disconnect(lineEdit(), &QLineEdit::cursorPositionChanged, this, nullptr);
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
  if (event->matches(QKeySequence::SelectAll)) {
    lineEdit()->selectAll();
    event->accept();
    return;
  }
  if (typeKey(event)) return;
  const QString before = lineEdit()->text();
  QDateEdit::keyPressEvent(event);
  if (lineEdit()->text() != before) m_fresh = false;
}

// Up, Down, Page Up, Page Down and the wheel step the part at the cursor
// (the date box's own stepping follows the part it last read, which the
// text typed here no longer tells it), and the stepped part is selected.
void TypedDateEdit::stepBy(int steps) {
  const QString text = lineEdit()->text();
  const DateBoxFormat format = boxFormat();
  const TypedDateReading reading = ReadTypedDate(text.toStdString(), format);
  if (!reading.date) return;
  const int part = static_cast<int>(text.left(lineEdit()->cursorPosition()).count(format.separator));
  QDate stepped = toQDate(*reading.date);
  if (part >= 2) stepped = stepped.addYears(steps);
  else if ((part == 0) == (format.order == 'M')) stepped = stepped.addMonths(steps);
  else stepped = stepped.addDays(steps);
  setDate(std::clamp(stepped, minimumDate(), maximumDate()));
  // The box shows two digits a part with one separator between.
  lineEdit()->setSelection(std::min(part, 2) * 3, 2);
  m_fresh = false;
}

QAbstractSpinBox::StepEnabled TypedDateEdit::stepEnabled() const {
  if (ReadTypedDate(lineEdit()->text().toStdString(), boxFormat()).date) return StepUpEnabled | StepDownEnabled;
  return StepNone;
}

// Tab and Shift+Tab go on to the next control, as from any box of the
// editor (the date box would go through its parts first).
bool TypedDateEdit::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

bool TypedDateEdit::typeKey(QKeyEvent* event) {
  const QString typed = event->text();
  const DateBoxFormat format = boxFormat();
  if (typed.size() != 1 || (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) return false;
  const char key = typed[0].toLatin1();
  if (!std::isdigit(static_cast<unsigned char>(key)) && key != format.separator) return false;
  event->accept();
  QLineEdit* edit = lineEdit();
  const TypedDateText shaped = TypeIntoDateBox(edit->text().toStdString(), edit->cursorPosition(),
                                               edit->selectionStart(), static_cast<int>(edit->selectedText().size()),
                                               m_fresh, key, format);
  if (shaped.state == TypedDateState::Invalid) return true;
  m_fresh = false;
  edit->setText(QString::fromStdString(shaped.text));
  edit->setCursorPosition(shaped.cursor);
  return true;
}

// The date box would write its date over the text when the focus comes
// back; a refused text stays to be corrected.
void TypedDateEdit::focusInEvent(QFocusEvent* event) {
  m_fresh = true;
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
