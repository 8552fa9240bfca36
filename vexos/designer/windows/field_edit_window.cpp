/*
 * Builds the modal field editor and ties each control to a FieldEditForm held by reference. Plain
 * value controls only copy their input into the form; actions call a form rule and then ruled(),
 * which reruns refresh() and moves focus where the form asks. An event filter on the spins, date
 * boxes, sort combo and range edits sends keys to the form's key rules and runs its exit rules
 * when a control loses focus, keeping a typed date that a box cannot hold from being left behind.
 * The small dialogs for multiple ranges, date options and address sort open through
 * QtFieldEditDialogs, whose parent the constructor sets to this window.
 */
#include "vexos/designer/windows/field_edit_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "platform/text/cp1252.h"
#include "platform/ui/qt_ui.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "vexos/designer/windows/typed_date_edit.h"
#include "vexos/store/range_text.h"

namespace vexo::designer::windows {
namespace {

QString fromCore(const std::string& text) { return platform::ui::fromWindows1252(text); }
// Goes through UTF-8 first, then to the Windows-1252 bytes the core keeps.
std::string toCore(const QString& text) { return platform::text::utf8ToCp1252(text.toStdString()); }

store::DateValue fromQDate(const QDate& date) {
  return store::ToDateValue(common::Date{date.year(), date.month(), date.day()});
}

// Every date box made by dateEdit accepts only dates from kFirstDate to kLastDate.
const QDate kFirstDate(1981, 1, 1);
const QDate kLastDate(2079, 12, 31);

// The sort order list: opening it may first reduce it to "none".
class SortOrderCombo : public QComboBox {
 public:
  // The callback runs before the list drops down, so its items are first rebuilt from the form's
  // rules.
  SortOrderCombo(QWidget* parent, std::function<void()> opening) : QComboBox(parent), m_opening(std::move(opening)) {}
  void showPopup() override {
    m_opening();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> m_opening;
};

QDateEdit* dateEdit(QWidget* parent) {
  // A TypedDateEdit, whose refusal text typedDateHeld reads before a box may be left.
  auto* edit = new TypedDateEdit(parent);
  edit->setCalendarPopup(true);
  edit->setDateRange(kFirstDate, kLastDate);
  return edit;
}

}  // namespace

// ---- The small dialogs ------------------------------------------------------------------------------------

void QtFieldEditDialogs::multipleRanges(MultipleRangeForm& form) {
  // Each small dialog runs modally and edits the form it is given in place.
  TMultRngF dialog(form, parent);
  dialog.exec();
}

void QtFieldEditDialogs::dateOptions(DateOptionsForm& form) {
  TDateOptsF dialog(form, parent);
  dialog.exec();
}

int QtFieldEditDialogs::addressSort() {
  // Stays 0 unless the dialog writes a choice into it.
  int choice = 0;
  TAddrSortF dialog(choice, parent);
  dialog.exec();
  return choice;
}

// ---- The window --------------------------------------------------------------------------------------------

TFieldEditF::TFieldEditF(FieldEditForm& form, QtFieldEditDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_form(form), m_dialogs(dialogs) {
  setObjectName("FieldEditF");
  setWindowTitle(fromCore(form.windowCaption));
  setModal(true);
  // Set before any dialog can open, so the small dialogs sit over this window.
  m_dialogs.parent = this;
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(4);
  Label11 = new QLabel(this);
  Label11->setObjectName("Label11");
  Label11->setAlignment(Qt::AlignCenter);
  QFont bold = Label11->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() + 1);
  Label11->setFont(bold);
  Label11->setStyleSheet("color: navy;");
  layout->addWidget(Label11);
  layout->addWidget(buildLayoutPanel());
  PanelTDates = buildDatePanel(DatePanel::Transaction, "PanelTDates");
  PanelBDates = buildDatePanel(DatePanel::Billing, "PanelBDates");
  PanelWDates = buildDatePanel(DatePanel::Work, "PanelWDates");
  for (DatePanelWidgets* p : {&PanelTDates, &PanelBDates, &PanelWDates}) layout->addWidget(p->panel);
  auto* strip = new QHBoxLayout;
  strip->addWidget(buildSortPanel(), 2);
  strip->addWidget(buildRangePanel(), 3);
  strip->addWidget(buildSearchPanel(), 3);
  strip->addWidget(buildCaseNotePanel(), 3);
  layout->addLayout(strip);
  auto* buttons = new QHBoxLayout;
  SaveBitBtn = new QPushButton("&Save", this);
  SaveBitBtn->setObjectName("SaveBitBtn");
  // Save is the default so Enter saves; the other buttons turn auto-default off so taking focus
  // does not make them the Enter button.
  SaveBitBtn->setDefault(true);
  ExitFindBitBtn = new QPushButton("E&xit", this);
  ExitFindBitBtn->setObjectName("ExitFindBitBtn");
  ExitFindBitBtn->setAutoDefault(false);
  buttons->addSpacing(60);
  buttons->addWidget(SaveBitBtn);
  buttons->addStretch(1);
  buttons->addWidget(ExitFindBitBtn);
  buttons->addSpacing(60);
  // What a field does not use stays empty above the buttons.
  layout->addStretch(1);
  layout->addLayout(buttons);
  connect(SaveBitBtn, &QPushButton::clicked, this, [this] { SaveBitBtnClick(); });
  connect(ExitFindBitBtn, &QPushButton::clicked, this, [this] { reject(); });
  // One height for every field: that of all panels shown, measured before
  // the form hides those this field does not use, so the buttons keep their
  // place from field to field.
  Label11->setText(fromCore(form.caption));
  const int height = sizeHint().height();
  refresh();
  setMinimumWidth(720);
  // The height is fixed and the width can only grow from 720.
  setFixedHeight(height);
}

QWidget* TFieldEditF::buildLayoutPanel() {
  auto* panel = new QGroupBox(this);
  panel->setObjectName("PanelWidthLines");
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(8, 4, 8, 4);
  auto spin = [panel](const char* name) {
    auto* s = new QSpinBox(panel);
    s->setObjectName(name);
    return s;
  };
  SpinEdit1 = spin("SpinEdit1");
  SpinEdit2 = spin("SpinEdit2");
  SpinEditLines = spin("SpinEditLines");
  // The filter runs the column, middle and lines exit rules when a spin loses focus.
  for (QSpinBox* s : {SpinEdit1, SpinEdit2, SpinEditLines}) s->installEventFilter(this);
  LabelSpin2 = new QLabel(panel);
  LabelSpinLines = new QLabel(panel);
  LabelRight2 = new QLabel(panel);
  LabelRight2->setObjectName("LabelRight2");
  CheckBoxPerCent = new QCheckBox("per cent", panel);
  CheckBoxPerCent->setObjectName("CheckBoxPerCent");
  BitBtnRestore = new QPushButton("Restore default width", panel);
  BitBtnRestore->setObjectName("BitBtnRestore");
  BitBtnRestore->setToolTip("Reset the width of this column to its default");
  BitBtnRestore->setAutoDefault(false);
  row->addWidget(new QLabel("column", panel));
  row->addWidget(SpinEdit1);
  row->addSpacing(12);
  row->addWidget(LabelSpin2);
  row->addWidget(SpinEdit2);
  row->addSpacing(12);
  row->addWidget(LabelSpinLines);
  row->addWidget(SpinEditLines);
  row->addWidget(LabelRight2);
  row->addWidget(CheckBoxPerCent);
  row->addStretch(1);
  row->addWidget(BitBtnRestore);
  // The column and lines spins only record the value, their rules waiting for focus-out; the
  // middle spin runs its row rule on every change.
  connect(SpinEdit1, &QSpinBox::valueChanged, this, [this](int value) { m_form.column.value = value; });
  connect(SpinEdit2, &QSpinBox::valueChanged, this, [this](int value) {
    m_form.middle.value = value;
    m_form.rowChanged();
    ruled();
  });
  connect(SpinEditLines, &QSpinBox::valueChanged, this, [this](int value) { m_form.lines.value = value; });
  connect(CheckBoxPerCent, &QCheckBox::clicked, this, [this](bool checked) {
    m_form.perCent = checked;
    m_form.perCentClicked();
    // The per-cent rule may close the form, and the dialog is then accepted without redrawing.
    if (m_form.closed()) {
      accept();
      return;
    }
    ruled();
  });
  connect(BitBtnRestore, &QPushButton::clicked, this, [this] {
    m_form.restoreDefaultWidth();
    ruled();
  });
  return panel;
}

DatePanelWidgets TFieldEditF::buildDatePanel(DatePanel which, const char* name) {
  DatePanelWidgets w;
  w.panel = new QGroupBox(this);
  w.panel->setObjectName(name);
  auto* row = new QHBoxLayout(w.panel);
  row->setContentsMargins(8, 2, 8, 4);
  w.fromLabel = new QLabel("from", w.panel);
  w.from = dateEdit(w.panel);
  w.toLabel = new QLabel("to", w.panel);
  w.to = dateEdit(w.panel);
  w.up = new QToolButton(w.panel);
  w.up->setArrowType(Qt::UpArrow);
  w.down = new QToolButton(w.panel);
  w.down->setArrowType(Qt::DownArrow);
  const char* all = which == DatePanel::Transaction ? "Use for all transaction date ranges"
                    : which == DatePanel::Billing   ? "Use for all billing date ranges"
                                                    : "Use for all work date ranges";
  w.all = new QCheckBox(all, w.panel);
  row->addWidget(w.fromLabel);
  row->addWidget(w.from);
  row->addWidget(w.toLabel);
  row->addWidget(w.to);
  if (which == DatePanel::Transaction) {
    w.fromDays = new QSpinBox(w.panel);
    w.toDays = new QSpinBox(w.panel);
    w.fromDays->setObjectName("SpinEditFrom");
    w.toDays->setObjectName("SpinEditTo");
    // A day count may run from 0 to 36159.
    for (QSpinBox* s : {w.fromDays, w.toDays}) s->setRange(0, 36159);
    row->addWidget(w.fromDays);
    row->addWidget(w.toDays);
  }
  row->addWidget(w.up);
  row->addWidget(w.down);
  row->addSpacing(8);
  row->addWidget(w.all);
  if (which == DatePanel::Transaction) {
    w.numberOfDays = new QCheckBox("Number of days", w.panel);
    w.numberOfDays->setObjectName("CheckBoxNumDays");
    row->addWidget(w.numberOfDays);
  }
  row->addStretch(1);
  connectDatePanel(w, which);
  return w;
}

void TFieldEditF::connectDatePanel(DatePanelWidgets& w, DatePanel which) {
  // The state is looked up on each call, so every handler reaches the form's current panel state
  // for this panel.
  auto state = [this, which]() -> DatePanelState& {
    return which == DatePanel::Transaction ? m_form.transaction
           : which == DatePanel::Billing   ? m_form.billing
                                           : m_form.work;
  };
  connect(w.from, &QDateEdit::dateChanged, this, [state](const QDate& d) { state().from = fromQDate(d); });
  connect(w.to, &QDateEdit::dateChanged, this, [state](const QDate& d) { state().to = fromQDate(d); });
  connect(w.up, &QToolButton::clicked, this, [this, which] {
    // Up steps the panel's date list back one and down steps it forward one; F4 in the filter
    // steps forward too.
    m_form.dateListStep(which, -1);
    ruled();
  });
  connect(w.down, &QToolButton::clicked, this, [this, which] {
    m_form.dateListStep(which, +1);
    ruled();
  });
  connect(w.all, &QCheckBox::toggled, this, [state](bool on) { state().allDates = on; });
  if (w.numberOfDays) {
    connect(w.numberOfDays, &QCheckBox::clicked, this, [this](bool on) {
      m_form.transaction.numberOfDays = on;
      m_form.numberOfDaysClicked();
      ruled();
    });
    connect(w.fromDays, &QSpinBox::valueChanged, this, [this](int days) { m_form.transaction.fromDays = days; });
    connect(w.toDays, &QSpinBox::valueChanged, this, [this](int days) { m_form.transaction.toDays = days; });
  }
  // Every child is filtered, number-of-days controls included, since they exist by now, so F4 and
  // the panel exit rule work from anywhere in the panel.
  for (QWidget* child : w.panel->findChildren<QWidget*>()) child->installEventFilter(this);
}

QWidget* TFieldEditF::buildSortPanel() {
  PanelSort = new QGroupBox("Sort Specifications", this);
  PanelSort->setObjectName("PanelSort");
  auto* layout = new QVBoxLayout(PanelSort);
  ComboBox1 = new SortOrderCombo(PanelSort, [this] {
    m_form.sortOrderDropDown();
    ruled();
  });
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setToolTip("Select ''none'' or a value from 1 to 5");
  ComboBox1->installEventFilter(this);
  auto* orderRow = new QHBoxLayout;
  orderRow->addWidget(new QLabel("Sort order", PanelSort));
  orderRow->addWidget(ComboBox1, 1);
  layout->addLayout(orderRow);
  RadioGroupSortType = new QGroupBox("Type of Sort", PanelSort);
  RadioGroupSortType->setObjectName("RadioGroupSortType");
  auto* types = new QVBoxLayout(RadioGroupSortType);
  // Ids 0..3 are what idClicked casts to SortTypeChoice.
  SortTypes = new QButtonGroup(this);
  const char* kTypes[] = {"Paginate", "Subtotal", "Subtotal only", "Don't subtotal"};
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(kTypes[i], RadioGroupSortType);
    SortTypes->addButton(radio, i);
    types->addWidget(radio);
  }
  layout->addWidget(RadioGroupSortType);
  AdvDateBitBtn = new QPushButton(PanelSort);
  AdvDateBitBtn->setObjectName("AdvDateBitBtn");
  AdvDateBitBtn->setAutoDefault(false);
  layout->addWidget(AdvDateBitBtn);
  layout->addStretch(1);
  // activated fires only on a choice by the person, not on refresh's setCurrentIndex, and the
  // order is read from the item data.
  connect(ComboBox1, &QComboBox::activated, this, [this](int index) {
    m_form.sortOrder = ComboBox1->itemData(index).toInt();
    m_form.sortOrderChanged();
    ruled();
  });
  connect(SortTypes, &QButtonGroup::idClicked, this, [this](int id) {
    m_form.sortType = static_cast<SortTypeChoice>(id);
    m_form.sortTypeChosen();
    ruled();
  });
  connect(AdvDateBitBtn, &QPushButton::clicked, this, [this] {
    m_form.advancedDateOptions();
    ruled();
  });
  return PanelSort;
}

QWidget* TFieldEditF::buildRangePanel() {
  PanelRange = new QGroupBox("Range Specifications", this);
  PanelRange->setObjectName("PanelRange");
  auto* layout = new QVBoxLayout(PanelRange);
  auto* top = new QHBoxLayout;
  RadioGroupIE = new QGroupBox(" Type of range ", PanelRange);
  RadioGroupIE->setObjectName("RadioGroupIE");
  auto* types = new QVBoxLayout(RadioGroupIE);
  RangeTypes = new QButtonGroup(this);
  const char* kTypes[] = {"None", "Include", "Exclude", "Search"};
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(kTypes[i], RadioGroupIE);
    RangeTypes->addButton(radio, i);
    types->addWidget(radio);
  }
  top->addWidget(RadioGroupIE);
  auto* values = new QVBoxLayout;
  RangeInputs = new QStackedWidget(PanelRange);
  // The labels in one column, so the from and to boxes line up.
  auto pair = [this](QWidget* from, QWidget* to) {
    auto* page = new QWidget(RangeInputs);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("from", page), 0, 0);
    grid->addWidget(from, 0, 1);
    grid->addWidget(new QLabel("to", page), 1, 0);
    grid->addWidget(to, 1, 1);
    grid->setColumnStretch(1, 1);
    RangeInputs->addWidget(page);
  };
  // Created without a parent; the page's grid takes them in.
  FromEdit = new QLineEdit;
  FromEdit->setObjectName("FromEdit");
  ToEdit = new QLineEdit;
  ToEdit->setObjectName("ToEdit");
  pair(FromEdit, ToEdit);
  FromDate = dateEdit(nullptr);
  FromDate->setObjectName("FromDate");
  ToDate = dateEdit(nullptr);
  ToDate->setObjectName("ToDate");
  // Filtered so a typed date that the box cannot hold keeps the focus.
  for (QDateEdit* d : {FromDate, ToDate}) d->installEventFilter(this);
  pair(FromDate, ToDate);
  FromTime = new QTimeEdit;
  FromTime->setObjectName("FromTime");
  ToTime = new QTimeEdit;
  ToTime->setObjectName("ToTime");
  for (QTimeEdit* t : {FromTime, ToTime}) t->setDisplayFormat("h:mm AP");
  pair(FromTime, ToTime);
  values->addWidget(RangeInputs);
  LabelInvoiced = new QLabel("Invoice status", PanelRange);
  CBInvoiced = new QComboBox(PanelRange);
  CBInvoiced->setObjectName("CBInvoiced");
  CBInvoiced->addItems({"All", "Invoiced", "Non-Invoiced"});
  CBInvoiced->setToolTip("All transactions, invoiced or non-invoiced?");
  auto* invoice = new QHBoxLayout;
  invoice->addWidget(LabelInvoiced);
  invoice->addWidget(CBInvoiced, 1);
  values->addLayout(invoice);
  top->addLayout(values, 1);
  layout->addLayout(top);
  auto* boxes = new QHBoxLayout;
  CheckBoxRangeOnly = new QCheckBox("Range field only", PanelRange);
  CheckBoxRangeOnly->setObjectName("CheckBoxRangeOnly");
  CheckBoxRangeOnly->setToolTip("Check here to prevent this field from appearing on the report");
  LabelRangeOnly = new QLabel("Range Only Field", PanelRange);
  LabelRangeOnly->setStyleSheet("color: navy; font-weight: bold;");
  CheckBoxMultRng = new QCheckBox("Multiple ranges", PanelRange);
  CheckBoxMultRng->setObjectName("CheckBoxMultRng");
  EditMultRngBitBtn = new QPushButton("&Edit", PanelRange);
  EditMultRngBitBtn->setObjectName("EditMultRngBitBtn");
  EditMultRngBitBtn->setAutoDefault(false);
  CheckBoxAddlCCAs = new QCheckBox("Use Add'l CCAs", PanelRange);
  CheckBoxAddlCCAs->setObjectName("CheckBoxAddlCCAs");
  boxes->addWidget(CheckBoxRangeOnly);
  boxes->addWidget(LabelRangeOnly);
  boxes->addWidget(CheckBoxMultRng);
  boxes->addWidget(EditMultRngBitBtn);
  boxes->addWidget(CheckBoxAddlCCAs);
  boxes->addStretch(1);
  layout->addLayout(boxes);

  connect(RangeTypes, &QButtonGroup::idClicked, this, [this](int id) {
    m_form.rangeChoice = static_cast<RangeChoice>(id);
    m_form.rangeChoiceClicked();
    ruled();
  });
  for (QLineEdit* edit : {FromEdit, ToEdit}) {
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
      // With upperCase the text is replaced by its capitals; setText would move the cursor to the
      // end, so its place is put back.
      QString shown = m_form.upperCase ? text.toUpper() : text;
      if (shown != text) {
        const int cursor = edit->cursorPosition();
        edit->setText(shown);
        edit->setCursorPosition(cursor);
      }
      (edit == FromEdit ? m_form.fromText : m_form.toText) = toCore(shown);
    });
  }
  connect(FromDate, &QDateEdit::dateChanged, this, [this](const QDate& d) { m_form.fromDate = fromQDate(d); });
  connect(ToDate, &QDateEdit::dateChanged, this, [this](const QDate& d) { m_form.toDate = fromQDate(d); });
  // The time boxes store into the same fromText and toText as the line edits, as text in "h:mm AP"
  // form.
  connect(FromTime, &QTimeEdit::timeChanged, this, [this](const QTime& t) { m_form.fromText = toCore(t.toString("h:mm AP")); });
  connect(ToTime, &QTimeEdit::timeChanged, this, [this](const QTime& t) { m_form.toText = toCore(t.toString("h:mm AP")); });
  connect(CheckBoxRangeOnly, &QCheckBox::clicked, this, [this](bool on) {
    m_form.rangeOnly = on;
    m_form.rangeOnlyClicked();
    ruled();
  });
  connect(CheckBoxMultRng, &QCheckBox::clicked, this, [this](bool on) {
    m_form.multRng = on;
    m_form.multipleRangesClicked();
    ruled();
  });
  connect(EditMultRngBitBtn, &QPushButton::clicked, this, [this] {
    m_form.editMultipleRanges();
    ruled();
  });
  connect(CBInvoiced, &QComboBox::activated, this,
          [this](int index) { m_form.invoice = static_cast<InvoiceChoice>(index); });
  connect(CheckBoxAddlCCAs, &QCheckBox::clicked, this, [this](bool on) {
    m_form.addlCcas = on;
    m_form.addlCcasClicked();
    ruled();
  });
  return PanelRange;
}

