// The field property editor's control rules: what each control refuses and
// which other controls follow it.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "common/file_date.h"
#include "platform/ui/ui.h"
#include "vexos/designer/field_codes.h"
#include "vexos/designer/field_edit_form.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::ReportFamily;
using store::TFld;
using store::Trim;

// Enforces the field property editor's rules one control at a time: each handler checks a key
// press, click or exit against the rest of the report definition in m_doc, refuses with a message
// where a rule is broken, and otherwise updates the linked controls or the edited record. Most
// click handlers return early while m_showing is set, so they stay quiet while the form is being
// filled. Sort order drives sort type and the advanced date code. Range choice, per cent, row and
// column all scan ReportFields for clashes with other in-use fields. Column width edits write the
// chosen width to every field sharing the column and to m_doc.columnWidths.
constexpr char kFiveSorts[] =
    "There is a limit of 5 sorts on a report.  You must delete an existing sort before you can add a new one.";

// Upper-cases only ASCII a to z; every other byte is returned as it is.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A case manager field whose text wraps in its column.
bool wraps(const TFld& f) { return f.Width > 72 && f.EffectiveWidth < f.Width; }

// The display text of a date as the date lists hold it (8 characters).
std::string listDate(store::DateValue value, const common::FormatSettings& format) {
  return common::FileDateToDisplay(common::DateToFileDate(true, store::FromDateValue(value), format), true, format);
}

}  // namespace

// ---- Sort order and sort type ---------------------------------------------------------------------------

KeyResult FieldEditForm::sortOrderKey(char key) {
  // N, in either case, clears the sort; it is handled before the table-full check, so a sort can
  // always be removed.
  if (key == 'n' || key == 'N') {
    sortOrder = 0;
    sortOrderChanged();
    return KeyResult::Accepted;
  }
  // Any key outside 1 to 5 beeps; when the table already holds five sorts, a digit that would add
  // another is dropped with a message instead.
  if (key < '1' || key > '5') return KeyResult::Beep;
  if (m_input.sortTableFull) {
    platform::ui::showInformation(kFiveSorts);
    return KeyResult::Dropped;
  }
  // The digit becomes the sort number, so '3' gives 3.
  sortOrder = key - '0';
  sortOrderChanged();
  return KeyResult::Accepted;
}

// When the sort table is full, the drop-down is limited to None, the user is told why, and focus
// leaves the control.
void FieldEditForm::sortOrderDropDown() {
  if (!m_input.sortTableFull) return;
  sortOrderOnlyNone = true;
  platform::ui::showInformation(kFiveSorts);
  focus(EditorFocus::Exit);
}

// Resets the opening code as well as the current one, so storeSort does not see a date-grouping
// change that comes only from this reset.
void FieldEditForm::clearDateGrouping() {
  m_record.DateGrouped = false;
  m_advDateOn = false;
  m_advDateCode = m_advDateOpeningCode = 0;
}

// Order 0 clears date grouping and disables sort type. Address-type fields return before sort type
// is enabled, because their sort type comes from the address dialog at save time.
void FieldEditForm::sortOrderChanged() {
  if (m_showing) return;
  if (sortOrder == 0) {
    clearDateGrouping();
    sortType = SortTypeChoice::None;
    sortTypeEnabled = false;
    return;
  }
  if (m_addressType) return;
  sortTypeEnabled = true;
  // Pagination is kept only on sort 1, so moving a paginated field to sort 2 drops its Paginate
  // choice with a notice.
  if (sortOrder != 1 && sortType == SortTypeChoice::Paginate) {
    platform::ui::showInformation(
        "You have made a change that no longer allows you to paginate\rby this sort field.  'Paginate' will be "
        "de-selected.");
    sortType = SortTypeChoice::None;
  }
  // The first sort-type item is enabled only for sort order 1, and only when this report allows
  // pagination.
  sortTypeItemEnabled[0] = sortOrder == 1 && m_paginateAllowed;
}

