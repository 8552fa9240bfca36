// The field property editor window (TFieldEditF): the controls of one
// FieldEditForm. Each change goes to the form's rule and the window shows
// the form again; Save closes it when the form stored the entries.
#pragma once

#include <QDialog>

#include "vexos/designer/field_edit_form.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QToolButton;

namespace vexo::designer::windows {

// The editor's small dialogs as windows over `parent`.
class QtFieldEditDialogs : public FieldEditDialogs {
 public:
  QWidget* parent = nullptr;
  void multipleRanges(MultipleRangeForm& form) override;
  void dateOptions(DateOptionsForm& form) override;
  int addressSort() override;
};

// One date panel: transaction, billing or work dates.
struct DatePanelWidgets {
  QGroupBox* panel = nullptr;
  QLabel* fromLabel = nullptr;
  QDateEdit* from = nullptr;
  QLabel* toLabel = nullptr;
  QDateEdit* to = nullptr;
  QToolButton* up = nullptr;
  QToolButton* down = nullptr;
  QCheckBox* all = nullptr;
  QCheckBox* numberOfDays = nullptr;  // transaction panel
  QSpinBox* fromDays = nullptr;
  QSpinBox* toDays = nullptr;
};

class TFieldEditF : public QDialog {
 public:
  TFieldEditF(FieldEditForm& form, QtFieldEditDialogs& dialogs, QWidget* parent = nullptr);

  FieldEditForm& form() { return m_form; }
  // Every control shown as the form holds it.
  void refresh();

  QLabel* Label11 = nullptr;
  QSpinBox* SpinEdit1 = nullptr;      // column
  QSpinBox* SpinEdit2 = nullptr;      // width or row
  QSpinBox* SpinEditLines = nullptr;  // lines or column width
  QLabel* LabelSpin2 = nullptr;
  QLabel* LabelSpinLines = nullptr;
  QLabel* LabelRight2 = nullptr;
  QCheckBox* CheckBoxPerCent = nullptr;
  QPushButton* BitBtnRestore = nullptr;
  DatePanelWidgets PanelTDates, PanelBDates, PanelWDates;
  QGroupBox* PanelSort = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QGroupBox* RadioGroupSortType = nullptr;
  QButtonGroup* SortTypes = nullptr;
  QPushButton* AdvDateBitBtn = nullptr;
  QGroupBox* PanelRange = nullptr;
  QGroupBox* RadioGroupIE = nullptr;
  QButtonGroup* RangeTypes = nullptr;
  QStackedWidget* RangeInputs = nullptr;
  QLineEdit* FromEdit = nullptr;
  QLineEdit* ToEdit = nullptr;
  QDateEdit* FromDate = nullptr;
  QDateEdit* ToDate = nullptr;
  QTimeEdit* FromTime = nullptr;
  QTimeEdit* ToTime = nullptr;
  QCheckBox* CheckBoxRangeOnly = nullptr;
  QLabel* LabelRangeOnly = nullptr;
  QCheckBox* CheckBoxMultRng = nullptr;
  QPushButton* EditMultRngBitBtn = nullptr;
  QLabel* LabelInvoiced = nullptr;
  QComboBox* CBInvoiced = nullptr;
  QCheckBox* CheckBoxAddlCCAs = nullptr;
  QGroupBox* PanelSearch = nullptr;
  QLineEdit* SearchTerm1 = nullptr;
  QLineEdit* SearchTerm2 = nullptr;
  QRadioButton* RBAnd = nullptr;
  QRadioButton* RBor = nullptr;
  QGroupBox* PanelNoteRange = nullptr;
  QRadioButton* CaseNoteYes = nullptr;
  QRadioButton* CaseNoteNo = nullptr;
  QPushButton* SaveBitBtn = nullptr;
  QPushButton* ExitFindBitBtn = nullptr;

  // Save: the form checks and stores; the window closes when it did.
  void SaveBitBtnClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildLayoutPanel();
  DatePanelWidgets buildDatePanel(DatePanel which, const char* name);
  QWidget* buildSortPanel();
  QWidget* buildRangePanel();
  QWidget* buildSearchPanel();
  QWidget* buildCaseNotePanel();
  void connectDatePanel(DatePanelWidgets& widgets, DatePanel which);
  void refreshDatePanel(DatePanelWidgets& widgets, const DatePanelState& state);
  // After a rule: the form shown again and the focus it asks for.
  void ruled();
  DatePanelWidgets* panelOf(QObject* widget, DatePanel* which);
  // False (after the message) when a date box holds a typed text that is no
  // date it can hold.
  bool typedDateHeld(QObject* box);
  bool typedDatesHeld();

  FieldEditForm& m_form;
  QtFieldEditDialogs& m_dialogs;
};

}  // namespace vexo::designer::windows
