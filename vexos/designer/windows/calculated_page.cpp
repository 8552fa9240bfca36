// The Calculated Fields tab: the list of calculated fields, the component
// grid and the controls of the open field, with OK and Cancel. Every
// control copies its value into the open entry (CalcFieldEditor); OK is
// enabled while the entry differs from its snapshot.
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/text/cp1252.h"
#include "platform/ui/qt_ui.h"
#include "vexos/designer/calc_field_editor.h"
#include "vexos/designer/design_dialogs.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "vexos/designer/windows/designer_window.h"
#include "vexos/store/record_text.h"

namespace vexo::designer::windows {
namespace {

// Core texts are Windows-1252 bytes. toCore takes the user's text through UTF-8 back into that
// encoding.
QString fromCore(const std::string& text) { return platform::ui::fromWindows1252(text); }
std::string toCore(const QString& text) { return platform::text::utf8ToCp1252(text.toStdString()); }

// Builds a box with one radio button per item, each button's id being its item's index, and checks
// the first one, so `items` must not be empty. The QButtonGroup is made a child of the box, which
// is how buttonsOf finds it again.
QGroupBox* radioGroup(const QString& name, const QString& title, const QStringList& items, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  group->setObjectName(name);
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(6, 2, 6, 2);
  layout->setSpacing(0);
  auto* buttons = new QButtonGroup(group);
  buttons->setObjectName(name + "Buttons");
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], group);
    buttons->addButton(button, i);
    layout->addWidget(button);
  }
  buttons->button(0)->setChecked(true);
  return group;
}

// Returns the one QButtonGroup that radioGroup created, whose ids are the item indexes that the
// format and range setters receive.
QButtonGroup* buttonsOf(QGroupBox* group) { return group->findChild<QButtonGroup*>(); }

}  // namespace

