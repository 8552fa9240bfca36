// The Ranges tab: the grid of the report's ranges, its cell editor and
// "only" boxes, and the buttons Remove Range, Undo Changes and Done with
// Ranges. Edits are staged in the model (RangeStaging) until Done.
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/text/cp1252.h"
#include "platform/ui/qt_ui.h"
#include "vexos/designer/range_staging.h"
#include "vexos/designer/windows/designer_window.h"
#include "vexos/store/record_text.h"

namespace vexo::designer::windows {
namespace {

// Converts the model's Windows-1252 text for display in Qt widgets; toCore below turns Qt text
// back into Windows-1252 for the model.
QString fromCore(const std::string& text) { return platform::ui::fromWindows1252(text); }
std::string toCore(const QString& text) { return platform::text::utf8ToCp1252(text.toStdString()); }

// Caption, I/E, from, to and the "only" column; column 4 is the one that holds the check boxes.
constexpr int kGridColumns = 5;

}  // namespace

// Builds the Ranges sheet: a fixed-size grid with one row per possible range, a line edit that
// floats over the clicked cell, and the three buttons. Cells never edit themselves
// (NoEditTriggers); every click goes to StringGridROClick, which decides whether the editor opens.
QWidget* TEditVEXOF::buildRangesPage() {
  auto* sheet = new QWidget;
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(2);
  StringGridRO = new QTableWidget(kMaxRanges, kGridColumns, sheet);
  StringGridRO->setObjectName("StringGridRO");
  StringGridRO->setHorizontalHeaderLabels({" Range field name", " I/E", " from", " to", "only"});
  StringGridRO->horizontalHeader()->setStyleSheet("QHeaderView::section { background: navy; color: white; }");
  StringGridRO->verticalHeader()->hide();
  StringGridRO->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGridRO->setSelectionMode(QAbstractItemView::SingleSelection);
  // total starts at 2 for the frame, and column 1 gets 8 extra pixels, so the grid is
  // 231+30+128+128+35+2 = 554 pixels wide before any scaling.
  const int widths[] = {231, 22, 128, 128, 35};
  int total = 2;
  for (int c = 0; c < kGridColumns; ++c) {
    const int width = widths[c] + (c == 1 ? 8 : 0);
    StringGridRO->setColumnWidth(c, width);
    total += width;
  }
  // Six rows in all, the heading 2 pixels shorter than the others.
  const int rowHeight = m_geometry.scaled(16) + 5;
  StringGridRO->verticalHeader()->setMinimumSectionSize(rowHeight);
  StringGridRO->verticalHeader()->setDefaultSectionSize(rowHeight);
  StringGridRO->horizontalHeader()->setFixedHeight(rowHeight - 2);
  // Heading, kMaxRanges rows and 2 pixels of frame; with both scroll bars off every row must fit.
  // If scaled(16) gives 16, rows are 21 pixels and the heading 19.
  StringGridRO->setFixedHeight(rowHeight - 2 + kMaxRanges * rowHeight + 2);
  StringGridRO->setFixedWidth(total);
  StringGridRO->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGridRO->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(StringGridRO, &QTableWidget::cellClicked, this, [this](int row, int column) {
    // Qt rows count from 0, the model's range rows from 1 (rangeRows()[r + 1]), so row 0 is left
    // to mean "no cell".
    StringGridROClick(row + 1, column);
  });
  // The cell editor lies over the cell it edits.
  Edit1 = new QLineEdit(StringGridRO->viewport());
  Edit1->setObjectName("Edit1");
  Edit1->hide();
  Edit1->installEventFilter(this);
  // Each keystroke is staged at once; row 0 means no cell is open, so text edited then is dropped.
  // The buttons are refreshed so Undo follows the pending stage.
  connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
    const auto [row, column] = m_editedCell;
    if (row == 0) return;
    RangeStaging(m_model.view().document(), m_model.context(), m_prompter).setCell(row, column, toCore(text));
    refreshRangeButtons();
  });
  // Enter or losing focus closes the editor and keeps its edit.
  connect(Edit1, &QLineEdit::editingFinished, this, [this] { closeCellEditor(true); });
  auto* grid = new QHBoxLayout;
  grid->addStretch(1);
  grid->addWidget(StringGridRO);
  grid->addStretch(1);
  layout->addLayout(grid, 1);

  auto* buttons = new QHBoxLayout;
  DelRngBitBtn = new QPushButton("Remo&ve Range", sheet);
  UndoBitBtn = new QPushButton("&Undo Changes", sheet);
  KeepBitBtn = new QPushButton("D&one with Ranges", sheet);
  DelRngBitBtn->setObjectName("DelRngBitBtn");
  UndoBitBtn->setObjectName("UndoBitBtn");
  KeepBitBtn->setObjectName("KeepBitBtn");
  // Undo stays off until refreshRangeButtons finds a pending stage.
  UndoBitBtn->setEnabled(false);
  for (QPushButton* button : {DelRngBitBtn, UndoBitBtn, KeepBitBtn}) {
    // None of the buttons takes Enter meant for the cell editor.
    button->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  layout->addLayout(buttons);
  connect(DelRngBitBtn, &QPushButton::clicked, this, [this] { DelRngBitBtnClick(); });
  connect(UndoBitBtn, &QPushButton::clicked, this, [this] { UndoBitBtnClick(); });
  connect(KeepBitBtn, &QPushButton::clicked, this, [this] { KeepBitBtnClick(); });
  return sheet;
}

