// The report designer window (TEditVEXOF): the report's columns in the
// upper half, the field catalogue on tab sheets in the lower half, the
// Ranges and Calculated Fields tabs. It shows a design model that has been
// shown (DesignModel::show) and sends every edit to it.
#pragma once

#include <QDialog>
#include <QLabel>

#include <functional>
#include <vector>

#include "vexos/designer/design_model.h"
#include "vexos/designer/designer_geometry.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace vexo::designer::windows {

class ColumnBoxView;

// A catalogue entry's label: focusable by click (not by Tab), red while it
// is the highlighted entry, navy otherwise.
class CatalogueLabel : public QLabel {
 public:
  CatalogueLabel(int index, QWidget* parent, std::function<void(int)> focused);
  int index() const { return m_index; }
  void setHighlighted(bool highlighted);

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  int m_index;
  std::function<void(int)> m_focused;
};

class TEditVEXOF : public QDialog {
 public:
  struct Options {
    int screenWidth = 0;       // 0: the width of the screen the window opens on
    int desktopHeight = 0;     // 0: the height of that screen's work area
    double dotsPerInch = 0;    // 0: the screen's logical dots per inch
  };

  TEditVEXOF(DesignModel& model, Options options, QWidget* parent = nullptr);
  ~TEditVEXOF() override;

  DesignModel& model() { return m_model; }
  const DesignerGeometry& geometry() const { return m_geometry; }

  // ---- Parts of the form -----------------------------------------------------------------
  ColumnBoxView* columnBox(int slot) const;
  CatalogueLabel* catalogueLabel(int index) const;  // "StatText" + index
  QLabel* columnNumberLabel(int number) const;       // LC1-LC12

  QLabel* Panel4Caption = nullptr;  // the report name
  QLabel* Label1 = nullptr;         // "Report Width: "
  QLabel* LabelSysDate = nullptr;
  QPushButton* BitBtnRestoreAll = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QWidget* Panel2 = nullptr;
  QToolButton* SpeedButtonLeft = nullptr;
  QToolButton* SpeedButtonRight = nullptr;
  QToolButton* SpeedButtonUp = nullptr;
  QToolButton* SpeedButtonDown = nullptr;
  QPushButton* GetFieldBitBtn = nullptr;
  QPushButton* FullViewBitBtn = nullptr;
  QPushButton* DeleteFieldBitBtn = nullptr;
  QPushButton* EditFieldBitBtn = nullptr;
  QPushButton* SaveBitBtn = nullptr;
  QPushButton* ExitBitBtn = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QTableWidget* StringGridRO = nullptr;
  std::vector<QCheckBox*> RangeCheckBoxes;  // CheckBox1-CheckBox5
  QPushButton* DelRngBitBtn = nullptr;
  QPushButton* UndoBitBtn = nullptr;
  QPushButton* KeepBitBtn = nullptr;
  QComboBox* CBCalcFields = nullptr;
  QTableWidget* StringGridSelected = nullptr;
  QMenuBar* MainMenu = nullptr;

  // ---- Handlers -------------------------------------------------------------------------------
  void ExitBitBtnClick();
  void SaveBitBtnClick();
  void ModifyAnnotation1Click();
  void Ranges1Click();
  // The focused catalogue label becomes the highlighted entry.
  void ActiveCatalogueFieldChanged(int index);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void buildMenu();
  QWidget* buildHeader();
  QWidget* buildColumnArea();
  QWidget* buildButtons();
  QWidget* buildCatalogue();
  QWidget* buildCataloguePage(const PageInfo& page);
  QWidget* buildRangesPage();
  QWidget* buildCalculatedPage();
  void applyViewOnly();
  void refreshColumnArea();
  void refreshRanges();
  void showColumnNumbers();
  void showMoreLines(int change);

  DesignModel& m_model;
  DesignerGeometry m_geometry;
  int m_boxHeight = 0;
  int m_linesInView = 1;
  bool m_closeDecided = false;
  std::vector<ColumnBoxView*> m_boxes;           // slot 1 at index 0
  std::vector<CatalogueLabel*> m_labels;         // by catalogue index
  std::vector<QLabel*> m_columnNumbers;          // LC1-LC12
  std::vector<QLabel*> m_lineNumbers;            // LR1-LR3
  QWidget* m_columnNumberPanel = nullptr;
  QAction* m_editWhenSelected = nullptr;
  std::vector<QAction*> m_editingActions;
};

}  // namespace vexo::designer::windows