void FieldEditForm::sortTypeChosen() {
  if (m_showing) return;
  // Picking a real sort type with no sort order is undone to DontSubtotal, and focus moves to the
  // order control.
  if (sortOrder == 0 && sortType != SortTypeChoice::DontSubtotal && sortType != SortTypeChoice::None) {
    platform::ui::showError("Please indicate a sort order of 1 to 5 before\rselecting a sort type.");
    sortType = SortTypeChoice::DontSubtotal;
    focus(EditorFocus::SortOrder);
  } else if (sortType == SortTypeChoice::Paginate && sortOrder != 1) {
    platform::ui::showInformation("Pagination is only allowed with the primary (#1) sort field.");
    sortType = SortTypeChoice::DontSubtotal;
  }
  // The advanced date code carries 20 when paginated. For example, code 12 becomes 32 when
  // Paginate is chosen, and 32 goes back to 12 when another type is chosen.
  if (!advDateEnabled) return;
  if (sortType == SortTypeChoice::Paginate) {
    if (m_advDateCode >= 1 && m_advDateCode <= 20) m_advDateCode += 20;
  } else if (m_advDateCode > 20) {
    m_advDateCode -= 20;
  }
}

// ---- Range keys and the range choice ----------------------------------------------------------------------

KeyResult FieldEditForm::rangeKey(bool fromEdit, char key) {
  // Space and control characters, such as backspace, always pass, so editing keys are never
  // blocked.
  if (key == ' ' || static_cast<unsigned char>(key) < 32) return KeyResult::Accepted;
  const std::string& c = code();
  const int type = m_ctx.transactionType;
  const bool transactions = family(ReportFamily::Transactions);
  auto refuse = [](const std::string& message) {
    platform::ui::showError(message);
    return KeyResult::Dropped;
  };
  // Numeric-kind fields, and a handful of codes treated as numeric, accept only digits, a point
  // and a minus sign.
  if (Trim(m_record.Kind) == "N" || CodeIn(c, {"A19", "B21", "B22", "B23", "B24"})) {
    if ((key >= '0' && key <= '9') || key == '.' || key == '-') return KeyResult::Accepted;
    return refuse("Range must be numeric for this field.");
  }
  std::string allowed, message;
  if ((transactions && type == 0 && c == "F09") || (family(ReportFamily::RevenueAllocation) && c == "F06")) {
    allowed = "DI";
    message = "Only D (Direct Costs) or I (Indirect Costs) allowed";
  } else if (transactions && type == 3 && c == "F09") {
    allowed = "DC";
    message = "Only D (Debits) or C (Credits) allowed";
  } else if (CodeIn(c, {"A00", "A16", "A17", "B12", "B13", "B20"})) {
    allowed = "YN";
    message = "Only Y (Yes) or N (No) allowed";
  } else if (c == "T01") {
    allowed = "CSAH";
    message = std::string("Allowable options are:\r\r    C (Client Address)\r    S (Substitute Address)\r    A (Additional "
                          "Addresses)") +
              "\r    H (Hidden Addresses)";
  } else {
    // Codes with no letter set accept any key unchanged.
    return KeyResult::Accepted;
  }
  // The key is upper-cased before the test. For example, typing 'd' for F09 on a type 0
  // transactions report puts "D" in both range ends, and the key is reported as Filled, not
  // Accepted.
  const char k = upper(key);
  if (allowed.find(k) == std::string::npos) return refuse(message);
  // A one-letter range has equal ends.
  (fromEdit ? toText : fromText) = std::string(1, k);
  (fromEdit ? fromText : toText) = std::string(1, k);
  return KeyResult::Filled;
}

void FieldEditForm::rangeChoiceClicked() {
  if (m_showing) return;
  // The search panel is shown only for the Search choice, and it hides the case note panel.
  searchShown = rangeChoice == RangeChoice::Search;
  if (searchShown) caseNoteShown = false;
  if (rangeChoice == RangeChoice::None) {
    enableRangeInputs(false);
    return;
  }
  if (rangeChoice == RangeChoice::Search) return;
  const store::ReportDefinition& d = m_doc.definition;
  // More than 4 existing ranges blocks a new one, but a field that already has a range designation
  // may still change its own.
  if (m_doc.rangeCount > 4 && !HasDesignation(m_record)) {
    platform::ui::showInformation(kRangeLimitText);
    rangeChoice = RangeChoice::None;
    return;
  }
  // The other printed field of this field's per-cent pair that `linked` finds.
  const auto linkedRanged = [&](auto linked) {
    for (int n = 1; n <= kColumnBoxes; ++n) {
      const TFld& f = d.ReportFields[n];
      if (n != m_input.slot && f.inUse() && linked(f)) return HasDesignation(f);
    }
    return false;
  };
  // perCentRanged looks for the base field at this field's match position; baseRanged looks for a
  // per-cent field that points back at this field. A range on either one blocks a range here.
  const bool perCentRanged = m_record.MatchColumn > 0 && linkedRanged([this](const TFld& f) {
    return f.Column == m_record.MatchColumn && f.Line == m_record.MatchLine;
  });
  const bool baseRanged = m_record.PerCent && linkedRanged([this](const TFld& f) {
    return f.MatchColumn == m_record.Column && f.MatchLine == m_record.Line;
  });
  if (perCentRanged || baseRanged) {
    platform::ui::showInformation(perCentRanged ? "You may not range on a field when a range already exists\ron its "
                                                  "matching per cent field."
                                                : "You may not range on a per cent field when a range already "
                                                  "exists\ron its matching $/hour field.");
    rangeChoice = RangeChoice::None;
    return;
  }
  // Only a warning: when multiple ranges are on and pair 1 has a To value, changing the choice
  // also affects those stored pairs.
  if (multRng && !store::IsBlank(d.MultipleRanges[1].To))
    platform::ui::showInformation(
        "The change you have made will affect your multiple ranges as well.\rYou may check them by clicking the "
        "'Edit' button.");
  enableRangeInputs(true);
}

