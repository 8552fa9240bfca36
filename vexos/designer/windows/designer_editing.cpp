// The designer window's column layout handlers: Get Field, a drop on a
// column box, editing a field with the field property editor, De&lete
// Field, Restore defaults, View All, entering a box and scrolling. Each
// edit runs on a copy of the design document and is committed whole.
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include "platform/ui/qt_ui.h"
#include "vexos/designer/column_layout.h"
#include "vexos/designer/field_edit_apply.h"
#include "vexos/designer/full_view.h"
#include "vexos/designer/shown_failure.h"
#include "vexos/designer/windows/column_box_view.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "vexos/designer/windows/designer_window.h"

namespace vexo::designer::windows {
namespace {

QString fromCore(const std::string& text) { return platform::ui::fromWindows1252(text); }

}  // namespace

// Commits the edited copy, enables Save, then redraws the column area, ranges and components; the
// redraw comes after the commit because each view reads the model.
void TEditVEXOF::commit(DesignDocument edited) {
  m_model.commit(std::move(edited));
  SaveBitBtn->setEnabled(true);
  refreshAll();
}

void TEditVEXOF::refreshAll() {
  refreshColumnArea();
  refreshRanges();
  refreshComponents();
}

// A slot of 0 or less means no column box has been entered yet, so callers get null and must check
// for it.
ColumnBoxView* TEditVEXOF::currentBox() const { return m_currentSlot > 0 ? columnBox(m_currentSlot) : nullptr; }

// The entry's label lies on the catalogue page in front.
bool TEditVEXOF::entryInFront(int index) const {
  // The label is null for an entry that has no label, so the test below also fails for such an
  // index.
  const CatalogueLabel* label = catalogueLabel(index);
  const QWidget* page = PageControl1->currentWidget();
  return label && page && page->isAncestorOf(label) && label->isEnabled();
}

// ---- Placing ---------------------------------------------------------------------------------------------

void TEditVEXOF::GetFieldBitBtnClick() {
  // Get Field works on a copy of the document: when getField places nothing, the copy is dropped
  // and the model stays exactly as it was.
  if (m_model.flags().DesignViewOnly) return;
  const int index = m_model.highlightedEntry();
  DesignDocument copy = m_model.document();
  ColumnLayout layout(copy, m_model.context(), m_prompter);
  const std::optional<int> placed = layout.getField(index, entryInFront(index));
  if (!placed) return;
  commit(std::move(copy));
  // The placed slot opens straight in the field editor as a new field.
  editField(*placed, true);
}

void TEditVEXOF::ListBox0DragDrop(int slot, int index) {
  if (m_model.flags().DesignViewOnly) return;
  DesignDocument copy = m_model.document();
  ColumnLayout layout(copy, m_model.context(), m_prompter);
  // A refused drop leaves the model untouched; the copy is simply discarded.
  if (!layout.dropField(slot, index)) return;
  commit(std::move(copy));
  if (ColumnBoxView* box = columnBox(slot)) box->setFocus();
  // With "edit when selected" checked, the dropped field opens at once as a new field.
  if (EditWhenSelected->isChecked()) editField(slot, true);
}

// ---- Editing ----------------------------------------------------------------------------------------------

void TEditVEXOF::ListBox0DblClick(int slot) { editField(slot, false); }

void TEditVEXOF::Edithighlightedfield1Click() {
  // The focused column box wins, then the current box, each only when its caption is not blank;
  // with neither, the command falls back to Get Field for the highlighted catalogue entry.
  if (auto* focused = dynamic_cast<ColumnBoxView*>(QApplication::focusWidget());
      focused && !m_model.box(focused->slot()).captionBlank()) {
    editField(focused->slot(), false);
    return;
  }
  if (ColumnBoxView* current = currentBox(); current && !m_model.box(current->slot()).captionBlank()) {
    editField(current->slot(), false);
    return;
  }
  GetFieldBitBtnClick();
}

void TEditVEXOF::editField(int slot, bool newField) {
  // Empty slots and view-only mode do nothing; a calculated field goes to its own tab instead of
  // the field editor.
  if (m_model.flags().DesignViewOnly || !m_model.slot(slot).inUse()) return;
  if (m_model.slot(slot).Calculated) {
    showCalculatedField(slot);
    return;
  }
  DesignDocument copy = m_model.document();
  // False when nothing changed or applying failed, and then the copy is not committed.
  if (!runFieldEditor(copy, slot, newField)) return;
  commit(std::move(copy));
  if (ColumnBoxView* box = columnBox(slot); box && box->isVisible()) box->setFocus();
}

bool TEditVEXOF::runFieldEditor(DesignDocument& copy, int slot, bool newField) {
  const DesignContext context = m_model.context();
  FieldEditForm form(copy, context, PrepareFieldEdit(copy, context, slot, newField), m_dialogs, m_prompter);
  form.show();
  {
    TFieldEditF editor(form, m_dialogs, this);
    editor.exec();
  }
  m_dialogs.parent = this;
  // Nothing changed: the date choices made in the editor are still kept, but the caller commits
  // nothing.
  if (!form.outcome().changed) {
    m_model.keepDateChoices(copy.definition);
    return false;
  }
  // Any result other than Failed counts as applied.
  return FieldEditApplier(copy, context, m_prompter).apply(slot, form) != FieldEditResult::Failed;
}

// A calculated field is edited (and deleted) on the Calculated Fields tab.
void TEditVEXOF::showCalculatedField(int slot) {
  for (int i = 0; i < PageControl1->count(); ++i)
    if (PageControl1->widget(i)->objectName() == "TabSheetCalculated") PageControl1->setCurrentIndex(i);
  const int entry = m_model.slot(slot).CatalogueIndex;
  const store::ReportDefinition& d = m_model.definition();
  // CalcFields is indexed from 1, so the entry must lie in 1..CalcFieldCount; a ComboIndex of 0
  // selects nothing in the combo.
  if (entry >= 1 && entry <= d.CalcFieldCount && d.CalcFields[entry].ComboIndex > 0)
    CBCalcFieldsCloseUp(d.CalcFields[entry].ComboIndex);
}

void TEditVEXOF::DeleteFieldBtnClick() {
  ColumnBoxView* current = currentBox();
  if (m_model.flags().DesignViewOnly || !current) return;
  const int slot = current->slot();
  // The tag is read before the delete so that, after the commit, the focus can go to whichever
  // visible box now carries the same tag.
  const int formerTag = m_model.box(slot).tag;
  DesignDocument copy = m_model.document();
  ColumnLayout layout(copy, m_model.context(), m_prompter);
  // Only Deleted commits; Calculated sends the user to the Calculated Fields tab, and any other
  // outcome leaves the model unchanged.
  switch (layout.deleteField(slot)) {
    case DeleteOutcome::Calculated: showCalculatedField(slot); return;
    case DeleteOutcome::Deleted: break;
    default: return;
  }
  commit(std::move(copy));
  for (ColumnBoxView* box : m_boxes) {
    if (m_model.box(box->slot()).tag != formerTag || !box->isVisible()) continue;
    box->setFocus();
    break;
  }
}

void TEditVEXOF::BitBtnRestoreAllClick() {
  if (m_model.flags().DesignViewOnly) return;
  DesignDocument copy = m_model.document();
  ColumnLayout(copy, m_model.context(), m_prompter).restoreDefaultWidths();
  commit(std::move(copy));
}

void TEditVEXOF::FullViewBitBtnClick() {
  const QFontMetrics metrics(QApplication::font());
  // The sample string's bounding box, less 2 pixels each way, sets the cell width and height; the
  // lambda measures each text in the application font after conversion from the core's encoding.
  const QRect sample = metrics.boundingRect(" 12/22/22d");
  const FullViewContent content = FillFullView(
      m_model.document(), m_model.family(), windowTitle().toStdString() + "     " + m_model.request().reportName,
      sample.width() - 2, sample.height() - 2,
      [&metrics](const std::string& text) { return metrics.horizontalAdvance(fromCore(text)); });
  TFullViewF dialog(content, m_geometry.visibleColumnCount, this);
  // As wide as the grid's columns, at most the designer's width.
  dialog.resize(std::min(m_geometry.windowWidth, dialog.sizeHint().width()), dialog.sizeHint().height());
  dialog.exec();
}

// ---- Entering boxes and scrolling -------------------------------------------------------------------------

void TEditVEXOF::ListBox0Enter(int slot) {
  if (!m_model.designMode()) return;
  RunShowingFailure("Unknown error highlighting field:\r", [&] {
    const ColumnBox& box = m_model.box(slot);
    m_currentSlot = slot;
    // Boxes report column and line numbers from 1; anything lower is treated as 1.
    const int column = std::max(box.column(), 1);
    const int inView = ColumnBoxesInView(ScrollBox1->viewport()->width(), kTemplateBoxWidth);
    // Scrolls just far enough: with first column 1, 5 boxes in view and column 8 entered, 8 ≥ 6
    // scrolls right by 3, so columns 4 to 8 show; a column left of the view gives a negative step.
    if (column >= m_firstColumn + inView) SpeedButtonLeftClick(column - (m_firstColumn + inView) + 1);
    else if (column < m_firstColumn) SpeedButtonLeftClick(column - m_firstColumn);
    const int line = std::max(box.line(), 1);
    // Lines are added one at a time until the box's line shows, stopping at the highest line in
    // use, which bounds the loop.
    while (m_model.linesPerColumn() > 1 && line > m_linesInView && m_linesInView < m_model.highestLineInUse())
      showMoreLines(+1);
    refreshColumnArea();
  });
}

void TEditVEXOF::SpeedButtonLeftClick(int columns) {
  const int inView = ColumnBoxesInView(ScrollBox1->viewport()->width(), kTemplateBoxWidth);
  // The first column stays between 1 and kColumnBoxes + 1 − inView, so a full view of boxes always
  // shows; with 5 in view, the last first column is kColumnBoxes − 4.
  m_firstColumn = std::clamp(m_firstColumn + columns, 1, std::max(1, kColumnBoxes + 1 - inView));
  // Each column is kTemplateBoxWidth plus 1 pixel wide, so column 1 scrolls to 0.
  ScrollBox1->horizontalScrollBar()->setValue((m_firstColumn - 1) * (kTemplateBoxWidth + 1));
  refreshColumnArea();
}

}  // namespace vexo::designer::windows
