// The field property editor window shows its form: every control set from
// the form's state, and the focus a rule asked for.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>

#include <functional>

#include "platform/ui/qt_ui.h"
#include "vexos/designer/windows/field_edit_window.h"

namespace vexo::designer::windows {
namespace {

// Converts core text, held as Windows-1252 bytes, into a QString through the platform UI helper.
QString fromCore(const std::string& text) { return platform::ui::fromWindows1252(text); }

// Goes through common::Date so the stored value's year, month and day land in a QDate.
QDate toQDate(store::DateValue value) {
  const common::Date d = store::FromDateValue(value);
  return QDate(d.year, d.month, d.day);
}

// Sets a control without letting it report the change back.
template <typename W>
void blocked(W* widget, const std::function<void(W*)>& set) {
  // The blocker lasts for the whole call, so any signal the setter raises is swallowed and no
  // handler writes back into m_form while refresh is rebuilding controls.
  const QSignalBlocker blocker(widget);
  set(widget);
}

}  // namespace

// ---- Showing the form --------------------------------------------------------------------------------------

void TFieldEditF::refresh() {
  FieldEditForm& f = m_form;
  Label11->setText(fromCore(f.caption));
  // Only "dd/mm/yy" gives a day-first format; any other value, an empty one included, shows month
  // first.
  const QString dateFormat = f.dateFormat == "dd/mm/yy" ? "dd/MM/yy" : "MM/dd/yy";
  // Setting the format again would write the date over a text being typed.
  for (QDateEdit* d : findChildren<QDateEdit*>())
    if (d->displayFormat() != dateFormat) d->setDisplayFormat(dateFormat);

  // The range is widened to take in the value, so setValue never clamps it: with minimum 1,
  // maximum 50 and value 60 the box gets 1..60 and shows 60, the same number the form holds.
  auto spin = [](QSpinBox* s, const SpinState& state) {
    const QSignalBlocker blocker(s);
    s->setRange(std::min(state.minimum, state.value), std::max(state.maximum, state.value));
    s->setValue(state.value);
    s->setEnabled(state.enabled);
    s->setVisible(state.visible);
  };
  spin(SpinEdit1, f.column);
  spin(SpinEdit2, f.middle);
  spin(SpinEditLines, f.lines);
  LabelSpin2->setText(fromCore(f.middle.caption));
  LabelSpinLines->setText(fromCore(f.lines.caption));
  LabelSpinLines->setVisible(f.lines.visible);
  LabelRight2->setText(fromCore(f.columnLabel));
  // This label shows only in column-width mode, and only while the lines spin is shown.
  LabelRight2->setVisible(f.columnWidthMode && f.lines.visible);
  // The parent is the layout group box, so this also enables or disables its labels, the per-cent
  // box and the Restore button.
  SpinEdit1->parentWidget()->setEnabled(f.layoutPanelEnabled);
  blocked<QCheckBox>(CheckBoxPerCent, [&f](QCheckBox* c) {
    c->setChecked(f.perCent);
    c->setVisible(f.perCentVisible);
    c->setEnabled(f.perCentEnabled);
  });
  BitBtnRestore->setVisible(f.restoreVisible);

  // Each panel gets its own state; refreshDatePanel touches the number-of-days controls only where
  // the panel has them.
  refreshDatePanel(PanelTDates, f.transaction);
  refreshDatePanel(PanelBDates, f.billing);
  refreshDatePanel(PanelWDates, f.work);

  PanelSort->setEnabled(f.sortPanelEnabled);
  blocked<QComboBox>(ComboBox1, [&f](QComboBox* c) {
    // The list is rebuilt on every refresh, so its items follow the rules each time: item n
    // carries data n, "none" being 0.
    c->clear();
    c->addItem("none", 0);
    if (!f.sortOrderOnlyNone)
      for (int n = 1; n <= kSortPlaces; ++n) c->addItem(QString::number(n), n);
    // The index is clamped to the last item: a sort order of 3 while only "none" is listed shows
    // "none" at index 0.
    c->setCurrentIndex(std::min(f.sortOrder, c->count() - 1));
    c->setStyleSheet(f.sortOrderGrey ? "QComboBox { background: silver; }" : "");
  });
  RadioGroupSortType->setVisible(f.sortTypeVisible);
  RadioGroupSortType->setEnabled(f.sortTypeEnabled);
  // Button 3 is "Don't subtotal"; only its caption comes from the form.
  SortTypes->button(3)->setText(fromCore(f.dontSubtotalCaption));
  {
    // An exclusive group will not let its checked button be unchecked, so exclusivity is off while
    // the four are set; a sortType outside 0..3 then leaves none checked.
    SortTypes->setExclusive(false);
    for (int i = 0; i < 4; ++i) {
      QAbstractButton* b = SortTypes->button(i);
      const QSignalBlocker blocker(b);
      b->setChecked(static_cast<int>(f.sortType) == i);
      b->setEnabled(f.sortTypeItemEnabled[i]);
    }
    SortTypes->setExclusive(true);
  }
  AdvDateBitBtn->setText(fromCore(f.advancedDateCaption()));
  AdvDateBitBtn->setVisible(f.advDateVisible);
  AdvDateBitBtn->setEnabled(f.advDateEnabled);

  // The range panel gives way when the search or case-note panel is shown in the same strip.
  PanelRange->setVisible(!f.searchShown && !f.caseNoteShown);
  PanelRange->setEnabled(f.rangePanelEnabled);
  RadioGroupIE->setEnabled(f.rangeChoiceEnabled && f.rangePanelEnabled);
  // Button 3 is Search and button 1 is Include.
  RangeTypes->button(3)->setVisible(f.searchOffered);
  RangeTypes->button(1)->setEnabled(f.includeEnabled);
  {
    RangeTypes->setExclusive(false);
    for (int i = 0; i < 4; ++i) {
      QAbstractButton* b = RangeTypes->button(i);
      const QSignalBlocker blocker(b);
      b->setChecked(static_cast<int>(f.rangeChoice) == i);
    }
    RangeTypes->setExclusive(true);
  }
  // The stacked pages were added text, date, time, so rangeInput's integer value picks among them.
  RangeInputs->setCurrentIndex(static_cast<int>(f.rangeInput));
  RangeInputs->setEnabled(f.rangeInputsEnabled);
  for (QLineEdit* edit : {FromEdit, ToEdit}) {
    const QSignalBlocker blocker(edit);
    const QString text = fromCore(edit == FromEdit ? f.fromText : f.toText);
    // Setting the text only when it differs keeps the cursor and the edit history of text being
    // typed.
    if (edit->text() != text) edit->setText(text);
    edit->setMaxLength(f.maxLength);
    edit->setStyleSheet(f.rangeInputsEnabled ? "" : "QLineEdit { background: silver; }");
  }
  blocked<QDateEdit>(FromDate, [&f](QDateEdit* d) { d->setDate(toQDate(f.fromDate)); });
  blocked<QDateEdit>(ToDate, [&f](QDateEdit* d) { d->setDate(toQDate(f.toDate)); });
  // The time boxes parse the same fromText and toText that the line edits show, in the "h:mm AP"
  // form they write them in.
  blocked<QTimeEdit>(FromTime, [&f](QTimeEdit* t) { t->setTime(QTime::fromString(fromCore(f.fromText), "h:mm AP")); });
  blocked<QTimeEdit>(ToTime, [&f](QTimeEdit* t) { t->setTime(QTime::fromString(fromCore(f.toText), "h:mm AP")); });
  blocked<QCheckBox>(CheckBoxRangeOnly, [&f](QCheckBox* c) {
    c->setChecked(f.rangeOnly);
    c->setVisible(f.rangeOnlyVisible);
    c->setEnabled(f.rangeOnlyEnabled);
  });
  LabelRangeOnly->setVisible(f.rangeOnlyLabelVisible);
  blocked<QCheckBox>(CheckBoxMultRng, [&f](QCheckBox* c) {
    c->setChecked(f.multRng);
    c->setVisible(f.multRngPanelShown);
    c->setEnabled(f.multRngEnabled);
  });
  // Edit is offered only while multiple ranges are both shown and checked.
  EditMultRngBitBtn->setVisible(f.multRngPanelShown && f.multRng);
  LabelInvoiced->setEnabled(f.invoiceEnabled);
  blocked<QComboBox>(CBInvoiced, [&f](QComboBox* c) {
    // Combo index and InvoiceChoice value match: All, Invoiced, Non-Invoiced.
    c->setCurrentIndex(static_cast<int>(f.invoice));
    c->setEnabled(f.invoiceEnabled);
  });
  blocked<QCheckBox>(CheckBoxAddlCCAs, [&f](QCheckBox* c) {
    c->setChecked(f.addlCcas);
    c->setVisible(f.addlCcasVisible);
    c->setEnabled(f.addlCcasEnabled);
  });

  PanelSearch->setVisible(f.searchShown);
  for (QLineEdit* edit : {SearchTerm1, SearchTerm2}) {
    const QSignalBlocker blocker(edit);
    const QString text = fromCore(edit == SearchTerm1 ? f.term1 : f.term2);
    if (edit->text() != text) edit->setText(text);
  }
  // Both radios of each pair are set, so the two never disagree with the one flag.
  blocked<QRadioButton>(RBAnd, [&f](QRadioButton* r) { r->setChecked(f.joinedByAnd); });
  blocked<QRadioButton>(RBor, [&f](QRadioButton* r) { r->setChecked(!f.joinedByAnd); });
  PanelNoteRange->setVisible(f.caseNoteShown);
  blocked<QRadioButton>(CaseNoteYes, [&f](QRadioButton* r) { r->setChecked(f.caseNoteYes); });
  blocked<QRadioButton>(CaseNoteNo, [&f](QRadioButton* r) { r->setChecked(!f.caseNoteYes); });
}

// Shows one date panel from its state: in number-of-days mode the date boxes and the step arrows
// give way to the two day-count spins, and a collapsed from date hides its box and label.
void TFieldEditF::refreshDatePanel(DatePanelWidgets& w, const DatePanelState& s) {
  w.panel->setVisible(s.shown);
  w.panel->setTitle(fromCore(s.caption));
  w.panel->setEnabled(s.enabled);
  const bool days = s.numberOfDays;
  blocked<QDateEdit>(w.from, [&s, days](QDateEdit* d) {
    d->setDate(toQDate(s.from));
    d->setVisible(!s.fromCollapsed && !days);
  });
  blocked<QDateEdit>(w.to, [&s, days](QDateEdit* d) {
    d->setDate(toQDate(s.to));
    d->setVisible(!days);
  });
  w.fromLabel->setVisible(!s.fromCollapsed);
  w.toLabel->setText(fromCore(s.toLabel));
  w.up->setVisible(s.spinButtonVisible && !days);
  w.down->setVisible(s.spinButtonVisible && !days);
  blocked<QCheckBox>(w.all, [&s](QCheckBox* c) {
    c->setChecked(s.allDates);
    c->setVisible(s.allDatesVisible);
    c->setEnabled(s.allDatesEnabled);
  });
  // Only the transaction panel creates the number-of-days box and the day spins.
  if (w.numberOfDays) {
    blocked<QCheckBox>(w.numberOfDays, [&s](QCheckBox* c) {
      c->setChecked(s.numberOfDays);
      c->setVisible(s.numberOfDaysVisible);
    });
    blocked<QSpinBox>(w.fromDays, [&s, days](QSpinBox* b) {
      b->setValue(s.fromDays);
      b->setVisible(days);
    });
    blocked<QSpinBox>(w.toDays, [&s, days](QSpinBox* b) {
      b->setValue(s.toDays);
      b->setVisible(days);
    });
  }
}

// Called after each form rule: redraws every control, then moves the focus to the control the
// form's request names.
void TFieldEditF::ruled() {
  refresh();
  switch (m_form.takeFocusRequest()) {
    case EditorFocus::None: break;
    case EditorFocus::Column: SpinEdit1->setFocus(); break;
    case EditorFocus::Middle: SpinEdit2->setFocus(); break;
    case EditorFocus::Lines: SpinEditLines->setFocus(); break;
    case EditorFocus::SortOrder: ComboBox1->setFocus(); break;
    case EditorFocus::Exit: ExitFindBitBtn->setFocus(); break;
    // With a time range the from value is entered in the time box, otherwise in the line edit.
    case EditorFocus::FromEdit: (m_form.rangeInput == RangeInput::Time ? static_cast<QWidget*>(FromTime) : FromEdit)->setFocus(); break;
    case EditorFocus::ToEdit: ToEdit->setFocus(); break;
    case EditorFocus::FromDate: FromDate->setFocus(); break;
    case EditorFocus::TransactionFrom: PanelTDates.from->setFocus(); break;
    case EditorFocus::BillingFrom: PanelBDates.from->setFocus(); break;
    case EditorFocus::WorkFrom: PanelWDates.from->setFocus(); break;
  }
}

}  // namespace vexo::designer::windows