void FieldEditForm::andOrClicked(bool orChosen) {
  // The and/or choice goes to the outcome at once, not only at save.
  joinedByAnd = !orChosen;
  m_outcome.orFlag = orChosen;
}

// ---- Range only, multiple ranges, additional attorneys ------------------------------------------------------

void FieldEditForm::rangeOnlyClicked() {
  if (!rangeOnly) return;
  const store::ReportDefinition& d = m_doc.definition;
  // A12 and A23 cannot be range only while any field on the report uses the additional
  // coordinating attorney feature.
  if (code() == "A12" || code() == "A23") {
    for (const TFld& f : d.ReportFields) {
      if (!f.inUse() || !f.UseAddlCcas) continue;
      platform::ui::showError(
          "This report takes advantage of the additional coordinating attorney feature. As a result, it is not "
          "permissible to select the current field as range only.");
      rangeOnly = false;
      return;
    }
  }
  // Fields that cannot be moved are also refused as range only.
  if (!m_movable) {
    platform::ui::showError("Not allowed for this field.");
    rangeOnly = false;
  }
}

void FieldEditForm::multipleRangesClicked() {
  // Only one field on a report may hold multiple ranges. The check is skipped when multiple ranges
  // were already on at this field, so turning them on again does not warn.
  if (multRng && !m_outcome.multipleRangesWorking) {
    const store::ReportDefinition& d = m_doc.definition;
    for (int n = 1; n <= store::ReportDefinition::kSlots; ++n) {
      const TFld& f = d.ReportFields[n];
      if (n == m_input.slot || !f.inUse() || !f.MultiRange) continue;
      platform::ui::showInformation("You have already specified multiple ranges on the\r" + f.Caption +
                                    " field.  Only one field on a report may" + "\r" + "have multiple ranges.");
      multRng = false;
      break;
    }
  }
  // The outcome always follows the check box, including when the check above has just cleared it.
  m_outcome.multipleRangesWorking = multRng;
}

void FieldEditForm::editMultipleRanges() {
  MultipleRangeForm form;
  form.heading = MultipleRangeForm::Heading(rangeChoice == RangeChoice::Include ? "I" : "E", caption);
  form.maxLength = maxLength;
  form.upperCase = upperCase;
  form.fieldCode = code();
  store::ReportDefinition& d = m_doc.definition;
  // Definition pairs are numbered from 1 and form pairs from 0, so definition pair 1 goes to form
  // slot 0.
  for (int pair = 1; pair <= MultipleRangeForm::kPairs; ++pair) form.pairs[static_cast<std::size_t>(pair - 1)] = d.MultipleRanges[pair];
  // A from or to text typed in the editor replaces the first pair shown, so the dialog opens with
  // what the user is editing.
  if (!store::IsBlank(fromText) || !store::IsBlank(toText)) form.pairs[0] = store::RangePair{fromText, toText};
  form.shown();
  m_dialogs.multipleRanges(form);
  // On cancel nothing is copied back. On confirm all pairs are written to the definition, and the
  // first pair fills the editor's from and to.
  if (!form.confirmed) return;
  for (int pair = 1; pair <= MultipleRangeForm::kPairs; ++pair) d.MultipleRanges[pair] = form.pairs[static_cast<std::size_t>(pair - 1)];
  fromText = form.pairs[0].From;
  toText = form.pairs[0].To;
  m_outcome.multipleRangesEdited = true;
}