QWidget* TFieldEditF::buildSearchPanel() {
  PanelSearch = new QGroupBox("Search Specifications", this);
  PanelSearch->setObjectName("PanelSearch");
  auto* layout = new QVBoxLayout(PanelSearch);
  layout->addWidget(new QLabel("Search terms may include spaces and are case insensitive", PanelSearch));
  SearchTerm1 = new QLineEdit(PanelSearch);
  SearchTerm1->setObjectName("SearchTerm1");
  SearchTerm2 = new QLineEdit(PanelSearch);
  SearchTerm2->setObjectName("SearchTerm2");
  // Search terms are limited to the store's term width.
  for (QLineEdit* edit : {SearchTerm1, SearchTerm2}) edit->setMaxLength(static_cast<int>(store::kSearchTermWidth));
  RBAnd = new QRadioButton("and", PanelSearch);
  RBAnd->setObjectName("RBAnd");
  RBor = new QRadioButton("or", PanelSearch);
  RBor->setObjectName("RBor");
  auto* joins = new QHBoxLayout;
  joins->addStretch(1);
  joins->addWidget(RBAnd);
  joins->addWidget(RBor);
  joins->addStretch(1);
  layout->addWidget(SearchTerm1);
  layout->addLayout(joins);
  layout->addWidget(SearchTerm2);
  layout->addStretch(1);
  connect(SearchTerm1, &QLineEdit::textEdited, this, [this](const QString& text) { m_form.term1 = toCore(text); });
  connect(SearchTerm2, &QLineEdit::textEdited, this, [this](const QString& text) { m_form.term2 = toCore(text); });
  connect(RBAnd, &QRadioButton::clicked, this, [this] { m_form.andOrClicked(false); });
  connect(RBor, &QRadioButton::clicked, this, [this] { m_form.andOrClicked(true); });
  return PanelSearch;
}

