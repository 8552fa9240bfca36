// The designer from the keyboard: Tab and Shift+Tab between the three
// focus areas, through the catalogue's pages, inside the Ranges tab and the
// calculated-field editor; Page Up and Page Down from area to area; the
// arrow keys between column boxes and catalogue entries; the focus colours;
// the page change refused while edits are pending; and the layout locked
// while they are.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "vexos/designer/key_moves.h"
#include "vexos/designer/range_staging.h"
#include "vexos/designer/windows/column_box_view.h"
#include "vexos/designer/windows/designer_window.h"

namespace vexo::designer::windows {
namespace {

const char kPurpleFrame[] = "border: 2px solid #800080;";

bool visibleAndEnabled(const QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

}  // namespace

bool TEditVEXOF::onRangesTab() const {
  return PageControl1->currentWidget() && PageControl1->currentWidget()->objectName() == "TabSheetRangeOnly";
}

bool TEditVEXOF::onCalculatedTab() const {
  return PageControl1->currentWidget() && PageControl1->currentWidget()->objectName() == "TabSheetCalculated";
}

// CatalogueFocused: the focus is inside the page control (never in view-only mode).
bool TEditVEXOF::catalogueFocused() const {
  const QWidget* focused = QApplication::focusWidget();
  return !m_model.flags().DesignViewOnly && focused && (focused == PageControl1 || PageControl1->isAncestorOf(focused));
}

bool TEditVEXOF::pendingEdits() const { return m_model.pendingEdits(); }

// SetRangesEdited and EnableColumnArea in one: while range edits are
// staged or a calculated field has unconfirmed changes, the column layout
// and its field buttons and menus are locked.
void TEditVEXOF::updateEditingState() {
  const bool locked = pendingEdits() || m_model.flags().DesignViewOnly;
  if (Panel2) Panel2->setEnabled(!pendingEdits());
  const std::initializer_list<QWidget*> locks = {SpeedButtonLeft, SpeedButtonRight, GetFieldBitBtn,
                                                 DeleteFieldBitBtn, EditFieldBitBtn};
  for (QWidget* w : locks)
    if (w) w->setEnabled(!locked);
  for (QAction* action : m_editingActions) action->setEnabled(!locked);
}

// ---- Focus areas -------------------------------------------------------------------------------------------------

void TEditVEXOF::focusChanged(QWidget* now) {
  if (!now || now->window() != this) return;
  FocusArea area = FocusArea::None;
  if (ScrollBox1->isAncestorOf(now)) area = FocusArea::Columns;
  else if (PageControl1 == now || PageControl1->isAncestorOf(now)) area = FocusArea::Catalogue;
  else if (GetFieldBitBtn->parentWidget()->isAncestorOf(now)) area = FocusArea::Buttons;
  if (area == FocusArea::None || area == m_area) return;
  m_area = area;
  // The area holding the focus is framed purple.
  ScrollBox1->setStyleSheet(area == FocusArea::Columns ? QString("#ScrollBox1 { %1 }").arg(kPurpleFrame) : "");
  QWidget* header = Panel4Caption->parentWidget();
  const bool buttons = area == FocusArea::Buttons;
  header->setStyleSheet(buttons ? "#Panel4 { background: #800080; }" : "");
  for (QLabel* label : {Label1, LabelSysDate, Panel4Caption})
    label->setStyleSheet(buttons ? "color: white;" : "color: #000080;");
  PageControl1->parentWidget()->setStyleSheet(
      area == FocusArea::Catalogue ? QString("#PanelBottom { %1 }").arg(kPurpleFrame) : "");
  showColumnNumbers();
}

void TEditVEXOF::focusButtons() {
  QPushButton* first = GetFieldBitBtn->isEnabled() ? GetFieldBitBtn : ExitBitBtn;
  first->setFocus();
}

void TEditVEXOF::focusCurrentBox() {
  if (ColumnBoxView* box = currentBox(); box && box->isVisible()) box->setFocus();
}

// ---- The page control ----------------------------------------------------------------------------------------------

// PageControl1Changing and PageControl1Change: a page change is refused
// (silently) while the Ranges tab has staged edits; leaving the calculated-
// field editor with a field open and unconfirmed first asks what becomes of
// it. Otherwise the new page's first entry takes the focus.
void TEditVEXOF::pageChanged(int index) {
  if (m_vetoing) return;
  if (pendingEdits() && index != m_page) {
    m_vetoing = true;
    PageControl1->setCurrentIndex(m_page);
    m_vetoing = false;
    if (settleCalculatedFieldOnLeaving()) PageControl1->setCurrentIndex(index);
    return;
  }
  m_page = index;
  closeCellEditor(true);
  // "Rest&ore defaults" shares its letter with "D&one with Ranges" and the
  // calculated-field editor's "&OK": the page in front keeps the letter.
  BitBtnRestoreAll->setShortcut(onRangesTab() || onCalculatedTab() ? QKeySequence()
                                                                   : QKeySequence::mnemonic(BitBtnRestoreAll->text()));
  if (onRangesTab()) {
    if (m_model.rangeCount() == 0) KeepBitBtn->setFocus();
    else StringGridRO->setCurrentCell(0, 1);
    return;
  }
  if (onCalculatedTab()) return;
  QWidget* page = PageControl1->currentWidget();
  for (CatalogueLabel* label : m_labels) {
    if (!label || !page->isAncestorOf(label) || !label->isVisible()) continue;
    if (label->isEnabled() && catalogueFocused()) label->setFocus();
    break;
  }
}

// TabSheetCalculatedExit: "&OK" enabled with a field open asks whether to
// save it; Yes is OK (a refused OK keeps the tab), No is Cancel. True when
// nothing is pending any more and the tab may be left.
bool TEditVEXOF::settleCalculatedFieldOnLeaving() {
  const DesignDocument& doc = m_model.document();
  if (!onCalculatedTab() || doc.rangeStage.pending || !doc.calcEdit.okEnabled || doc.calcEdit.entry < 0) return false;
  if (m_prompter.confirm("Save changes to calculated field?")) BitBtnCalcSaveClick();
  else BitBtnCalcCancelClick();
  return !pendingEdits();
}

// A disabled case manager page chosen: enabled (and shown) when its
// linking field is on the report; the model says why not otherwise.
bool TEditVEXOF::chooseDisabledPage(int index) {
  if (PageControl1->isTabEnabled(index)) return true;
  if (!m_model.chooseCaseManagerPage(index)) return false;
  PageControl1->setTabEnabled(index, true);
  return true;
}

void TEditVEXOF::cyclePage(int step) {
  const int count = PageControl1->count();
  int index = PageControl1->currentIndex();
  for (int tries = 0; tries < count; ++tries) {
    index = (index + step + count) % count;
    if (!PageControl1->isTabVisible(index)) continue;
    if (PageControl1->isTabEnabled(index)) break;
    // Tab onto a case manager page still disabled: as if it were chosen.
    if (m_model.family() == store::ReportFamily::CaseManager) {
      if (!chooseDisabledPage(index)) return;
      break;
    }
  }
  PageControl1->setCurrentIndex(index);
  if (PageControl1->currentIndex() == index && focusFirstEntry()) return;
  if (!PageControl1->currentWidget()->isAncestorOf(QApplication::focusWidget())) PageControl1->setFocus();
}

bool TEditVEXOF::focusFirstEntry() {
  if (onRangesTab() || onCalculatedTab() || !PageControl1->currentWidget()) return false;
  for (CatalogueLabel* label : m_labels)
    if (label && PageControl1->currentWidget()->isAncestorOf(label) && visibleAndEnabled(label)) {
      label->setFocus();
      return true;
    }
  return false;
}

// ---- The key rules ----------------------------------------------------------------------------------------------------

bool TEditVEXOF::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return QDialog::eventFilter(watched, event);
  // The column numbers follow the boxes the area shows, however wide it grew.
  if (widget == ScrollBox1->viewport() && event->type() == QEvent::Resize) showColumnNumbers();
  // A click on a disabled case manager tab.
  if (widget == PageControl1->tabBar() && event->type() == QEvent::MouseButtonPress &&
      m_model.family() == store::ReportFamily::CaseManager) {
    const int index = PageControl1->tabBar()->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (index >= 0 && !PageControl1->isTabEnabled(index)) {
      if (chooseDisabledPage(index)) PageControl1->setCurrentIndex(index);
      return true;
    }
  }
  // Alt and a tab's letter, wherever the focus was: the tab bar shows the
  // page, and its first entry takes the focus, so the arrow keys and Enter
  // work on the catalogue at once (a refused page change keeps the focus).
  if (widget == PageControl1->tabBar() && event->type() == QEvent::Shortcut) {
    static_cast<QObject*>(widget)->event(event);
    if (!m_model.flags().DesignViewOnly) focusFirstEntry();
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The cell editor's key rules.
    if (widget == Edit1 && !key->text().isEmpty() && m_editedCell.first > 0) {
      const char c = key->text().at(0).toLatin1();
      const RangeStaging staging(m_model.view().document(), m_model.context(), m_prompter);
      if (c && !staging.acceptKey(m_editedCell.first, m_editedCell.second, c)) return true;
    }
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const int code = key->key() == Qt::Key_Backtab ? Qt::Key_Tab : key->key();
    if (handleKey(QApplication::focusWidget(), code, shift || key->key() == Qt::Key_Backtab)) return true;
    // Typing on a catalogue entry or the Ranges grid does nothing.
    const QWidget* focused = QApplication::focusWidget();
    if (!key->text().isEmpty() && key->text().at(0).isPrint() &&
        (dynamic_cast<const CatalogueLabel*>(focused) || focused == StringGridRO))
      return true;
  }
  return QDialog::eventFilter(watched, event);
}

// The window says where the focus is; the key tables say where it goes.
bool TEditVEXOF::handleKey(QWidget* focused, int key, bool shift) {
  if (!focused || focused->window() != this) return false;
  std::optional<DesignerKey> designerKey;
  switch (key) {
    case Qt::Key_Tab: designerKey = DesignerKey::Tab; break;
    case Qt::Key_PageUp: designerKey = DesignerKey::PageUp; break;
    case Qt::Key_PageDown: designerKey = DesignerKey::PageDown; break;
    case Qt::Key_Left: designerKey = DesignerKey::Left; break;
    case Qt::Key_Right: designerKey = DesignerKey::Right; break;
    case Qt::Key_Up: designerKey = DesignerKey::Up; break;
    case Qt::Key_Down: designerKey = DesignerKey::Down; break;
    default: return false;
  }
  KeyPlace place;
  place.area = m_area;
  place.onColumnBox = dynamic_cast<ColumnBoxView*>(focused) != nullptr;
  place.onExit = focused == ExitBitBtn;
  place.inCatalogue = catalogueFocused();
  place.onFirstPage = PageControl1->currentIndex() == 0;
  place.inCalcEditor = onCalculatedTab() && inCalcEditor(focused);
  place.onRangesTab = onRangesTab();
  place.hasCurrentBox = currentBox() != nullptr;
  const KeyMove move = MoveForKey(place, *designerKey, shift);
  switch (move) {
    case KeyMove::NotHandled: return false;
    case KeyMove::FocusExit: ExitBitBtn->setFocus(); return true;
    case KeyMove::FocusCatalogue: PageControl1->setFocus(); return true;
    case KeyMove::FocusButtons: focusButtons(); return true;
    case KeyMove::FocusCurrentBox: focusCurrentBox(); return true;
    case KeyMove::NextPage: cyclePage(+1); return true;
    case KeyMove::PreviousPage: cyclePage(-1); return true;
    case KeyMove::CalcEditorTab: return tabInCalcEditor(focused, shift);
    case KeyMove::RangesTab: return tabInRanges(focused, shift);
    case KeyMove::CatalogueArrow: return handleArrowKey(key);
    case KeyMove::BoxLeft:
    case KeyMove::BoxRight:
    case KeyMove::BoxUp:
    case KeyMove::BoxDown: return moveBetweenBoxes(focused, BoxTagStep(move));
  }
  return false;
}

bool TEditVEXOF::moveBetweenBoxes(QWidget* focused, int step) {
  auto* box = dynamic_cast<ColumnBoxView*>(focused);
  if (!box) return false;
  const int wanted = m_model.box(box->slot()).tag + step;
  for (ColumnBoxView* other : m_boxes) {
    if (other->isVisible() && m_model.box(other->slot()).tag == wanted) {
      other->setFocus();
      return true;
    }
  }
  // No box there (the line below a one-line strip, the column beyond the
  // last): the key stays with the box, and the scroll box behind it does
  // not move the fields out of view.
  return true;
}

// HandleArrowKey: Left and Right among the catalogue entries of one row
// (the search in the model's table), Up and Down to the rows above and
// below; on the Ranges tab Left and Right from an "only" box.
bool TEditVEXOF::handleArrowKey(int key) {
  if (onCalculatedTab()) return false;
  const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
  if (onRangesTab()) {
    if (vertical) return false;
    for (std::size_t i = 0; i < RangeCheckBoxes.size(); ++i) {
      if (QApplication::focusWidget() != RangeCheckBoxes[i]) continue;
      moveOnRangesTab(RangesArrow(static_cast<int>(i) + 1, key == Qt::Key_Left));
      return true;
    }
    return false;
  }
  const CatalogueLabel* highlighted = catalogueLabel(m_model.highlightedEntry());
  if (!highlighted) return false;
  const auto& pages = m_model.catalogue().pages();
  const auto page = static_cast<std::size_t>(PageControl1->currentIndex());
  const int reach = page < pages.size() ? ArrowReach(pages[page].page) : ArrowReach(CataloguePage::Client);
  std::vector<LabelSpot> spots;
  spots.reserve(m_labels.size());
  for (const CatalogueLabel* label : m_labels) {
    LabelSpot spot;
    if (label) {
      spot.left = label->geometry().left();
      spot.top = label->geometry().top();
      spot.candidate =
          label != highlighted && label->parentWidget() == highlighted->parentWidget() && visibleAndEnabled(label);
    }
    spots.push_back(spot);
  }
  const LabelSpot from{highlighted->geometry().left(), highlighted->geometry().top(), false};
  const auto beside = vertical ? LabelAboveOrBelow(from, spots, key == Qt::Key_Up)
                                : LabelBeside(from, spots, key == Qt::Key_Left, reach);
  if (!beside) return false;
  m_candidate = nullptr;
  m_labels[*beside]->setFocus();
  return true;
}

std::optional<CalcTabStop> TEditVEXOF::calcTabStopOf(QWidget* focused) const {
  for (int i = 0; i <= static_cast<int>(CalcTabStop::Cancel); ++i) {
    QWidget* w = calcTabStopWidget(static_cast<CalcTabStop>(i));
    if (w && focused && (focused == w || w->isAncestorOf(focused))) return static_cast<CalcTabStop>(i);
  }
  return std::nullopt;
}

QWidget* TEditVEXOF::calcTabStopWidget(CalcTabStop stop) const {
  switch (stop) {
    case CalcTabStop::Fields: return CBCalcFields;
    case CalcTabStop::Add: return BitBtnAddCalc;
    case CalcTabStop::Delete: return BitBtnDelCalc;
    case CalcTabStop::Selected: return StringGridSelected;
    case CalcTabStop::Column: return SpinEditCalcCol;
    case CalcTabStop::Width: return SpinEditCalcWidth;
    case CalcTabStop::Decimals: return SpinEditCalcDecPlaces;
    case CalcTabStop::Action: return CBAction;
    case CalcTabStop::Sort: return wwDBComboBox1;
    case CalcTabStop::Format: return RadioGroupFormat;
    case CalcTabStop::IncludeExclude: return RadioGroupCalcIE;
    case CalcTabStop::From: return EditFrom;
    case CalcTabStop::To: return EditTo;
    case CalcTabStop::Ok: return BitBtnCalcSave;
    case CalcTabStop::Cancel: return BitBtnCalcCancel;
  }
  return nullptr;
}

bool TEditVEXOF::inCalcEditor(QWidget* focused) const {
  return calcTabStopOf(focused) || (focused && focused == BitBtnEditCalcName);
}

// The calculated-field editor's own Tab order; Tab never leaves the tab,
// and goes on past a control that cannot take the focus (OK while the
// field is unchanged). "Edit name" keeps it.
bool TEditVEXOF::tabInCalcEditor(QWidget* focused, bool shift) {
  const std::optional<CalcTabStop> from = calcTabStopOf(focused);
  if (!from) return true;
  const auto next = NextCalcTabStop(*from, shift, [this](CalcTabStop stop) {
    return visibleAndEnabled(calcTabStopWidget(stop));
  });
  if (!next) return true;
  QWidget* target = calcTabStopWidget(*next);
  // A group takes the focus on its checked button.
  if (auto* group = qobject_cast<QGroupBox*>(target)) {
    if (QAbstractButton* checked = group->findChild<QButtonGroup*>()->checkedButton()) target = checked;
  }
  target->setFocus();
  return true;  // handled even when the focus stays
}

// The Ranges tab's Tab order: the window says where the focus is, the
// model's table where it goes.
bool TEditVEXOF::tabInRanges(QWidget* focused, bool shift) {
  using K = RangesStop::Kind;
  RangesStop from;
  if (focused == KeepBitBtn) from = {K::Done};
  for (std::size_t i = 0; i < RangeCheckBoxes.size(); ++i)
    if (focused == RangeCheckBoxes[i]) from = {K::OnlyBox, static_cast<int>(i) + 1};
  if (focused == Edit1) from = {K::Editor, m_editedCell.first, m_editedCell.second};
  if (focused == StringGridRO) from = {K::Grid, StringGridRO->currentRow() + 1, StringGridRO->currentColumn()};
  const auto to = NextRangesStop(from, shift, m_model.rangeCount());
  if (!to) return false;
  if (from.kind == K::Editor) closeCellEditor(true);
  moveOnRangesTab(*to);
  return true;
}

void TEditVEXOF::moveOnRangesTab(const RangesStop& to) {
  switch (to.kind) {
    case RangesStop::Kind::Buttons: focusButtons(); return;
    case RangesStop::Kind::OnlyBox: RangeCheckBoxes.at(static_cast<std::size_t>(to.row - 1))->setFocus(); return;
    case RangesStop::Kind::Editor: StringGridROClick(to.row, to.column); return;
    case RangesStop::Kind::Grid:
      StringGridRO->setCurrentCell(to.row - 1, to.column);
      StringGridRO->setFocus();
      return;
    case RangesStop::Kind::Other:
    case RangesStop::Kind::Done:
    case RangesStop::Kind::Stay: return;
  }
}

// ---- Before Save ---------------------------------------------------------------------------------------------

bool TEditVEXOF::settlePendingEdits() {
  closeCellEditor(true);
  const bool settled = m_model.settlePendingEdits(m_prompter);
  SaveBitBtn->setEnabled(m_model.flags().SaveEnabled);
  refreshAll();
  return settled;
}

}  // namespace vexo::designer::windows