void FieldEditForm::addlCcasClicked() {
  if (!addlCcas) return;
  for (int n = 1; n <= kColumnBoxes; ++n) {
    const TFld& f = m_doc.definition.ReportFields[n];
    if (!f.inUse() || f.Line <= 1) continue;
    platform::ui::showError(
        "The additional coordinating attorney feature is not available on reports with more than 1 row.\r\rPlease "
        "redesign your report if you wish to use this feature.");
    addlCcas = false;
    return;
  }
}

// ---- Per cent ---------------------------------------------------------------------------------------------------

void FieldEditForm::perCentClicked() {
  if (m_showing) return;
  const store::ReportDefinition& d = m_doc.definition;
  // Unchecking undoes what a matched base had locked and forgets the match. If the saved record is
  // already a per-cent field, unchecking means deleting it, and only a confirmed prompt saves.
  if (!perCent) {
    if (m_outcome.matchedPerCentSlot != 0) {
      rangeChoiceEnabled = true;
      enableRangeInputs(rangeChoice != RangeChoice::None);
      transaction.enabled = true;
      if (family(ReportFamily::RevenueAllocation)) billing.enabled = true;
      m_outcome.matchedPerCentSlot = 0;
    }
    if (m_record.PerCent) {
      if (m_prompter.confirm("This will cause this field to be deleted from the report.\rIs this what you wish to do?"))
        save();
      else
        perCent = true;
    }
    return;
  }
  const bool allocation = family(ReportFamily::RevenueAllocation);
  for (int n = 1; n <= kColumnBoxes; ++n) {
    const TFld& f = d.ReportFields[n];
    // A base is another in-use, non-per-cent field with the same code in a different column.
    if (n == m_input.slot || !f.inUse() || f.PerCent || f.Code != code() || f.Column == m_record.Column) continue;
    // With day counts, the base must store the day-count marker and the same from/to day numbers;
    // otherwise its transaction dates must equal this panel's. Revenue allocation also needs equal
    // billing dates.
    const bool sameTransaction =
        transaction.numberOfDays
            ? f.TransFrom == store::kDayCountMarker && f.TransFromDays == transaction.fromDays &&
                  f.TransToDays == transaction.toDays
            : f.TransFrom == transaction.from && f.TransTo == transaction.to;
    if (!sameTransaction) continue;
    if (allocation && (f.BillFrom != billing.from || f.BillTo != billing.to)) continue;
    // A base that already has a match column has its per-cent field, so a second one is refused.
    if (f.MatchColumn != 0) {
      platform::ui::showError("A percent field already exists for a \r" + caption + " field that matches this one.");
      perCent = false;
      return;
    }
    m_outcome.matchedPerCentSlot = n;
    // When the base has a range, this per-cent field loses its own range, and its range,
    // transaction and billing controls are locked so they follow the base.
    if (HasDesignation(f)) {
      m_record.RangeType = " ";
      m_record.RangeFrom.clear();
      m_record.RangeTo.clear();
      fromText.clear();
      toText.clear();
      enableRangeInputs(false);
      rangeChoice = RangeChoice::None;
      rangeChoiceEnabled = false;
      transaction.enabled = false;
      billing.enabled = false;
    }
    return;
  }
}

// ---- Row, column and column width ----------------------------------------------------------------------------------