void TEditVEXOF::refreshRanges() {
  // The open edit is not kept because every cell is rebuilt from the model below.
  closeCellEditor(false);
  // The boxes in the grid go with their cells; the others are deleted here.
  for (QCheckBox* box : RangeCheckBoxes)
    if (box->parent() == StringGridRO) delete box;
  RangeCheckBoxes.clear();
  // Removing a cell widget lets Qt delete the holder and the visible box inside it.
  for (int r = 0; r < kMaxRanges; ++r) StringGridRO->removeCellWidget(r, 4);
  StringGridRO->clearContents();
  const bool editable = !m_model.flags().DesignViewOnly;
  for (int r = 0; r < kMaxRanges; ++r) {
    // Each range row has its "only" box; rows not in use show none.
    auto* box = new QCheckBox;
    box->setObjectName(QString("CheckBox%1").arg(r + 1));
    box->setEnabled(editable);
    RangeCheckBoxes.push_back(box);
    // Unused rows still get a box, hidden and owned by the grid, so RangeCheckBoxes always has
    // kMaxRanges entries and row - 1 indexes it safely; the next refresh deletes these.
    if (r >= m_model.rangeCount()) {
      box->setParent(StringGridRO);
      box->hide();
      continue;
    }
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setAlignment(Qt::AlignCenter);
    centre->addWidget(box);
    StringGridRO->setCellWidget(r, 4, holder);
    const RangeRow& row = m_model.rangeRows()[r + 1];
    // "(+)" marks a range row that holds multiple ranges.
    const QString caption = fromCore(row.caption) + (row.multiple ? "  (+)" : "");
    StringGridRO->setItem(r, 0, new QTableWidgetItem(caption));
    StringGridRO->setItem(r, 1, new QTableWidgetItem(fromCore(row.designation)));
    StringGridRO->setItem(r, 2, new QTableWidgetItem(fromCore(row.from)));
    StringGridRO->setItem(r, 3, new QTableWidgetItem(fromCore(row.to)));
    box->setChecked(row.rangeOnly);
    const int number = r + 1;
    connect(box, &QCheckBox::clicked, this, [this, box, number](bool on) {
      DesignModel& m = m_model;
      // When staging refuses the change, the box goes back to its previous state.
      if (!RangeStaging(m.view().document(), m.context(), m_prompter)
               .setRangeOnly(number, on, m.family(), m.transactionType()))
        box->setChecked(!on);
      refreshRangeButtons();
    });
  }
  // With no ranges the grid is disabled and only the placeholder text shows in its first cell.
  StringGridRO->setEnabled(editable && m_model.rangeCount() > 0);
  if (m_model.rangeCount() == 0) StringGridRO->setItem(0, 0, new QTableWidgetItem("No ranges specified"));
  for (int r = 0; r < m_model.rangeCount(); ++r)
    if (QTableWidgetItem* item = StringGridRO->item(r, 0)) item->setForeground(Qt::blue);
  refreshRangeButtons();
}

void TEditVEXOF::refreshRangeButtons() {
  const bool editable = !m_model.flags().DesignViewOnly;
  // Undo needs a pending stage, Remove at least one range; view-only turns all three off.
  UndoBitBtn->setEnabled(editable && m_model.document().rangeStage.pending);
  DelRngBitBtn->setEnabled(editable && m_model.rangeCount() > 0);
  KeepBitBtn->setEnabled(editable);
  updateEditingState();
}

// ---- The cell editor --------------------------------------------------------------------------------------

void TEditVEXOF::StringGridROClick(int row, int column) {
  using Kind = RangeCellEdit::Kind;
  // Ignored returns before the open editor is closed, so clicking such a cell leaves an edit in
  // progress untouched.
  const RangeCellEdit edit = m_model.rangeCellEdit(row, column);
  if (edit.kind == Kind::Ignored) return;
  closeCellEditor(true);
  StringGridRO->setCurrentCell(row - 1, column);
  switch (edit.kind) {
    case Kind::Ignored:
    case Kind::SelectOnly: return;
    case Kind::OnlyBox: RangeCheckBoxes[static_cast<std::size_t>(row - 1)]->setFocus(); return;
    case Kind::MultipleRanges: {
      // The form is filled from the stage, shown, and written back when the dialog returns;
      // refreshRanges recreates the boxes, so focus goes to the new one.
      RangeStaging staged(m_model.view().document(), m_model.context(), m_prompter);
      MultipleRangeForm form = staged.multipleRangeForm(row);
      m_dialogs.multipleRanges(form);
      staged.setMultipleRanges(row, form);
      refreshRanges();
      RangeCheckBoxes[static_cast<std::size_t>(row - 1)]->setFocus();
      return;
    }
    case Kind::Text: break;
  }
  // Text cells: the editor takes the model's length limit and text and covers the cell.
  m_editedCell = {row, column};
  Edit1->setMaxLength(edit.maxLength);
  Edit1->setText(fromCore(edit.text));
  Edit1->setGeometry(StringGridRO->visualItemRect(StringGridRO->item(row - 1, column)));
  Edit1->show();
  Edit1->selectAll();
  Edit1->setFocus();
}

