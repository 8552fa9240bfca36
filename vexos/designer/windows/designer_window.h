// The report designer window (TEditVEXOF): the report's columns in the
// upper half, the field catalogue on tab sheets in the lower half, the
// Ranges and Calculated Fields tabs. It shows a design model that has been
// shown (DesignModel::show) and sends every edit to it.
#pragma once

#include <QDialog>
#include <QLabel>

#include <functional>
#include <optional>
#include <vector>

#include "vexos/designer/calc_editor_tab_order.h"
#include "vexos/designer/design_model.h"
#include "vexos/designer/designer_geometry.h"
#include "vexos/designer/key_moves.h"
#include "vexos/designer/prompter.h"
#include "vexos/designer/windows/field_edit_window.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;

namespace vexo::designer::windows {

class ColumnBoxView;

class TEditVEXOF;

// A catalogue entry's label: focusable by click (not by Tab), red while it
// is the highlighted entry, navy otherwise. Its mouse events go to the
// window (hover, press-and-hold drag, double-click placement).
class CatalogueLabel : public QLabel {
 public:
  CatalogueLabel(int index, QWidget* parent, TEditVEXOF* window);
  int index() const { return m_index; }
  void setHighlighted(bool highlighted);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  int m_index;
  TEditVEXOF* m_window;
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
  QLabel* columnNumberLabel(int number) const;       // LC1-LC21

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
  QLineEdit* Edit1 = nullptr;  // the Ranges grid's cell editor
  QComboBox* CBCalcFields = nullptr;
  QPushButton* BitBtnAddCalc = nullptr;       // "Create a new field"
  QPushButton* BitBtnEditCalcName = nullptr;  // "Edit name"
  QPushButton* BitBtnDelCalc = nullptr;       // "Delete"
  QTableWidget* StringGridSelected = nullptr;
  QSpinBox* SpinEditCalcCol = nullptr;
  QSpinBox* SpinEditCalcWidth = nullptr;
  QSpinBox* SpinEditCalcDecPlaces = nullptr;
  QComboBox* CBAction = nullptr;
  QComboBox* wwDBComboBox1 = nullptr;  // the calculated field's sort
  QGroupBox* RadioGroupFormat = nullptr;
  QGroupBox* RadioGroupCalcIE = nullptr;
  QLineEdit* EditFrom = nullptr;
  QLineEdit* EditTo = nullptr;
  QPushButton* BitBtnCalcSave = nullptr;    // "&OK"
  QPushButton* BitBtnCalcCancel = nullptr;  // "&Cancel"
  QMenuBar* MainMenu = nullptr;

  QAction* EditWhenSelected = nullptr;  // "Edit when selected"
  QTimer* Timer1 = nullptr;             // press-and-hold: 500 ms
  QTimer* Timer2 = nullptr;             // hover: 250 ms

  // ---- Handlers -------------------------------------------------------------------------------
  void ExitBitBtnClick();
  void SaveBitBtnClick();
  void ModifyAnnotation1Click();
  void Ranges1Click();
  // The store's writer: Save keeps the window open when it fails.
  void setStore(DefinitionStore store) { m_store = std::move(store); }
  // Save stored the report (through the store's writer).
  bool stored() const { return m_stored; }

  // ---- The Ranges tab (ranges_page.cpp) ---------------------------------------------------------
  // A click on the grid's cell (row 1-5, column 1-4) opens its editor.
  void StringGridROClick(int row, int column);
  void DelRngBitBtnClick();
  void UndoBitBtnClick();
  void KeepBitBtnClick();
  // "Select as range only" (respAtty: "Check All Responsible Attorneys").
  void Selectasrangeonly1Click(bool respAtty);
  // The grid cell the editor is on (row 1-5, column 1-3), {0, 0} for none.
  std::pair<int, int> editedCell() const { return m_editedCell; }

  // ---- The Calculated Fields tab (calculated_page.cpp) -------------------------------------------
  void BitBtnAddCalcClick(bool rename);
  void CBCalcFieldsCloseUp(int item);
  // A click on component row `row` (0-based): column 3 the Hide box, others the selection.
  void StringGridSelectedClick(int row, int column);
  void CBActionCloseUp(int action);
  void BitBtnCalcSaveClick();
  void BitBtnCalcCancelClick();
  void BitBtnDelCalcClick();

  // ---- Keyboard and focus (designer_keys.cpp) -------------------------------------------------------
  using FocusArea = designer::FocusArea;
  FocusArea focusArea() const { return m_area; }
  // Staged range edits or an unconfirmed calculated field.
  bool pendingEdits() const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The focused catalogue label becomes the highlighted entry.
  void ActiveCatalogueFieldChanged(int index);