// Builds the tab in three columns: the field list with its buttons, the component grid, and a grid
// of the open field's properties. Controls are only created and wired here. The final
// refreshComponents call fills them from the document, so the values set below are replaced at
// once.
QWidget* TEditVEXOF::buildCalculatedPage() {
  auto* sheet = new QWidget;
  auto* layout = new QHBoxLayout(sheet);
  layout->setContentsMargins(m_geometry.calcPanelLeft, 4, 4, 4);

  auto* left = new QVBoxLayout;
  CBCalcFields = new QComboBox(sheet);
  CBCalcFields->setObjectName("CBCalcFields");
  CBCalcFields->setMinimumWidth(220);
  CBCalcFields->setToolTip("Shows list of calculated fields that have been created previously.");
  BitBtnAddCalc = new QPushButton("Create a new field", sheet);
  BitBtnEditCalcName = new QPushButton("Edit name", sheet);
  BitBtnDelCalc = new QPushButton("Delete", sheet);
  BitBtnAddCalc->setObjectName("BitBtnAddCalc");
  BitBtnEditCalcName->setObjectName("BitBtnEditCalcName");
  BitBtnDelCalc->setObjectName("BitBtnDelCalc");
  left->addWidget(CBCalcFields);
  for (QPushButton* button : {BitBtnAddCalc, BitBtnEditCalcName, BitBtnDelCalc}) {
    // Without autoDefault, pressing Enter in another control of a dialog does not press these
    // buttons.
    button->setAutoDefault(false);
    left->addWidget(button);
  }
  left->addStretch(1);
  layout->addLayout(left);

  // The grid is read-only and has no selection. Clicks reach StringGridSelectedClick as a row and
  // column, and the row is the component's index in doc.componentRows.
  StringGridSelected = new QTableWidget(0, 4, sheet);
  StringGridSelected->setObjectName("StringGridSelected");
  StringGridSelected->setHorizontalHeaderLabels({"", "Col", "Column title", "Hide"});
  StringGridSelected->verticalHeader()->hide();
  StringGridSelected->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGridSelected->setSelectionMode(QAbstractItemView::NoSelection);
  StringGridSelected->verticalHeader()->setDefaultSectionSize(m_geometry.itemHeight + 4);
  StringGridSelected->setColumnWidth(0, 24);
  StringGridSelected->setColumnWidth(1, 34);
  StringGridSelected->setColumnWidth(2, 220);
  StringGridSelected->setColumnWidth(3, 40);
  layout->addWidget(StringGridSelected, 1);

  auto* right = new QGridLayout;
  right->setVerticalSpacing(2);
  SpinEditCalcCol = new QSpinBox(sheet);
  SpinEditCalcCol->setObjectName("SpinEditCalcCol");
  // Column 1-30, width 6-25 and decimals 0-4. refreshCalcEditor clamps the document's calcColumn
  // to the same 1-30.
  SpinEditCalcCol->setRange(1, 30);
  SpinEditCalcWidth = new QSpinBox(sheet);
  SpinEditCalcWidth->setObjectName("SpinEditCalcWidth");
  SpinEditCalcWidth->setRange(6, 25);
  SpinEditCalcWidth->setValue(15);
  SpinEditCalcDecPlaces = new QSpinBox(sheet);
  SpinEditCalcDecPlaces->setObjectName("SpinEditCalcDecPlaces");
  SpinEditCalcDecPlaces->setRange(0, 4);
  SpinEditCalcDecPlaces->setValue(2);
  CBAction = new QComboBox(sheet);
  CBAction->setObjectName("CBAction");
  CBAction->setMinimumWidth(230);
  wwDBComboBox1 = new QComboBox(sheet);
  wwDBComboBox1->setObjectName("wwDBComboBox1");
  // The item index is handed to setSort unchanged: 0 is none and 1-5 are the sort numbers shown.
  wwDBComboBox1->addItems({"none", "1", "2", "3", "4", "5"});
  right->addWidget(new QLabel("Column", sheet), 0, 0);
  right->addWidget(SpinEditCalcCol, 0, 1);
  right->addWidget(new QLabel("Width", sheet), 1, 0);
  right->addWidget(SpinEditCalcWidth, 1, 1);
  right->addWidget(new QLabel("Decimal places", sheet), 2, 0);
  right->addWidget(SpinEditCalcDecPlaces, 2, 1);
  right->addWidget(new QLabel("Action", sheet), 0, 2);
  right->addWidget(CBAction, 0, 3, 1, 2);
  right->addWidget(new QLabel("Sort", sheet), 1, 2);
  right->addWidget(wwDBComboBox1, 1, 3);
  RadioGroupFormat = radioGroup("RadioGroupFormat", " Show result as ", {"decimal", "%", "% increase/decrease"}, sheet);
  RadioGroupCalcIE = radioGroup("RadioGroupCalcIE", " Range ", {"none", "incl.", "exc."}, sheet);
  right->addWidget(RadioGroupFormat, 2, 3, 3, 1);
  right->addWidget(RadioGroupCalcIE, 2, 4, 3, 1);
  EditFrom = new QLineEdit(sheet);
  EditTo = new QLineEdit(sheet);
  EditFrom->setObjectName("EditFrom");
  EditTo->setObjectName("EditTo");
  for (QLineEdit* edit : {EditFrom, EditTo}) edit->setMaxLength(9);
  auto* fromTo = new QHBoxLayout;
  fromTo->addWidget(new QLabel("from", sheet));
  fromTo->addWidget(EditFrom);
  fromTo->addWidget(new QLabel("to", sheet));
  fromTo->addWidget(EditTo);
  right->addLayout(fromTo, 5, 3, 1, 2);
  BitBtnCalcSave = new QPushButton("&OK", sheet);
  BitBtnCalcCancel = new QPushButton("&Cancel", sheet);
  BitBtnCalcSave->setObjectName("BitBtnCalcSave");
  BitBtnCalcCancel->setObjectName("BitBtnCalcCancel");
  auto* okCancel = new QHBoxLayout;
  for (QPushButton* button : {BitBtnCalcSave, BitBtnCalcCancel}) {
    button->setAutoDefault(false);
    okCancel->addWidget(button);
  }
  right->addLayout(okCancel, 3, 0, 3, 2);
  layout->addLayout(right);

  // Every control copies its value into the open entry.
  auto edit = [this](auto change) {
    // refreshCalcEditor sets every control while m_loadingCalc is true. QSpinBox::valueChanged
    // also fires on those setValue calls, and without this return the refresh's values would be
    // written back into the entry.
    if (m_loadingCalc) return;
    CalcFieldEditor editor(m_model.view().document(), m_model.context(), m_prompter);
    if (!editor.isOpen()) return;
    change(editor);
    refreshCalcEditor();
  };
  connect(BitBtnAddCalc, &QPushButton::clicked, this, [this] { BitBtnAddCalcClick(false); });
  connect(BitBtnEditCalcName, &QPushButton::clicked, this, [this] { BitBtnAddCalcClick(true); });
  connect(BitBtnDelCalc, &QPushButton::clicked, this, [this] { BitBtnDelCalcClick(); });
  connect(CBCalcFields, &QComboBox::activated, this, [this](int item) { CBCalcFieldsCloseUp(item); });
  connect(StringGridSelected, &QTableWidget::cellClicked, this,
          [this](int row, int column) { StringGridSelectedClick(row, column); });
  connect(CBAction, &QComboBox::activated, this, [this](int action) { CBActionCloseUp(action); });
  connect(SpinEditCalcCol, &QSpinBox::valueChanged, this, [edit](int v) { edit([v](CalcFieldEditor& e) { e.setColumn(v); }); });
  connect(SpinEditCalcWidth, &QSpinBox::valueChanged, this, [edit](int v) { edit([v](CalcFieldEditor& e) { e.setWidth(v); }); });
  connect(SpinEditCalcDecPlaces, &QSpinBox::valueChanged, this,
          [edit](int v) { edit([v](CalcFieldEditor& e) { e.setDecimals(v); }); });
  // QComboBox::activated and QButtonGroup::idClicked fire only on user action, not on the
  // refresh's setCurrentIndex or setChecked.
  connect(wwDBComboBox1, &QComboBox::activated, this, [edit](int v) { edit([v](CalcFieldEditor& e) { e.setSort(v); }); });
  connect(buttonsOf(RadioGroupFormat), &QButtonGroup::idClicked, this,
          [edit](int v) { edit([v](CalcFieldEditor& e) { e.setFormat(v); }); });
  // Any of the three range controls sends the whole range, the checked kind and both texts,
  // through setRange. textEdited is not emitted by setText, so the refresh does not trigger this
  // again.
  auto range = [this, edit] {
    const std::string designation = CalcFieldEditor::RangeKindOfChoice(buttonsOf(RadioGroupCalcIE)->checkedId());
    const std::string from = toCore(EditFrom->text()), to = toCore(EditTo->text());
    edit([&](CalcFieldEditor& e) { e.setRange(designation, from, to); });
  };
  connect(buttonsOf(RadioGroupCalcIE), &QButtonGroup::idClicked, this, range);
  connect(EditFrom, &QLineEdit::textEdited, this, range);
  connect(EditTo, &QLineEdit::textEdited, this, range);
  connect(BitBtnCalcSave, &QPushButton::clicked, this, [this] { BitBtnCalcSaveClick(); });
  connect(BitBtnCalcCancel, &QPushButton::clicked, this, [this] { BitBtnCalcCancelClick(); });
  refreshComponents();
  return sheet;
}