void FieldEditForm::rowChanged() {
  // Runs only on moves below row 1 in families that have rows; row 1 is always allowed.
  if (m_showing || middle.value <= 1 || !store::FamilyHasRowLayout(m_ctx.family)) return;
  const store::ReportDefinition& d = m_doc.definition;
  const int target = column.value;
  // Outside the case manager family, additional coordinating attorneys and fields that cannot be
  // moved pin the field to row 1. It also may not sit under a numeric-kind field or under G01.
  if (!family(ReportFamily::CaseManager)) {
    for (int n = 1; n <= kColumnBoxes; ++n) {
      if (!d.ReportFields[n].inUse() || !d.ReportFields[n].UseAddlCcas) continue;
      platform::ui::showWarning(
          "This report takes advantage of the additional coordinating attorneys feature. As such, the report may only "
          "have one row.");
      middle.value = 1;
      return;
    }
    if (!m_movable) {
      platform::ui::showWarning(code() == "G01" ? "Delinquent Account Notes must appear in the first row of the report."
                                                : "Financial fields must appear in the first row of the report.");
      middle.value = 1;
      return;
    }
    for (int n = 1; n <= store::ReportDefinition::kSlots; ++n) {
      const TFld& f = d.ReportFields[n];
      // Fields with a blank caption are left out of the check.
      if (n == m_input.slot || !f.inUse() || store::IsBlank(f.Caption) || f.Column != target) continue;
      if (Trim(f.Kind) == "N") {
        platform::ui::showWarning("You may not move a field beneath a financial field.");
        middle.value = 1;
        return;
      }
      if (f.Code == "G01") {
        platform::ui::showWarning("You may not move a field beneath Delinquent account notes.");
        middle.value = 1;
        return;
      }
    }
    return;
  }
  // A case manager field that wraps stays in row 1, and the column control goes back to the
  // record's column too.
  if (wraps(m_record)) {
    platform::ui::showWarning("Text wrapping fields must appear in the first row of the report.");
    middle.value = 1;
    column.value = m_record.Column;
    columnLabel = "col " + std::to_string(column.value);
    return;
  }
  int highestLine = 0;
  bool wrapperOnLineOne = false;
  const TFld* first = nullptr;
  // first is the lowest-numbered slot with a caption in the target column; highestLine is the
  // deepest row used there.
  for (int n = 1; n <= store::ReportDefinition::kSlots; ++n) {
    const TFld& f = d.ReportFields[n];
    if (n == m_input.slot || !f.inUse() || store::IsBlank(f.Caption) || f.Column != target) continue;
    if (!first) first = &f;
    highestLine = std::max(highestLine, f.Line);
    if (f.Line == 1 && wraps(f)) wrapperOnLineOne = true;
  }
  // A move is refused only when the column holds just row 1 and that row wraps. Otherwise, moving
  // a field wider than 72 under a narrower column needs the user to accept truncation.
  if (highestLine == 1 && wrapperOnLineOne) {
    platform::ui::showWarning("You may not move a field beneath a text wrapping field.");
    middle.value = 1;
  } else if (first && first->EffectiveWidth < m_record.Width && m_record.Width > 72 &&
             !m_prompter.confirm("Moving this field out of the first row may result in data being truncated on the "
                                 "report.\r\rThis is acceptable to me and I want to make this change anyway.")) {
    middle.value = 1;
  }
}

bool FieldEditForm::middleSpinExit(bool toExit) {
  // Leaving for the exit skips the range check, so the form can be closed with a bad value.
  if (toExit || (middle.value >= middle.minimum && middle.value <= middle.maximum)) return true;
  platform::ui::showError(std::to_string(middle.value) + " not allowed.");
  focus(EditorFocus::Middle);
  return false;
}

void FieldEditForm::columnExit() {
  // Both columns are clamped to 1 to kColumnBoxes before they index columnWidths.
  const int target = std::clamp(column.value, 1, kColumnBoxes);
  const int current = std::clamp(m_record.Column, 1, kColumnBoxes);
  store::ReportDefinition& d = m_doc.definition;
  // Numeric-kind fields skip the narrower-column prompt.
  if (target != current && Trim(m_record.Kind) != "N" && m_doc.columnWidths[target] < m_doc.columnWidths[current]) {
    // Yes widens the new column to the field's width, so its data is not cut.
    if (m_prompter.confirm("The width of the column this field is being moved from is greater than the width of the "
                           "column it is being moved to.  Do you want to increase the width of the new column so "
                           "that data is not truncated on the report?")) {
      // The new width is the larger of the target column's width and this field's width. For
      // example, target 10, current 20 and field width 15 give 15. The new width goes to every
      // other field in that column.
      const int width = std::max(m_doc.columnWidths[target], m_record.Width);
      for (int n = 1; n <= kColumnBoxes; ++n) {
        TFld& f = d.ReportFields[n];
        if (n != m_input.slot && f.inUse() && f.Column == target) f.EffectiveWidth = width;
      }
      m_doc.columnWidths[target] = width;
      m_record.EffectiveWidth = width;
      if (columnWidthMode) {
        lines.value = width;
        m_openingColumnWidth = width;
        columnLabel = "col " + std::to_string(target);
      }
    }
    return;
  }
  // In column width mode without a width conflict, the width control shows the target column's
  // width. This happens only when another code already occupies that column.
  if (!columnWidthMode) return;
  for (int n = 1; n <= kColumnBoxes; ++n) {
    const TFld& f = d.ReportFields[n];
    if (!f.inUse() || f.Column != target || f.Code == code()) continue;
    lines.value = m_doc.columnWidths[target];
    columnLabel = "col " + std::to_string(target);
    return;
  }
}

