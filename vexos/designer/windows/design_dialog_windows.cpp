/*
 * Qt dialogs for the designer's small forms: multiple ranges, advanced date options, address sort
 * order, annotation, calculated-field name and header comment. Each dialog is given a form object
 * by reference, fills its widgets from it, and on confirmation writes the values back and calls
 * the form's hook. Text moves between the core's Windows-1252 strings and QString through fromCore
 * and toCore. Forms are kept or captured by reference, so each must outlive its dialog.
 */
#include "vexos/designer/windows/design_dialog_windows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/text/cp1252.h"
#include "platform/ui/qt_ui.h"

namespace vexo::designer::windows {
namespace {

QString fromCore(const std::string& text) { return platform::ui::fromWindows1252(text); }
std::string toCore(const QString& text) { return platform::text::utf8ToCp1252(text.toStdString()); }

// Only the default button is auto-default. Enter presses it rather than whichever other button has
// focus.
QPushButton* button(const QString& text, QWidget* parent, bool isDefault = false) {
  auto* b = new QPushButton(text, parent);
  b->setAutoDefault(isDefault);
  b->setDefault(isDefault);
  return b;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  // Stretches on both sides centre the buttons.
  row->addStretch(1);
  for (QPushButton* b : buttons) row->addWidget(b);
  row->addStretch(1);
  return row;
}

}  // namespace

void TabLeavesText(QPlainTextEdit* memo) {
  // Tab alone the memo takes as a focus key once told so; Ctrl+Tab it would
  // type into the text, so that one goes on here.
  class CtrlTabLeaves : public QObject {
   public:
    // Parented to the memo, so the filter is deleted along with it.
    explicit CtrlTabLeaves(QPlainTextEdit* memo) : QObject(memo), m_memo(memo) { memo->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (watched != m_memo || event->type() != QEvent::KeyPress) return false;
      const auto* key = static_cast<QKeyEvent*>(event);
      if (!(key->modifiers() & Qt::ControlModifier)) return false;
      if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
      // Ctrl+Tab moves forward. Shift with Ctrl+Tab, or Backtab, moves back.
      const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
      QWidget* next = forward ? m_memo->nextInFocusChain() : m_memo->previousInFocusChain();
      // The focus chain holds every widget; the next one that takes Tab.
      while (next && next != m_memo && !((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisible()))
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
      if (next && next != m_memo) next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      // Returns true even when no other widget takes Tab, so Ctrl+Tab never reaches the memo's
      // text.
      return true;
    }

   private:
    QPlainTextEdit* m_memo;
  };
  memo->setTabChangesFocus(true);
  new CtrlTabLeaves(memo);
}

// ---- Multiple ranges ----------------------------------------------------------------------------

TMultRngF::TMultRngF(MultipleRangeForm& form, QWidget* parent) : QDialog(parent), m_form(form) {
  setWindowTitle("Quillcastor VEXO Multiple Range");
  // The form hears it is shown before any widget is built from its values.
  m_form.shown();
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(fromCore(form.heading), this);
  heading->setObjectName("Label2");
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);
  auto* columns = new QLabel("From                                  To", this);
  columns->setObjectName("Label1");
  layout->addWidget(columns);
  auto* grid = new QGridLayout;
  QWidget* previous = nullptr;
  // One grid row per pair, From in column 0 and To in column 1, named Edit1A, Edit1B and so on.
  // Tab runs From, To, then the next pair's From. Only the To edits get the focus filter.
  for (int pair = 1; pair <= MultipleRangeForm::kPairs; ++pair) {
    const store::RangePair& values = form.pairs[static_cast<std::size_t>(pair - 1)];
    for (bool from : {true, false}) {
      auto* edit = new QLineEdit(fromCore(from ? values.From : values.To), this);
      edit->setObjectName(QString("Edit%1%2").arg(pair).arg(from ? "A" : "B"));
      edit->setMaxLength(form.maxLength);
      // textEdited fires only for user edits, so the setText below does not re-enter this lambda.
      // The form may rewrite the text, and the cursor goes back to where the user left it.
      connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
        const int cursor = edit->cursorPosition();
        edit->setText(fromCore(m_form.edited(toCore(text))));
        edit->setCursorPosition(cursor);
      });
      grid->addWidget(edit, pair - 1, from ? 0 : 1);
      (from ? m_from : m_to)[static_cast<std::size_t>(pair - 1)] = edit;
      if (previous) setTabOrder(previous, edit);
      previous = edit;
      if (!from) edit->installEventFilter(this);
    }
  }
  layout->addLayout(grid);
  BitBtn1 = button("&OK", this, true);
  BitBtn2 = button("&Cancel", this);
  layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
}