QWidget* TFieldEditF::buildCaseNotePanel() {
  PanelNoteRange = new QGroupBox("Range Specifications", this);
  PanelNoteRange->setObjectName("PanelNoteRange");
  auto* layout = new QVBoxLayout(PanelNoteRange);
  auto* group = new QGroupBox(" Limit report to matters with case notes?  ", PanelNoteRange);
  auto* radios = new QHBoxLayout(group);
  CaseNoteYes = new QRadioButton("Yes", group);
  CaseNoteNo = new QRadioButton("No", group);
  radios->addWidget(CaseNoteYes);
  radios->addWidget(CaseNoteNo);
  layout->addWidget(group);
  layout->addStretch(1);
  connect(CaseNoteYes, &QRadioButton::clicked, this, [this] { m_form.caseNoteYes = true; });
  connect(CaseNoteNo, &QRadioButton::clicked, this, [this] { m_form.caseNoteYes = false; });
  return PanelNoteRange;
}

void TFieldEditF::SaveBitBtnClick() {
  // Every typed date is checked first; the first one that a box cannot hold stops the save and
  // takes the focus back.
  if (!typedDatesHeld()) return;
  // The window stays open when saving fails or the form is not closed, and is redrawn to show what
  // the save changed.
  if (m_form.save() && m_form.closed()) {
    accept();
    return;
  }
  ruled();
}