// The list, the grid and every control from the open entry (ResetCalcEditor
// when none is open).
void TEditVEXOF::refreshComponents() { refreshCalcEditor(); }

// Redraws the whole tab from the document, taking the open entry from a CalcFieldEditor on the
// view's document. It runs inside m_loadingCalc so the signals it causes change nothing.
void TEditVEXOF::refreshCalcEditor() {
  if (!CBCalcFields) return;
  m_loadingCalc = true;
  const DesignDocument& doc = m_model.document();
  CalcFieldEditor editor(m_model.view().document(), m_model.context(), m_prompter);
  const bool open = editor.isOpen();
  const bool editable = !m_model.flags().DesignViewOnly;
  CBCalcFields->clear();
  // Item 0 is a placeholder, so field names start at index 1. The open entry's ComboIndex selects
  // its item, and a negative one falls back to the placeholder.
  CBCalcFields->addItem("< existing calculated fields >");
  for (const std::string& name : doc.calcFieldNames) CBCalcFields->addItem(fromCore(store::TrimRight(name)));
  CBCalcFields->setCurrentIndex(open ? std::max(0, editor.entry().ComboIndex) : 0);
  // Create shows only while no field is open; Edit name and Delete show only while one is.
  BitBtnAddCalc->setVisible(!open);
  BitBtnAddCalc->setEnabled(editable);
  BitBtnEditCalcName->setVisible(open);
  BitBtnDelCalc->setVisible(open);

  StringGridSelected->clearContents();
  StringGridSelected->setRowCount(static_cast<int>(doc.componentRows.size()));
  int row = 0;
  for (const ComponentRow& component : doc.componentRows) {
    const bool selected = editor.componentSelected(row);
    // Ballot-box characters serve as check boxes. The Hide column stays blank for a component that
    // is not selected.
    StringGridSelected->setItem(row, 0, new QTableWidgetItem(selected ? QString::fromUtf8("\u2611") : QString::fromUtf8("\u2610")));
    StringGridSelected->setItem(row, 1, new QTableWidgetItem(QString::number(component.column)));
    const QString text = fromCore(component.caption) + (component.text.empty() ? "" : "  " + fromCore(component.text));
    StringGridSelected->setItem(row, 2, new QTableWidgetItem(text));
    const QString hide = !selected ? "" : editor.componentHidden(row) ? QString::fromUtf8("\u2611") : QString::fromUtf8("\u2610");
    StringGridSelected->setItem(row, 3, new QTableWidgetItem(hide));
    ++row;
  }

  CBAction->clear();
  for (const std::string& item : editor.isOpen() ? editor.actionTexts() : std::vector<std::string>{"< Select Action >"})
    CBAction->addItem(fromCore(item));
  CBAction->setEnabled(open);
  // Without an open entry, a default-constructed TCalcFld supplies the width, decimals, sort,
  // format and range that are shown.
  const store::TCalcFld shown = open ? editor.entry() : store::TCalcFld{};
  CBAction->setCurrentIndex(open ? shown.Action : 0);
  // The column shows at least 1. With no field open it shows the document's calcColumn kept within
  // the spin box's range of 1-30.
  SpinEditCalcCol->setValue(open ? std::max(shown.Column, 1) : std::clamp(doc.calcColumn, 1, 30));
  SpinEditCalcWidth->setValue(shown.Width);
  SpinEditCalcDecPlaces->setValue(shown.Decimals);
  // Clamping keeps the index within the six sort items, and below the three format buttons,
  // because button() returns null for an id it does not have.
  wwDBComboBox1->setCurrentIndex(std::clamp(shown.SortOrder, 0, 5));
  RadioGroupFormat->setEnabled(editor.resultFormatEditable());
  buttonsOf(RadioGroupFormat)->button(std::clamp(shown.ResultFormat, 0, 2))->setChecked(true);
  buttonsOf(RadioGroupCalcIE)->button(CalcFieldEditor::RangeChoiceOf(shown.RangeKind))->setChecked(true);
  RadioGroupCalcIE->setEnabled(open);
  EditFrom->setEnabled(editor.rangeTextsEditable());
  EditTo->setEnabled(editor.rangeTextsEditable());
  // The text is set only when it differs, because setText moves the cursor to the end and would
  // otherwise do so on every keystroke.
  if (EditFrom->text() != fromCore(shown.RangeFrom)) EditFrom->setText(fromCore(shown.RangeFrom));
  if (EditTo->text() != fromCore(shown.RangeTo)) EditTo->setText(fromCore(shown.RangeTo));
  // The three spin boxes and the sort list are enabled only while an entry is open. The grid is in
  // the list only so that it stays enabled.
  for (QWidget* w : std::initializer_list<QWidget*>{SpinEditCalcCol, SpinEditCalcWidth, SpinEditCalcDecPlaces,
                                                    wwDBComboBox1, StringGridSelected})
    w->setEnabled(open || w == StringGridSelected);
  BitBtnCalcSave->setEnabled(doc.calcEdit.okEnabled);
  BitBtnCalcCancel->setEnabled(open);
  m_loadingCalc = false;
  updateEditingState();
}