bool FieldEditForm::columnWidthExit(bool toExit) {
  if (toExit) return true;
  const int target = std::clamp(column.value, 1, kColumnBoxes);
  store::ReportDefinition& d = m_doc.definition;
  int widest = 0, widestNumeric = 0;
  bool wrappingNeighbour = false;
  for (int n = 1; n <= kColumnBoxes; ++n) {
    const TFld& f = d.ReportFields[n];
    if (!f.inUse() || f.Column != target) continue;
    widest = std::max(widest, f.Width);
    if (Trim(f.Kind) == "N") widestNumeric = std::max(widestNumeric, f.Width);
    if (n != m_input.slot && family(ReportFamily::CaseManager) && f.Width > 72) wrappingNeighbour = true;
  }
  // The floor is the widest field capped at 8, or the widest numeric field if that is larger. For
  // example, widest 30 and widest numeric 12 give 12; a lone 5-wide text field gives 5.
  const int minimum = std::max(std::min(widest, 8), widestNumeric);
  const int value = lines.value;
  // A wide case manager neighbour in the column asks first. Declining restores the record's
  // effective width and keeps focus here.
  if (wrappingNeighbour &&
      !m_prompter.confirm("Changing the width of this column to " + std::to_string(value) +
                          " may result in data being truncated for one or more report fields in this column." + "\r" +
                          "\r" + "Continue with this change?")) {
    lines.value = m_record.EffectiveWidth;
    focus(EditorFocus::Lines);
    return false;
  }
  if (value < minimum) {
    platform::ui::showError("The minimum allowable width for this column is " + std::to_string(minimum) + ".");
    lines.value = minimum;
    focus(EditorFocus::Lines);
    return false;
  }
  // The accepted width is shared by every in-use field in the column, by the column table and by
  // this record.
  for (int n = 1; n <= kColumnBoxes; ++n) {
    TFld& f = d.ReportFields[n];
    if (n != m_input.slot && f.inUse() && f.Column == target) f.EffectiveWidth = value;
  }
  m_doc.columnWidths[target] = value;
  m_record.EffectiveWidth = value;
  // A field wider than 72 that is now narrower than its own width is marked as wrapped text.
  if (value < m_record.Width && m_record.Width > 72) m_record.WrappedText = true;
  return true;
}

void FieldEditForm::restoreDefaultWidth() {
  const int target = std::clamp(column.value, 1, kColumnBoxes);
  // The default is the widest field in the column that is not range only.
  int widest = 0;
  for (const TFld& f : m_doc.definition.ReportFields)
    if (f.inUse() && f.Column == target && !f.RangeOnly) widest = std::max(widest, f.Width);
  for (int n = 1; n <= kColumnBoxes; ++n) {
    TFld& f = m_doc.definition.ReportFields[n];
    if (f.inUse() && f.Column == target) f.EffectiveWidth = widest;
  }
  lines.value = widest;
  focus(EditorFocus::Lines);
}

// ---- Dates -------------------------------------------------------------------------------------------------------

void FieldEditForm::numberOfDaysClicked() {
  const double today = workingDate();
  if (transaction.numberOfDays) {
    transaction.allDates = false;
    transaction.allDatesVisible = false;
    transaction.spinButtonVisible = false;
    // Turning day counts on converts the dates to whole days before the working date. For example,
    // 30.5 days back gives 30, and a date after the working date gives 0.
    transaction.fromDays = std::max(0, static_cast<int>(std::floor(today - transaction.from)));
    transaction.toDays = std::max(0, static_cast<int>(std::floor(today - transaction.to)));
    return;
  }
  transaction.spinButtonVisible = true;
  transaction.allDates = false;
  transaction.allDatesVisible = true;
  const auto valid = [](store::DateValue value) { return store::FromDateValue(value).isValid(); };
  // Turning day counts off rebuilds the dates from the day numbers. An invalid from falls back to
  // common::kFallbackDate, and an invalid to falls back to the working date.
  const store::DateValue from = today - transaction.fromDays, to = today - transaction.toDays;
  transaction.from = valid(from) ? from : store::ToDateValue(common::kFallbackDate);
  transaction.to = valid(to) ? to : today;
}

