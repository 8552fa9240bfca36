// The catalogue's mouse: an entry hovered for a moment becomes the
// highlighted one; holding the left button on an entry for half a second
// picks it up, and letting go over an empty column box places it there; a
// double-click places it like Get Field. The drag stays inside the window.
#include <QApplication>
#include <QDateTime>
#include <QCursor>
#include <QTimer>

#include "vexos/designer/column_layout.h"
#include "vexos/designer/windows/column_box_view.h"
#include "vexos/designer/windows/designer_window.h"

namespace vexo::designer::windows {

void TEditVEXOF::StaticText1MouseMove(CatalogueLabel* label) {
  if (m_model.flags().DesignViewOnly) return;
  CatalogueLabel* highlighted = catalogueLabel(m_model.highlightedEntry());
  if (!highlighted || !highlighted->isVisible()) {
    ActiveCatalogueFieldChanged(label->index());
    return;
  }
  if (label == highlighted) return;
  m_candidate = label;
  Timer2->start();
}

void TEditVEXOF::Timer2Timer() {
  if (!m_candidate) return;
  if (QApplication::widgetAt(QCursor::pos()) == m_candidate) ActiveCatalogueFieldChanged(m_candidate->index());
  m_candidate = nullptr;
}

void TEditVEXOF::StaticText1MouseDown(CatalogueLabel* label) {
  if (m_model.flags().DesignViewOnly) return;
  if (m_doubleClickPlaced) {
    m_doubleClickPlaced = false;
    return;
  }
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (Timer1->isActive() || (m_lastHold >= 0 && now - m_lastHold < 1000)) return;
  m_lastHold = now;
  label->setFocus();
  Timer1->start();
}

// The button held for half a second: the entry is picked up, unless the
// report holds it already.
void TEditVEXOF::Timer1Timer() {
  auto* label = dynamic_cast<CatalogueLabel*>(QApplication::focusWidget());
  if (!label || m_dragging >= 0) return;
  DesignDocument copy = m_model.document();
  if (ColumnLayout(copy, m_model.context(), m_prompter).isDuplicateField(label->index())) return;
  m_dragging = label->index();
  label->setHighlighted(true);
  QApplication::setOverrideCursor(Qt::DragCopyCursor);
}

ColumnBoxView* TEditVEXOF::boxAt(const QPoint& global) const {
  for (ColumnBoxView* box : m_boxes)
    if (box->isVisible() && box->rect().contains(box->mapFromGlobal(global))) return box;
  return nullptr;
}

void TEditVEXOF::StaticText1Dragging(const QPoint& global) {
  ColumnBoxView* target = boxAt(global);
  if (target && !target->acceptsDrop()) target = nullptr;
  if (target == m_dropTarget) return;
  if (m_dropTarget) m_dropTarget->setDropHighlight(false);
  m_dropTarget = target;
  if (m_dropTarget) m_dropTarget->setDropHighlight(true);
}

void TEditVEXOF::endDrag() {
  if (m_dragging >= 0) QApplication::restoreOverrideCursor();
  m_dragging = -1;
  if (m_dropTarget) m_dropTarget->setDropHighlight(false);
  m_dropTarget = nullptr;
}

void TEditVEXOF::StaticText1MouseUp(CatalogueLabel*, const QPoint& global) {
  Timer1->stop();
  if (m_dragging < 0) return;
  const int index = m_dragging;
  endDrag();
  ColumnBoxView* target = boxAt(global);
  if (target && target->acceptsDrop()) ListBox0DragDrop(target->slot(), index);
}

void TEditVEXOF::StaticText1DblClick(CatalogueLabel* label) {
  if (m_model.flags().DesignViewOnly) return;
  Timer1->stop();
  endDrag();
  label->setFocus();
  GetFieldBitBtnClick();
  m_doubleClickPlaced = true;
}

}  // namespace vexo::designer::windows
