// The designer's small modal dialogs. Each shows one form of
// design_dialogs.h, lets it decide, and leaves its answer in it.
#pragma once

#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "vexos/designer/design_dialogs.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace vexo::designer::windows {

// "Quillcastor VEXO Multiple Range": eight from/to pairs.
class TMultRngF : public QDialog {
 public:
  TMultRngF(MultipleRangeForm& form, QWidget* parent = nullptr);
  QLineEdit* fromEdit(int pair) const { return m_from.at(static_cast<std::size_t>(pair - 1)); }
  QLineEdit* toEdit(int pair) const { return m_to.at(static_cast<std::size_t>(pair - 1)); }
  QPushButton* BitBtn1 = nullptr;  // "&OK"
  QPushButton* BitBtn2 = nullptr;  // "&Cancel"

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void readEdits();
  void BitBtn1Click();
  MultipleRangeForm& m_form;
  std::array<QLineEdit*, MultipleRangeForm::kPairs> m_from{};
  std::array<QLineEdit*, MultipleRangeForm::kPairs> m_to{};
};

// "Advanced Date Options".
class TDateOptsF : public QDialog {
 public:
  TDateOptsF(DateOptionsForm& form, QWidget* parent = nullptr);
  QPushButton* SaveBitBtn = nullptr;
  QPushButton* ExitFindBitBtn = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QButtonGroup* RadioGroup1 = nullptr;

 private:
  DateOptionsForm& m_form;
};

// "Sort Addresses": the index of the chosen order (the last cancels the sort).
class TAddrSortF : public QDialog {
 public:
  TAddrSortF(int& choice, QWidget* parent = nullptr);
  QButtonGroup* RadioGroup1 = nullptr;
  QPushButton* SaveBitBtn = nullptr;
};

// A memo of a dialog whose buttons are reached by keys: Tab and Ctrl+Tab
// (with Shift, backwards) go on from the text to the next control instead
// of putting a tab into it, so OK can be reached and pressed without a mouse.
void TabLeavesText(QPlainTextEdit* memo);

// The report annotation ("Full description of " + report name).
class TAnnoF : public QDialog {
 public:
  TAnnoF(AnnotationForm& form, QWidget* parent = nullptr);
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* OKBitBtn = nullptr;
  QPushButton* CancelBitBtn = nullptr;
};

// "Name calculated field".
class TGetCalcF : public QDialog {
 public:
  TGetCalcF(CalcNameForm& form, QWidget* parent = nullptr);
  QLineEdit* Edit1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
};

// "Enter report header comment:" before a run.
class THdrCommF : public QDialog {
 public:
  THdrCommF(HeaderCommentForm& form, QWidget* parent = nullptr);
  QLineEdit* Edit1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  HeaderCommentForm& m_form;
  bool m_grown = false;
};

// View All: the layout as a read-only grid. Enter or Escape closes it.
class TFullViewF : public QDialog {
 public:
  TFullViewF(const FullViewContent& content, int visibleColumns, QWidget* parent = nullptr);
  QTableWidget* StringGrid1 = nullptr;
  QPushButton* SaveBitBtn = nullptr;

 protected:
  void keyPressEvent(class QKeyEvent* event) override;
};

}  // namespace vexo::designer::windows