// ---- Keys and leaving controls ---------------------------------------------------------------------------------

// A typed date that a box cannot hold is said and the box keeps the focus,
// so the person corrects it instead of the box keeping another date.
bool TFieldEditF::typedDateHeld(QObject* box) {
  auto* edit = dynamic_cast<TypedDateEdit*>(box);
  // Other widgets, and date boxes that are hidden or disabled, never hold the focus.
  if (!edit || !edit->isVisibleTo(this) || !edit->isEnabled()) return true;
  const std::string refusal = edit->refusal();
  if (refusal.empty()) return true;
  platform::ui::showError(refusal);
  // The focus is set on the next turn of the event loop, after the move that raised this FocusOut
  // has finished and could no longer undo it.
  QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
  return false;
}

bool TFieldEditF::typedDatesHeld() {
  // Stops at the first refusal, so only one error is shown.
  for (QDateEdit* box : findChildren<QDateEdit*>())
    if (!typedDateHeld(box)) return false;
  return true;
}

DatePanelWidgets* TFieldEditF::panelOf(QObject* widget, DatePanel* which) {
  const std::pair<DatePanelWidgets*, DatePanel> panels[] = {
      {&PanelTDates, DatePanel::Transaction}, {&PanelBDates, DatePanel::Billing}, {&PanelWDates, DatePanel::Work}};
  for (const auto& [p, w] : panels) {
    // Walks up from the widget through its parents, so anything inside a panel counts as that
    // panel; which is written only on a match.
    for (QObject* o = widget; o; o = o->parent()) {
      if (o != p->panel) continue;
      *which = w;
      return p;
    }
  }
  return nullptr;
}