// ---- Creating, naming and opening -------------------------------------------------------------------------------

void TEditVEXOF::BitBtnAddCalcClick(bool rename) {
  // Nothing is created or renamed in a view-only design.
  if (m_model.flags().DesignViewOnly) return;
  CalcFieldEditor editor(m_model.view().document(), m_model.context(), m_prompter);
  // Creating needs no open field and needs canCreate; renaming needs an open field.
  if (!rename && (editor.isOpen() || !editor.canCreate())) return;
  if (rename && !editor.isOpen()) return;
  CalcNameForm form;
  if (rename) form.name = store::Trim(editor.entry().Name);
  {
    TGetCalcF dialog(form, this);
    dialog.exec();
  }
  // A cancelled dialog or a blank name leaves everything as it was.
  if (!form.confirmed || store::IsBlank(form.name)) return;
  if (rename) {
    editor.rename(form.name);
  } else {
    editor.create(form.name);
  }
  refreshCalcEditor();
  // A new field goes straight on to choosing its action.
  if (!rename) CBAction->setFocus();
}

void TEditVEXOF::CBCalcFieldsCloseUp(int item) {
  if (m_model.flags().DesignViewOnly) return;
  CalcFieldEditor editor(m_model.view().document(), m_model.context(), m_prompter);
  // Another item while a field is open with changes: the open one stays.
  if (m_model.document().calcEdit.okEnabled) {
    // The refresh puts the list back on the open entry's item, so the choice is undone.
    refreshCalcEditor();
    return;
  }
  // Choosing the placeholder closes an open entry; any other item opens that field.
  if (item <= 0) {
    if (editor.isOpen()) editor.cancel();
  } else {
    editor.open(item);
  }
  refreshCalcEditor();
  if (editor.isOpen()) StringGridSelected->setFocus();
}

