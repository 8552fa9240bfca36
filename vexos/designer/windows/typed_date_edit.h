// A date box that takes a typed date as typed: every digit stands where it
// was typed, two-digit years read in the window 1980-2079, and a text that
// names no date the box can hold stays in the box (with the message that
// refuses it) instead of giving way to the previous date. Select all and
// typing replace the date (TypeIntoDateBox); the calendar and the Up and
// Down keys (on the part at the cursor) work as in any date box.
#pragma once

#include <QDateEdit>

#include <string>

#include "vexos/designer/typed_date.h"

namespace vexo::designer::windows {

class TypedDateEdit : public QDateEdit {
 public:
  explicit TypedDateEdit(QWidget* parent = nullptr);

  // The message that refuses the box's text; empty when it holds a date.
  std::string refusal() const;
  DateBoxFormat boxFormat() const;

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
  QDateTime dateTimeFromText(const QString& text) const override;
  QString textFromDateTime(const QDateTime& dateTime) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void stepBy(int steps) override;
  StepEnabled stepEnabled() const override;
  bool focusNextPrevChild(bool next) override;

 private:
  // The key typed into the text (a digit or the separator), as
  // TypeIntoDateBox places it; false when it is not such a key.
  bool typeKey(QKeyEvent* event);
  bool m_fresh = false;  // nothing typed since the box got the focus
};

}  // namespace vexo::designer::windows