  // ---- The column layout (designer_editing.cpp) -------------------------------------------------
  void GetFieldBitBtnClick();
  void Edithighlightedfield1Click();
  void DeleteFieldBtnClick();
  void FullViewBitBtnClick();
  void BitBtnRestoreAllClick();
  void ListBox0Enter(int slot);
  void ListBox0DblClick(int slot);
  // A catalogue entry dropped on a column box.
  void ListBox0DragDrop(int slot, int index);
  // The field property editor on a slot; `newField`: it was just placed.
  void editField(int slot, bool newField);
  // The field property editor on `slot` of `copy`: true when it saved and
  // its outcome was applied to the copy (the caller commits it).
  bool runFieldEditor(DesignDocument& copy, int slot, bool newField);
  // Scrolls the column area by whole columns.
  void SpeedButtonLeftClick(int columns);
  ColumnBoxView* currentBox() const;
  int firstVisibleColumn() const { return m_firstColumn; }

  // ---- The catalogue's mouse (catalogue_drag.cpp) ----------------------------------------------
  void StaticText1MouseDown(CatalogueLabel* label);
  void StaticText1MouseMove(CatalogueLabel* label);
  void StaticText1MouseUp(CatalogueLabel* label, const QPoint& global);
  void StaticText1DblClick(CatalogueLabel* label);
  // PopupMenu1: the entry's popup menu (placing it, or as a range only field).
  void PopupMenu1Popup(CatalogueLabel* label, const QPoint& global);
  void StaticText1Dragging(const QPoint& global);
  void Timer1Timer();
  void Timer2Timer();
  // The catalogue entry being dragged, -1 for none.
  int draggedEntry() const { return m_dragging; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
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
  void refreshComponents();
  void showColumnNumbers();
  void showMoreLines(int change);
  // An edit's copy taken whole, and everything shown again.
  void commit(DesignDocument edited);
  void refreshAll();
  bool entryInFront(int index) const;
  ColumnBoxView* boxAt(const QPoint& global) const;
  void endDrag();
  void showCalculatedField(int slot);
  // SetRangesEdited / EnableColumnArea: the layout is locked while edits are pending.
  void updateEditingState();
  void refreshRangeButtons();
  void refreshCalcEditor();
  void closeCellEditor(bool keep);
  void pageChanged(int index);
  bool settleCalculatedFieldOnLeaving();
  void focusChanged(QWidget* now);
  bool handleKey(QWidget* focused, int key, bool shift);
  bool closeRefusedOnDoneWithRanges();
  // The editor's control `focused` is (or lies in), and the widget of one;
  // "Edit name" is in the editor without a place in its Tab order.
  std::optional<CalcTabStop> calcTabStopOf(QWidget* focused) const;
  QWidget* calcTabStopWidget(CalcTabStop stop) const;
  bool inCalcEditor(QWidget* focused) const;
  bool tabInCalcEditor(QWidget* focused, bool shift);
  bool tabInRanges(QWidget* focused, bool shift);
  void moveOnRangesTab(const RangesStop& to);
  bool handleArrowKey(int key);
  bool moveBetweenBoxes(QWidget* focused, int step);
  void cyclePage(int step);
  // The first entry of the catalogue page in front takes the focus (not on
  // the Ranges and Calculated Fields tabs); false when there is none.
  bool focusFirstEntry();
  bool chooseDisabledPage(int index);
  void focusButtons();
  void focusCurrentBox();
  bool onRangesTab() const;
  bool onCalculatedTab() const;
  bool catalogueFocused() const;
  bool settlePendingEdits();

  DesignModel& m_model;
  DesignerGeometry m_geometry;
  int m_boxHeight = 0;
  int m_linesInView = 1;
  bool m_closeDecided = false;
  std::vector<ColumnBoxView*> m_boxes;           // slot 1 at index 0
  std::vector<CatalogueLabel*> m_labels;         // by catalogue index
  std::vector<QLabel*> m_columnNumbers;          // LC1-LC21
  std::vector<QLabel*> m_lineNumbers;            // LR1-LR3
  QWidget* m_columnNumberPanel = nullptr;
  std::vector<QAction*> m_editingActions;
  int m_firstColumn = 1;       // the leftmost column in view
  int m_currentSlot = 0;       // the box drawn with a single border
  int m_dragging = -1;         // the catalogue entry being dragged
  bool m_doubleClickPlaced = false;
  qint64 m_lastHold = -1;      // when the last hold began (ms since the epoch)
  CatalogueLabel* m_candidate = nullptr;
  ColumnBoxView* m_dropTarget = nullptr;
  std::pair<int, int> m_editedCell{0, 0};
  int m_page = 0;            // the page in front, for the change veto
  bool m_vetoing = false;
  bool m_loadingCalc = false;  // the editor's controls being filled from the entry
  FocusArea m_area = FocusArea::None;
  DefinitionStore m_store;
  bool m_stored = false;
  UiPrompter m_prompter;
  QtFieldEditDialogs m_dialogs;
};

}  // namespace vexo::designer::windows