// ---- Components and action --------------------------------------------------------------------------------------

void TEditVEXOF::StringGridSelectedClick(int row, int column) {
  CalcFieldEditor editor(m_model.view().document(), m_model.context(), m_prompter);
  if (!editor.isOpen()) return;
  // The editor decides what a click in a given cell does, and the grid is then redrawn from the
  // result.
  editor.componentCellClicked(row, column);
  refreshCalcEditor();
}

void TEditVEXOF::CBActionCloseUp(int action) {
  CalcFieldEditor editor(m_model.view().document(), m_model.context(), m_prompter);
  if (!editor.isOpen()) return;
  // A refused action puts the list back on the placeholder. With no component selected yet, the
  // focus goes to the grid.
  if (!editor.setAction(action)) {
    refreshCalcEditor();
    CBAction->setCurrentIndex(0);
    if (editor.selectedCount() == 0) StringGridSelected->setFocus();
    return;
  }
  refreshCalcEditor();
  (CalcFieldEditor::HasResultFormat(action) ? static_cast<QWidget*>(RadioGroupFormat) : wwDBComboBox1)->setFocus();
}

// ---- OK, Cancel and Delete -----------------------------------------------------------------------------------------

void TEditVEXOF::BitBtnCalcSaveClick() {
  // OK checks and stores the entry on a copy of the document, so a refusal leaves the document
  // untouched; `failed` names the control to focus.
  DesignDocument copy = m_model.document();
  CalcControl failed = CalcControl::None;
  if (!CalcFieldEditor(copy, m_model.context(), m_prompter).ok(&failed)) {
    switch (failed) {
      case CalcControl::Action: CBAction->setFocus(); break;
      case CalcControl::Components: StringGridSelected->setFocus(); break;
      case CalcControl::Range: EditFrom->setFocus(); break;
      case CalcControl::None: break;
    }
    return;
  }
  // The copy is committed only after ok has succeeded.
  DesignModel::setCalcFieldSaved();
  commit(std::move(copy));
  CBCalcFields->setFocus();
}

void TEditVEXOF::BitBtnCalcCancelClick() {
  // Cancel works directly on the view's document, and refreshAll then redraws everything.
  CalcFieldEditor(m_model.view().document(), m_model.context(), m_prompter).cancel();
  refreshAll();
  CBCalcFields->setFocus();
}

void TEditVEXOF::BitBtnDelCalcClick() {
  // A field not yet placed is simply dropped: the report has not changed.
  if (m_model.document().calcEdit.creating) {
    BitBtnCalcCancelClick();
    return;
  }
  // Delete works on a copy that is committed only when deleteField returns true, so a refused
  // delete changes nothing.
  DesignDocument copy = m_model.document();
  if (!CalcFieldEditor(copy, m_model.context(), m_prompter).deleteField()) return;
  commit(std::move(copy));
  CBCalcFields->setFocus();
}

}  // namespace vexo::designer::windows