bool TFieldEditF::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    DatePanel which{};
    // F4 anywhere in a date panel steps its list forward, as the down arrow does, and the key goes
    // no further.
    if (key->key() == Qt::Key_F4 && panelOf(watched, &which)) {
      m_form.dateListStep(which, +1);
      ruled();
      return true;
    }
    // A printable key in the sort combo goes to the form's rule and never to the combo; toLatin1
    // gives 0 for a character outside Latin-1.
    if (watched == ComboBox1 && !text.isEmpty() && text[0].isPrint()) {
      const KeyResult result = m_form.sortOrderKey(text[0].toLatin1());
      if (result == KeyResult::Beep) QApplication::beep();
      ruled();
      return true;
    }
    if ((watched == FromEdit || watched == ToEdit) && !text.isEmpty()) {
      const KeyResult result = m_form.rangeKey(watched == FromEdit, text[0].toLatin1());
      // An accepted key reaches the line edit as usual; otherwise it is swallowed and the form
      // redrawn.
      if (result == KeyResult::Accepted) return false;
      if (result == KeyResult::Beep) QApplication::beep();
      ruled();
      return true;
    }
  } else if (event->type() == QEvent::FocusOut) {
    // During FocusOut this is the widget taking the focus, or null.
    QWidget* next = QApplication::focusWidget();
    const bool toExit = next == ExitFindBitBtn;
    // Focus changes while the window is hidden run no rules.
    if (!isVisible()) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Focus lost to a popup, such as the calendar, or to another window does not count as leaving
    // the control.
    const bool leftWindow = reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
    // A refused date skips the exit rules, except when heading for Exit or leaving the window.
    if (!toExit && !leftWindow && !typedDateHeld(watched)) return QDialog::eventFilter(watched, event);
    if (watched == SpinEdit1) {
      m_form.columnExit();
      ruled();
    } else if (watched == SpinEdit2) {
      // toExit tells the rule that the focus is heading for the Exit button.
      if (!m_form.middleSpinExit(toExit)) ruled();
    } else if (watched == SpinEditLines && m_form.columnWidthMode) {
      if (!m_form.columnWidthExit(toExit)) ruled();
    } else {
      DatePanel which{}, nextPanel{};
      // The panel rule runs only when the focus leaves the panel altogether: to nothing, to a
      // control outside every date panel, or to another panel. Moving from the from box to the to
      // box runs nothing.
      if (panelOf(watched, &which) && (!next || panelOf(next, &nextPanel) == nullptr || nextPanel != which)) {
        m_form.datePanelExit(which);
        // refresh, not ruled, so no focus request is taken here.
        refresh();
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vexo::designer::windows