bool TMultRngF::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    for (int pair = 1; pair <= MultipleRangeForm::kPairs; ++pair) {
      if (watched != toEdit(pair)) continue;
      // All edits are read into the form first so enterTo sees the current From values. The To
      // text the form then holds is shown and selected.
      readEdits();
      m_form.enterTo(pair);
      toEdit(pair)->setText(fromCore(m_form.pairs[static_cast<std::size_t>(pair - 1)].To));
      toEdit(pair)->selectAll();
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TMultRngF::readEdits() {
  for (int pair = 1; pair <= MultipleRangeForm::kPairs; ++pair) {
    store::RangePair& values = m_form.pairs[static_cast<std::size_t>(pair - 1)];
    values.From = toCore(fromEdit(pair)->text());
    values.To = toCore(toEdit(pair)->text());
  }
}

void TMultRngF::BitBtn1Click() {
  readEdits();
  // confirm may change the pairs, so every edit is refilled from the form whether it accepts or
  // refuses.
  const auto refusal = m_form.confirm();
  for (int pair = 1; pair <= MultipleRangeForm::kPairs; ++pair) {
    fromEdit(pair)->setText(fromCore(m_form.pairs[static_cast<std::size_t>(pair - 1)].From));
    toEdit(pair)->setText(fromCore(m_form.pairs[static_cast<std::size_t>(pair - 1)].To));
  }
  if (!refusal) {
    accept();
    return;
  }
  QLineEdit* edit = refusal->fromEdit ? fromEdit(refusal->pair) : toEdit(refusal->pair);
  // The filter is removed while focus moves, so enterTo does not overwrite the refused text. It is
  // put back only on To edits, since From edits never had it.
  edit->removeEventFilter(this);
  edit->setFocus();
  edit->selectAll();
  if (!refusal->fromEdit) edit->installEventFilter(this);
}

// ---- Advanced date options --------------------------------------------------------------------------

TDateOptsF::TDateOptsF(DateOptionsForm& form, QWidget* parent) : QDialog(parent), m_form(form) {
  setWindowTitle("Advanced Date Options");
  m_form.shown();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Print subtotal by calendar:", this));
  auto* group = new QGroupBox(this);
  auto* radios = new QHBoxLayout(group);
  RadioGroup1 = new QButtonGroup(this);
  const char* const kPeriods[] = {"month", "quarter", "year"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(kPeriods[i], group);
    RadioGroup1->addButton(radio, i);
    radios->addWidget(radio);
  }
  // The radio ids are 0 to 2 in kPeriods order, and form.period's numeric value picks one of them.
  RadioGroup1->button(static_cast<int>(form.period))->setChecked(true);
  layout->addWidget(group);
  CheckBox1 = new QCheckBox("Hide detail", this);
  CheckBox1->setChecked(form.hideDetail);
  layout->addWidget(CheckBox1);
  SaveBitBtn = button("&Save", this, true);
  ExitFindBitBtn = button("&Ignore advanced date options", this);
  layout->addLayout(buttonRow({SaveBitBtn, ExitFindBitBtn}));
  connect(SaveBitBtn, &QPushButton::clicked, this, [this] {
    // checkedId is -1 when no radio is checked, which is clamped to 0, the first period.
    m_form.period = static_cast<DatePeriod>(std::max(RadioGroup1->checkedId(), 0));
    m_form.hideDetail = CheckBox1->isChecked();
    m_form.save();
    accept();
  });
  connect(ExitFindBitBtn, &QPushButton::clicked, this, [this] { reject(); });
}

// ---- Sort addresses ----------------------------------------------------------------------------------

TAddrSortF::TAddrSortF(int& choice, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Sort Addresses");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("Indicate the order in which to sort addresses:", this);
  auto* radios = new QVBoxLayout(group);
  RadioGroup1 = new QButtonGroup(this);
  const auto& choices = AddressSortChoices();
  for (std::size_t i = 0; i < choices.size(); ++i) {
    auto* radio = new QRadioButton(QString::fromStdString(choices[i]), group);
    RadioGroup1->addButton(radio, static_cast<int>(i));
    radios->addWidget(radio);
  }
  // The first choice is preselected, so AddressSortChoices must not be empty. choice is written
  // only when Done is clicked.
  RadioGroup1->button(0)->setChecked(true);
  layout->addWidget(group);
  SaveBitBtn = button("D&one", this, true);
  layout->addLayout(buttonRow({SaveBitBtn}));
  connect(SaveBitBtn, &QPushButton::clicked, this, [this, &choice] {
    choice = RadioGroup1->checkedId();
    accept();
  });
}

// ---- Annotation -----------------------------------------------------------------------------------------

TAnnoF::TAnnoF(AnnotationForm& form, QWidget* parent) : QDialog(parent) {
  setWindowTitle(fromCore(form.caption));
  form.shown();
  auto* layout = new QVBoxLayout(this);
  Memo1 = new QPlainTextEdit(fromCore(form.text), this);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setMinimumSize(420, 140);
  layout->addWidget(Memo1);
  // At most 500 characters, as the annotation records hold.
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = Memo1->toPlainText();
    // Over-long text, such as a large paste, is cut to kMaxLength with the cursor put at its end.
    // The setPlainText fires textChanged again, but then the length check returns.
    if (text.size() <= static_cast<int>(AnnotationForm::kMaxLength)) return;
    QTextCursor cursor = Memo1->textCursor();
    Memo1->setPlainText(text.left(static_cast<int>(AnnotationForm::kMaxLength)));
    cursor.setPosition(static_cast<int>(AnnotationForm::kMaxLength));
    Memo1->setTextCursor(cursor);
  });
  TabLeavesText(Memo1);
  OKBitBtn = button("&OK", this, true);
  CancelBitBtn = button("&Cancel", this);
  layout->addLayout(buttonRow({OKBitBtn, CancelBitBtn}));
  connect(OKBitBtn, &QPushButton::clicked, this, [this, &form] {
    // The form is captured by reference and written only on OK; Cancel leaves its text unchanged.
    form.text = toCore(Memo1->toPlainText());
    form.ok();
    accept();
  });
  connect(CancelBitBtn, &QPushButton::clicked, this, [this] { reject(); });
}