void TEditVEXOF::closeCellEditor(bool keep) {
  // A first of 0 means no editor is open; the Edit1 check covers calls made before the page is
  // built.
  if (!Edit1 || m_editedCell.first == 0) return;
  const auto [row, column] = m_editedCell;
  // Cleared before hiding, so an editingFinished raised by the hide finds no cell and returns.
  m_editedCell = {0, 0};
  Edit1->hide();
  if (keep) {
    // The cell shows the model's value, not the editor's text; any column but designation or from
    // shows the to value.
    if (QTableWidgetItem* item = StringGridRO->item(row - 1, column)) {
      const RangeRow& r = m_model.rangeRows()[row];
      item->setText(fromCore(column == kRangeDesignation ? r.designation : column == kRangeFrom ? r.from : r.to));
    }
  }
}

// ---- The buttons ----------------------------------------------------------------------------------------------

void TEditVEXOF::DelRngBitBtnClick() {
  // Taken before the editor closes; with no current row this gives 0.
  const int row = StringGridRO->currentRow() + 1;
  closeCellEditor(true);
  if (!m_model.removeRange(row, m_prompter)) return;
  SaveBitBtn->setEnabled(true);
  refreshRanges();
  // The selection stays near the removed row: removing row 3 of 3 leaves 2, clamp(3, 1, 2) = 2, so
  // Qt row 1 is selected. With no ranges left the focus goes to Undo.
  if (m_model.rangeCount() == 0) UndoBitBtn->setFocus();
  else StringGridRO->setCurrentCell(std::clamp(row, 1, m_model.rangeCount()) - 1, 1);
}

void TEditVEXOF::UndoBitBtnClick() {
  m_model.undoRanges(m_prompter);
  refreshRanges();
  // After the undo the editor opens on the first row's designation.
  if (m_model.rangeCount() > 0) StringGridROClick(1, kRangeDesignation);
}

void TEditVEXOF::KeepBitBtnClick() {
  if (m_model.flags().DesignViewOnly) return;
  closeCellEditor(true);
  // Nothing staged: Done only refreshes the buttons and moves on.
  if (!m_model.document().rangeStage.pending) {
    refreshRangeButtons();
    GetFieldBitBtn->setFocus();
    return;
  }
  // done() runs on a copy; if a cell fails, the copy is dropped and that cell is opened for
  // correction, else the copy is committed.
  DesignDocument copy = m_model.document();
  const auto failed = RangeStaging(copy, m_model.context(), m_prompter).done();
  if (failed) {
    StringGridROClick(failed->row, failed->column);
    return;
  }
  commit(std::move(copy));
  GetFieldBitBtn->setFocus();
}

// ---- Select as range only ------------------------------------------------------------------------------------------

void TEditVEXOF::PopupMenu1Popup(CatalogueLabel* label, const QPoint& global) {
  // No menu in view-only or over a disabled entry.
  if (m_model.flags().DesignViewOnly || !label->isEnabled()) return;
  label->setFocus();  // the entry becomes the highlighted one
  const RangeOnlyMenu state =
      RangeOnlyMenuFor(m_model.family(), m_model.catalogue().labelText(label->index()), m_model.flags().RespAttyRangeFlag);
  QMenu menu(this);
  menu.setObjectName("PopupMenu1");
  QAction* place = menu.addAction("&Select highlighted field");
  QAction* rangeOnly = menu.addAction("&Select As Range Only");
  QAction* attorneys = menu.addAction("Check &All Responsible Attorneys (inclusive, range only)");
  // While edits are pending every action is off.
  place->setEnabled(!pendingEdits());
  rangeOnly->setEnabled(state.selectAsRangeOnly && !pendingEdits());
  attorneys->setEnabled(state.allResponsibleAttorneys && !pendingEdits());
  // exec returns null when the menu is dismissed, which matches no action.
  QAction* chosen = menu.exec(global);
  if (chosen == place) GetFieldBitBtnClick();
  else if (chosen == rangeOnly) Selectasrangeonly1Click(false);
  else if (chosen == attorneys) Selectasrangeonly1Click(true);
}

void TEditVEXOF::Selectasrangeonly1Click(bool respAtty) {
  DesignDocument copy = m_model.document();
  // Works on a copy: with no slot, or when the field editor is cancelled, the document is left
  // unchanged.
  const auto slot = m_model.prepareRangeOnly(copy, respAtty, m_prompter);
  if (!slot || !runFieldEditor(copy, *slot, true)) return;
  m_model.finishRangeOnly(std::move(copy), *slot, respAtty, m_prompter);
  SaveBitBtn->setEnabled(true);
  refreshAll();
  Ranges1Click();
}

}  // namespace vexo::designer::windows
