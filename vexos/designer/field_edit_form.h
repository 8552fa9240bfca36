// The field property editor (TFieldEditF) without its window: the state of
// every control, the set-up when it is shown, the rules by which it reacts
// to each control, and Save, which checks the entries and stores them into
// the edited record (a copy of one field slot). It reads the other fields
// and writes the column widths, multiple ranges, date-range letters and
// date lists of the document copy it is given; the designer applies the
// edited record and the outcome afterwards (field_edit_apply.h).
//
// States: made (inputs) --show()--> shown; the window sends each change of
// a control to its rule (nothing happens while showing) --save()--> closed
// with the outcome set, or still shown after a refused check; Exit closes
// it with `changed` false.
#pragma once

#include <optional>
#include <string>

#include "vexos/designer/design_document.h"
#include "vexos/designer/field_edit_controls.h"
#include "vexos/designer/prompter.h"

namespace vexo::designer {

struct FieldEditInput {
  store::TFld record;           // the edited record: a copy of the slot
  int slot = 0;                 // the slot it copies (0 for a new range-only field)
  bool newFieldEdit = false;    // the field was just placed
  bool orFlag = false;          // search terms joined by "or" (RBor checked)
  bool sortTableFull = false;   // no sort number and all five places taken
  bool showAddlCcas = false;    // cases A12, A23: "Use Add'l CCAs" shown from the slot's flag
};

class FieldEditForm {
 public:
  FieldEditForm(DesignDocument& document, const DesignContext& context, FieldEditInput input,
                FieldEditDialogs& dialogs, Prompter& prompter);

  // FormShow: every control set up for the field.
  void show();

  // ---- The rules (each called after the window stored the control's new value) ----------------------
  KeyResult sortOrderKey(char key);
  void sortOrderDropDown();
  void sortOrderChanged();
  void sortTypeChosen();
  // A key typed into the from or to edit; an accepted one-letter key also
  // fills the other edit.
  KeyResult rangeKey(bool fromEdit, char key);
  void rangeOnlyClicked();
  void numberOfDaysClicked();
  void dateListStep(DatePanel panel, int step);  // down +1, up -1
  void datePanelExit(DatePanel panel);
  void perCentClicked();
  void rowChanged();
  bool middleSpinExit(bool toExit);  // false: refused, focus back
  void columnExit();
  bool columnWidthExit(bool toExit);
  void restoreDefaultWidth();
  void advancedDateOptions();
  void rangeChoiceClicked();
  void andOrClicked(bool orChosen);
  void addlCcasClicked();
  void multipleRangesClicked();
  void editMultipleRanges();
  // Save: true when the entries were stored and the window closes.
  bool save();

  // ---- What it holds ----------------------------------------------------------------------------------
  const store::TFld& record() const { return m_record; }
  const FieldEditOutcome& outcome() const { return m_outcome; }
  const FieldEditInput& input() const { return m_input; }
  std::string advancedDateCaption() const;
  EditorFocus takeFocusRequest();
  bool closed() const { return m_closed; }

  // ---- Control states (the window shows these and writes the user's values back) ------------------------
  std::string caption;  // Label11
  std::string windowCaption = "             Field Information";
  std::string dateFormat;  // "mm/dd/yy" or "dd/mm/yy"
  bool layoutPanelEnabled = true;
  SpinState column, middle, lines;
  bool columnWidthMode = false;  // the lines spin is the column-width spin
  std::string columnLabel;       // "col " + column
  bool perCentVisible = false, perCentEnabled = true, perCent = false;
  bool restoreVisible = false;
  DatePanelState transaction, billing, work;

  bool sortPanelEnabled = true;
  int sortOrder = 0;  // 0 "none", 1-5
  bool sortOrderGrey = false;
  bool sortOrderOnlyNone = false;  // the list offers only "none"
  SortTypeChoice sortType = SortTypeChoice::None;
  bool sortTypeEnabled = true, sortTypeVisible = true;
  bool sortTypeItemEnabled[4] = {true, true, true, true};
  std::string dontSubtotalCaption = "Don't subtotal";
  bool advDateVisible = true, advDateEnabled = false;

  bool rangePanelEnabled = true;
  RangeChoice rangeChoice = RangeChoice::None;
  bool rangeChoiceEnabled = true, searchOffered = false, includeEnabled = true;
  RangeInput rangeInput = RangeInput::Text;
  std::string fromText, toText;  // text edits and time pickers
  store::DateValue fromDate = store::kNoDate, toDate = store::kNoDate;
  int maxLength = 20;
  bool upperCase = false;
  bool rangeInputsEnabled = false;  // the range-enabled flag
  bool rangeOnlyVisible = true, rangeOnlyEnabled = true, rangeOnly = false, rangeOnlyLabelVisible = false;
  bool multRngPanelShown = false, multRngEnabled = false, multRng = false;
  bool invoiceEnabled = false;
  InvoiceChoice invoice = InvoiceChoice::All;
  bool addlCcasVisible = false, addlCcasEnabled = false, addlCcas = false;
  bool rangeLabelCentred = true;

  bool searchShown = false;
  std::string term1, term2;
  bool joinedByAnd = true;
  bool caseNoteShown = false;
  bool caseNoteYes = false;

 private:
  // Set-up (field_edit_setup.cpp).
  void setUpRangeOnlyField();
  bool setUpSortPanel();  // false: the family's rule left no sort at all
  void setUpSortValues();
  void setUpLayoutSpins();
  void setUpPerCent();
  void setUpRangePanel();
  void setUpDatePanels();
  void setUpCasesDates();
  void setUpAllocationDates();
  void enableRangeInputs(bool enabled);
  DatePanelState& panel(DatePanel which);
  const std::string& code() const { return m_record.Code; }
  bool family(store::ReportFamily f) const { return m_ctx.family == f; }
  store::DateValue workingDate() const;

  // Rules and Save helpers (field_edit_rules.cpp, field_edit_save.cpp).
  void clearDateGrouping();
  bool rangeChecksPass();
  bool dateOrderPasses(const DatePanelState& p, EditorFocus focus);
  void storeLayout();
  void storeSort();
  void storeDates(bool& transactionChanged, bool& billingChanged, bool& workChanged);
  void storeRange(bool workChanged);
  void storeSearch();
  void storeCaseNote();
  bool storePerCent(bool datesOrSortChanged);
  void takeDateRangeLetter();
  void focus(EditorFocus where) { m_focus = where; }

  DesignDocument& m_doc;
  DesignContext m_ctx;
  FieldEditInput m_input;
  store::TFld m_record;
  FieldEditDialogs& m_dialogs;
  Prompter& m_prompter;
  FieldEditOutcome m_outcome;
  bool m_showing = false;    // FormShow-running
  bool m_movable = true;
  bool m_sortable = true;
  bool m_paginateAllowed = true;
  bool m_addressType = false;
  int m_openingColumnWidth = -1;
  int m_advDateCode = 0, m_advDateOpeningCode = 0;
  bool m_advDateOn = false;
  bool m_openingOr = false;
  EditorFocus m_focus = EditorFocus::None;
  bool m_closed = false;

};

// Advanced date option codes and the sort-option letters they stand for:
// 1-3 month/quarter/year, +10 hide detail, +20 paginated.
std::string DateGroupingLetter(int code);
// The code of a grouping letter ("MQY_mqy_oue_nar"), 0 for another text.
int DateGroupingCode(const std::string& letter);

}  // namespace vexo::designer
