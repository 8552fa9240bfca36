// Three small modal windows of the report manager: the e-mail recipient of a
// report, the run time of a timed run, and a new name for a report that
// collides on import or export. Each shows its model (vexos/manager/choice_dialogs.h)
// and sends the user's choice to it.
#pragma once

#include <QDialog>

#include "vexos/manager/delayed_execution.h"
#include "vexos/manager/choice_dialogs.h"

class QComboBox;
class QLineEdit;
class QTimeEdit;

namespace vexo::manager::windows {

// `TEMailF`: "Please select an email recipient for this report".
class EmailRecipientDialog : public QDialog {
 public:
  // Shows `choice` (its show() runs now); OK leaves the combo text in it.
  explicit EmailRecipientDialog(EmailRecipientChoice& choice, QWidget* parent = nullptr);
  QComboBox* recipients() const { return m_combo; }

 private:
  void okClicked();

  EmailRecipientChoice& m_choice;
  QComboBox* m_combo;
};

// `TNiteStkF`: "Quillcastor Timed Stack Execution".
class TimedRunDialog : public QDialog {
 public:
  explicit TimedRunDialog(TimedRunChoice& choice, QWidget* parent = nullptr);
  QTimeEdit* timeEdit() const { return m_time; }

 private:
  TimedRunChoice& m_choice;
  QTimeEdit* m_time;
};

// The time question of a delayed run, asked with TimedRunDialog.
class TimedRunPrompter : public RunTimePrompter {
 public:
  explicit TimedRunPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
  std::optional<TimeOfDay> askRunTime(const std::string& reportName, const TimeOfDay& initial) override;

 private:
  QWidget* m_parent;
};

// `TImpExDupNameF`: "VEXO Import & Export".
class DuplicateNameDialog : public QDialog {
 public:
  explicit DuplicateNameDialog(DuplicateNameChoice& choice, QWidget* parent = nullptr);
  QLineEdit* nameEdit() const { return m_edit; }

 private:
  void okClicked();

  DuplicateNameChoice& m_choice;
  QLineEdit* m_edit;
};

}  // namespace vexo::manager::windows