void FieldEditForm::dateListStep(DatePanel which, int step) {
  DatePanelState& p = panel(which);
  const std::vector<std::string>& list = which == DatePanel::Transaction ? m_doc.definition.TDatesList
                                         : which == DatePanel::Billing   ? m_doc.definition.BDatesList
                                                                         : m_doc.definition.WDatesList;
  // A negative position means no list is in use. Collapsed and day-count panels have no list dates
  // to step through.
  if (p.listPosition < 0 || list.empty() || p.fromCollapsed || p.numberOfDays) return;
  const int size = static_cast<int>(list.size());
  // The position wraps both ways. For example, with 3 entries, position 0 and step -1 give ((-1 %
  // 3) + 3) % 3 = 2.
  p.listPosition = ((p.listPosition + step) % size + size) % size;
  const std::string& entry = list[static_cast<std::size_t>(p.listPosition)];
  const common::FormatSettings& format = m_ctx.environment->format;
  // Each entry holds the from date in characters 1 to 8 and the to date in characters 9 to 16. A
  // part that does not parse leaves that date unchanged.
  if (const auto from = common::StrToDate(store::TextAt(entry, 1, 8), format)) p.from = store::ToDateValue(*from);
  if (const auto to = common::StrToDate(store::TextAt(entry, 9, 8), format)) p.to = store::ToDateValue(*to);
}

void FieldEditForm::datePanelExit(DatePanel which) {
  DatePanelState& p = panel(which);
  if (!p.shown || p.fromCollapsed || p.numberOfDays) return;
  std::vector<std::string>& list = which == DatePanel::Transaction ? m_doc.definition.TDatesList
                                   : which == DatePanel::Billing   ? m_doc.definition.BDatesList
                                                                   : m_doc.definition.WDatesList;
  const common::FormatSettings& format = m_ctx.environment->format;
  // The panel's pair is stored as one 16-character entry and added only if it is not already in
  // the list.
  const std::string text = listDate(p.from, format) + listDate(p.to, format);
  if (std::find(list.begin(), list.end(), text) != list.end()) return;
  list.push_back(text);
  p.listPosition += 1;
}

// ---- Advanced date options ----------------------------------------------------------------------------------------

void FieldEditForm::advancedDateOptions() {
  if (rangeOnly) {
    platform::ui::showWarning("Advanced date options are not available when the date field is range only.");
    return;
  }
  // Turning the options on needs a sort order, and only one field may be date-grouped. An already
  // active field may reopen the dialog without these checks.
  if (!m_advDateOn) {
    for (int n = 1; n <= kColumnBoxes; ++n) {
      const TFld& f = m_doc.definition.ReportFields[n];
      if (n == m_input.slot || !f.inUse() || f.Code == code() || !f.DateGrouped) continue;
      platform::ui::showInformation("Advanced date options may only be applied to one field on your report.");
      return;
    }
    if (sortOrder == 0) {
      platform::ui::showInformation(
          "You must first select a sort order for this field before you set advanced date options.");
      focus(EditorFocus::SortOrder);
      return;
    }
  }
  DateOptionsForm form;
  // The ones digit holds the period: 2 is quarter, 3 is year, anything else is month. Codes 11 to
  // 13 and 31 to 33 hide the detail; for example, 32 is quarter, detail hidden, paginated.
  const int period = m_advDateCode % 10;
  form.period = period == 2 ? DatePeriod::Quarter : period == 3 ? DatePeriod::Year : DatePeriod::Month;
  form.hideDetail = (m_advDateCode >= 11 && m_advDateCode <= 13) || (m_advDateCode >= 31 && m_advDateCode <= 33);
  form.shown();
  m_dialogs.dateOptions(form);
  // Cancelling turns the options off entirely, not just back to their previous state.
  if (!form.confirmed) {
    m_advDateOn = false;
    m_advDateCode = 0;
    return;
  }
  m_advDateOn = true;
  // The code is rebuilt from the period plus 1, plus 10 for hidden detail and 20 for pagination,
  // the same layout the decode above reads.
  m_advDateCode = static_cast<int>(form.period) + 1 + (form.hideDetail ? 10 : 0) +
                  (sortType == SortTypeChoice::Paginate ? 20 : 0);
}

}  // namespace vexo::designer
