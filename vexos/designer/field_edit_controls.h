// The values of the field property editor's controls, what the designer
// reads when it closes, and the small dialogs it opens: the vocabulary of
// FieldEditForm (field_edit_form.h) and its window.
#pragma once

#include <string>

#include "vexos/designer/design_dialogs.h"
#include "vexos/store/report_definition.h"

namespace vexo::designer {

// ---- Control values -------------------------------------------------------------------------------
enum class SortTypeChoice { None = -1, Paginate = 0, Subtotal = 1, SubtotalOnly = 2, DontSubtotal = 3 };
enum class RangeChoice { None = 0, Include = 1, Exclude = 2, Search = 3 };
enum class InvoiceChoice { All = 0, Invoiced = 1, NonInvoiced = 2 };
enum class RangeInput { Text, Date, Time };
enum class DatePanel { Transaction, Billing, Work };

// What became of a typed key: taken by the control, taken by the form (it
// set the texts itself), dropped after a message, or dropped with a beep.
enum class KeyResult { Accepted, Filled, Dropped, Beep };

// Where a rule puts the focus.
enum class EditorFocus {
  None, Column, Middle, Lines, SortOrder, Exit, FromEdit, ToEdit, FromDate, TransactionFrom, BillingFrom, WorkFrom
};

struct SpinState {
  int value = 0;
  int minimum = 0;
  int maximum = 0;
  bool enabled = true;
  bool visible = true;
  std::string caption;
};

struct DatePanelState {
  bool shown = false;  // the designer reads a shown panel as "the field has that date range"
  bool enabled = true;
  std::string caption;
  store::DateValue from = store::kNoDate, to = store::kNoDate;
  bool fromCollapsed = false;  // F43, X61: only the to-date
  std::string toLabel = "to";
  bool allDates = false;       // "Use for all ... date ranges"
  bool allDatesVisible = true;
  bool allDatesEnabled = true;
  bool spinButtonVisible = true;
  int listPosition = -1;       // in the panel's date list; -1 nothing to step through
  // Transaction panel of a cases field: "Number of days".
  bool numberOfDaysVisible = false;
  bool numberOfDays = false;
  int fromDays = 0, toDays = 0;
};

// What the designer reads after the window closed.
struct FieldEditOutcome {
  bool changed = false;
  bool positionChanged = false;
  bool sortChanged = false;
  bool rangeOnlyChanged = false;
  bool perCentChanged = false;
  bool searchChanged = false;
  bool showAdditionalChanged = false;
  int matchedPerCentSlot = 0;  // the field became this slot's per-cent column
  bool rangeAppliesToPercentages = false;
  bool invoiceStatusChanged = false;
  bool multipleRangesWorking = false;
  bool multipleRangesEdited = false;
  bool orFlag = false;
};

// The small dialogs the editor opens (TMultRngF, TDateOptsF, TAddrSortF).
class FieldEditDialogs {
 public:
  virtual ~FieldEditDialogs() = default;
  virtual void multipleRanges(MultipleRangeForm& form) = 0;
  virtual void dateOptions(DateOptionsForm& form) = 0;
  // The index of the chosen address order (the last cancels the address sort).
  virtual int addressSort() = 0;
};

}  // namespace vexo::designer