// ---- Calculated field name ------------------------------------------------------------------------------

TGetCalcF::TGetCalcF(CalcNameForm& form, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Name calculated field");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Column heading for calculated field", this));
  Edit1 = new QLineEdit(fromCore(form.name), this);
  Edit1->setMaxLength(static_cast<int>(CalcNameForm::kMaxLength));
  Edit1->setMinimumWidth(260);
  layout->addWidget(Edit1);
  BitBtn1 = button("&OK", this, true);
  BitBtn2 = button("&Cancel", this);
  layout->addLayout(buttonRow({BitBtn1, BitBtn2}));
  connect(BitBtn1, &QPushButton::clicked, this, [this, &form] {
    form.name = toCore(Edit1->text());
    form.ok();
    accept();
  });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
}

// ---- Header comment ------------------------------------------------------------------------------------------

THdrCommF::THdrCommF(HeaderCommentForm& form, QWidget* parent) : QDialog(parent), m_form(form) {
  setWindowTitle("Enter report header comment:");
  auto* layout = new QVBoxLayout(this);
  Edit1 = new QLineEdit(fromCore(form.comment), this);
  Edit1->setMaxLength(static_cast<int>(HeaderCommentForm::kMaxLength));
  Edit1->setMinimumWidth(300);
  layout->addWidget(Edit1);
  BitBtn1 = button("&OK", this, true);
  layout->addLayout(buttonRow({BitBtn1}));
  CheckBox1 = new QCheckBox("Don't bother me about this - I don't use header comments", this);
  CheckBox1->setToolTip("This option can also be turned on and off through the VEXO Main Menu");
  CheckBox1->setChecked(form.dontAsk);
  layout->addWidget(CheckBox1);
  // The comment and check box are not read here, because done() reads them on every close.
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    m_form.ok();
    accept();
  });
  Edit1->setFocus();
}

void THdrCommF::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The form is told on every show. The 25 extra pixels are added only on the first show, so
  // showing the dialog again does not keep growing it.
  m_form.shown();
  if (!m_grown) {
    m_grown = true;
    resize(width(), height() + 25);
  }
  Edit1->setFocus();
}

// However the window closes, the caller reads the comment and the box.
void THdrCommF::done(int result) {
  // Escape and the title-bar close also end in done(). The values are written before closing() so
  // the form sees them.
  m_form.comment = toCore(Edit1->text());
  m_form.dontAsk = CheckBox1->isChecked();
  m_form.closing();
  QDialog::done(result);
}

}  // namespace vexo::designer::windows
