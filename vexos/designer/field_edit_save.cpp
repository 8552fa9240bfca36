// Save of the field property editor: the checks, then the controls stored
// into the edited record in the forms the definition keeps and the report
// processor reads (range_text.h).
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "common/file_date.h"
#include "platform/ui/ui.h"
#include "vexos/designer/field_codes.h"
#include "vexos/designer/field_edit_form.h"
#include "vexos/designer/time_text.h"
#include "vexos/store/range_text.h"
#include "vexos/designer/text_edits.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::ReportFamily;
using store::TFld;
using store::Trim;
using store::TrimRight;

// Saves the field property editor in one pass. Checks run first: a changed column width, the
// range, then date order for each shown panel, and any failure returns false with focus on the bad
// control. Store steps then run in a fixed order, each writing its controls into m_record and
// setting flags in m_outcome. storeSort reads the change flags storeLayout sets, and storePerCent
// is told whether dates or sort changed. Finally the flags are combined into o.changed and the
// form is marked closed. The helpers at the top turn range and sort choices into the one-letter
// codes the record holds, and back.
std::string designationOf(RangeChoice choice) {
  return choice == RangeChoice::Include ? "I" : choice == RangeChoice::Exclude ? "E" : " ";
}

RangeChoice choiceOf(const std::string& designation) {
  const std::string d = Trim(designation);
  return d == "I" ? RangeChoice::Include : d == "E" ? RangeChoice::Exclude : RangeChoice::None;
}

std::string optionOf(SortTypeChoice choice) {
  switch (choice) {
    case SortTypeChoice::Paginate: return "P";
    case SortTypeChoice::Subtotal: return "S";
    case SortTypeChoice::SubtotalOnly: return "O";
    default: return " ";
  }
}

}  // namespace

bool FieldEditForm::save() {
  // The width is re-checked only when it was edited in column width mode and differs from its
  // opening value.
  if (columnWidthMode && lines.visible && lines.value != m_openingColumnWidth && !columnWidthExit(false)) return false;
  if (!rangeChecksPass()) return false;
  if (billing.shown && !dateOrderPasses(billing, EditorFocus::BillingFrom)) return false;
  if (transaction.shown && !transaction.fromCollapsed && !transaction.numberOfDays &&
      !dateOrderPasses(transaction, EditorFocus::TransactionFrom))
    return false;
  if (work.shown && !dateOrderPasses(work, EditorFocus::WorkFrom)) return false;

  FieldEditOutcome& o = m_outcome;
  // Flags are reset each save, so a failed check followed by a retry starts clean.
  o.changed = o.positionChanged = o.sortChanged = o.rangeOnlyChanged = o.perCentChanged = false;
  o.searchChanged = o.showAdditionalChanged = o.invoiceStatusChanged = false;
  // Taken from the opening record, because storeRange may change m_record.MultiRange before the
  // final comparison.
  const bool openingMultiRange = m_input.record.MultiRange;

  // Only A12 and A23 on case reports carry the additional coordinating attorney flag.
  if (family(ReportFamily::Cases) && (code() == "A12" || code() == "A23") && addlCcasVisible &&
      addlCcas != m_record.UseAddlCcas) {
    m_record.UseAddlCcas = addlCcas;
    o.showAdditionalChanged = true;
  }
  storeLayout();
  storeSort();
  bool transactionChanged = false, billingChanged = false, workChanged = false;
  storeDates(transactionChanged, billingChanged, workChanged);
  // storeRange gets workChanged because a changed work date must re-store the range and its
  // date-range letter.
  if (rangePanelEnabled) storeRange(workChanged);
  if (searchShown) storeSearch();
  if (caseNoteShown) storeCaseNote();
  // When storePerCent returns false, the form still closes and reports success, but with changed
  // false.
  if (!storePerCent(transactionChanged || billingChanged || o.sortChanged)) {
    o.changed = false;
    m_closed = true;
    return true;
  }
  // An all-dates choice on a shown panel counts as a change even when no date differs.
  o.changed = o.changed || o.positionChanged || o.sortChanged || o.rangeOnlyChanged || o.perCentChanged ||
              (billing.shown && billing.allDates) || (transaction.shown && transaction.allDates) ||
              o.showAdditionalChanged || o.multipleRangesWorking != openingMultiRange || o.searchChanged;
  m_closed = true;
  return true;
}

// ---- Checks ----------------------------------------------------------------------------------------------

bool FieldEditForm::rangeChecksPass() {
  // Only Include and Exclude have values to check; other choices always pass.
  if (!rangePanelEnabled || (rangeChoice != RangeChoice::Include && rangeChoice != RangeChoice::Exclude)) return true;
  const std::string kind = Trim(m_record.Kind);
  // Kinds C and a need an upper limit before any ordering check.
  if ((kind == "C" || kind == "a") && store::IsBlank(toText)) {
    platform::ui::showError("Please specify an upper limit to your range.");
    focus(EditorFocus::ToEdit);
    return false;
  }
  const bool caseManagerR = family(ReportFamily::CaseManager) && m_record.RightAligned;
  // When a width applies, both ends are reformatted to it before the comparison below.
  if (const auto width = store::RightAlignedRangeWidth(code(), m_record.DisplayWidth, caseManagerR)) {
    fromText = store::AlignRangeNumber(fromText, *width);
    toText = store::AlignRangeNumber(toText, *width);
  }
  bool inOrder = true;
  EditorFocus refocus = EditorFocus::FromEdit;
  if (kind == "C" || kind == "a") {
    // Character ranges compare as text after trailing blanks are trimmed, so "B" is after "AZ".
    inOrder = !(TrimRight(fromText) > TrimRight(toText));
  } else if (kind == "N") {
    const auto from = RangeNumber(fromText), to = RangeNumber(toText);
    if (!from || !to) {
      platform::ui::showError("Range must be numeric.");
      focus(EditorFocus::FromEdit);
      return false;
    }
    // For a per-cent field not yet saved as one, values between 0 and 100 prompt for whether the
    // range applies to percentages. A field already saved as per cent must stay within 0 to 100.
    if (perCent && !m_record.PerCent && rangeInputsEnabled && *from > -0.01 && *from < 100 && *to > -0.01 &&
        *to < 100) {
      m_outcome.rangeAppliesToPercentages =
          m_prompter.confirm("Apply this range control to percentages of total?\r\r(If you select NO this range will "
                             "apply to the " +
                             caption + " value.)");
    } else if (perCent && m_record.PerCent && (*from < 0 || *from > 100 || *to < 0 || *to > 100)) {
      platform::ui::showError("Per cent range values must fall between 0.00 and 100.00");
      focus(EditorFocus::FromEdit);
      return false;
    }
    inOrder = *from <= *to;
  } else if (kind == "D") {
    inOrder = fromDate <= toDate;
    refocus = EditorFocus::FromDate;
  } else if (kind == "T") {
    const auto from = DisplayTimeToFile(fromText, m_ctx.environment->format);
    const auto to = DisplayTimeToFile(toText, m_ctx.environment->format);
    // Times that do not convert are not order-checked.
    inOrder = !from || !to || *from <= *to;
  }
  if (inOrder) return true;
  platform::ui::showError("Range parameters out of order!");
  focus(refocus);
  return false;
}

bool FieldEditForm::dateOrderPasses(const DatePanelState& p, EditorFocus where) {
  if (p.from <= p.to) return true;
  platform::ui::showError("Dates out of order!");
  focus(where);
  return false;
}

// ---- Storing -----------------------------------------------------------------------------------------------

void FieldEditForm::storeLayout() {
  FieldEditOutcome& o = m_outcome;
  // Range-only fields keep their position. The middle control is the row in row-layout families
  // and the width otherwise.
  if (!m_record.RangeOnly) {
    if (column.value != m_record.Column) {
      m_record.Column = column.value;
      o.positionChanged = true;
    }
    if (store::FamilyHasRowLayout(m_ctx.family)) {
      if (middle.value != m_record.Line) {
        m_record.Line = middle.value;
        o.positionChanged = true;
      }
    } else if (middle.value != m_record.Width) {
      m_record.Width = middle.value;
      o.changed = true;
    }
  }
  if (!lines.enabled || !lines.visible || !layoutPanelEnabled) return;
  // For H01, a changed lines value resets Width to EffectiveWidth. In column width mode the widths
  // were already stored by columnWidthExit, so here a difference only marks a change.
  if (code() == "H01" && lines.value != m_record.Width) {
    m_record.Width = m_record.EffectiveWidth;
    o.changed = true;
  } else if (columnWidthMode) {
    if (lines.value != m_input.record.EffectiveWidth) o.changed = true;
  } else if (lines.value != m_record.Lines) {
    m_record.Lines = lines.value;
    o.changed = true;
  }
}

void FieldEditForm::storeSort() {
  FieldEditOutcome& o = m_outcome;
  if (!sortPanelEnabled) return;
  const int number = sortOrder;
  // Sort order 0 also clears any date grouping.
  if (number == 0) clearDateGrouping();
  if (number != m_record.SortOrder) {
    m_record.SortOrder = number;
    o.sortChanged = true;
  }
  // Address-type fields sort by the dialog's choice, unless the range is Include. Choice k is
  // stored as the digit k+1; a negative choice or the list's last entry removes the sort. For
  // example, with 7 entries, choices 0 to 5 store "1" to "6".
  if (m_addressType && number != 0 && rangeChoice != RangeChoice::Include) {
    const std::vector<std::string>& choices = AddressSortChoices();
    const int choice = m_dialogs.addressSort();
    if (choice < 0 || choice >= static_cast<int>(choices.size()) - 1) {
      if (m_input.record.SortOrder != 0) o.sortChanged = true;
      m_record.SortOrder = 0;
      m_record.SortType = " ";
    } else {
      m_record.SortType = std::to_string(choice + 1);
      o.changed = true;
    }
  } else {
    const std::string option = optionOf(sortType);
    if (Trim(option) != Trim(m_record.SortType)) {
      m_record.SortType = option;
      o.changed = true;
    }
  }
  // After any change, a field without a date code keeps only P, S, O or 1 to 6 and any other
  // letter is blanked. A field with a date code gets that code's grouping letter, replacing the
  // option above.
  if (o.changed || o.sortChanged || o.positionChanged || m_advDateCode != m_advDateOpeningCode) {
    if (m_advDateCode == 0) {
      const std::string option = Trim(m_record.SortType);
      if (!option.empty() && option != "P" && option != "S" && option != "O" &&
          (option.size() != 1 || option[0] < '1' || option[0] > '6'))
        m_record.SortType = " ";
    } else {
      m_record.SortType = DateGroupingLetter(m_advDateCode);
    }
  }
}

void FieldEditForm::storeDates(bool& transactionChanged, bool& billingChanged, bool& workChanged) {
  FieldEditOutcome& o = m_outcome;
  if (transaction.shown) {
    if (transaction.numberOfDays) {
      // Day counts are stored with the day-count marker in both TransFrom and TransTo.
      if (m_record.TransFrom != store::kDayCountMarker || transaction.fromDays != m_record.TransFromDays ||
          transaction.toDays != m_record.TransToDays) {
        m_record.TransFromDays = transaction.fromDays;
        m_record.TransToDays = transaction.toDays;
        m_record.TransFrom = m_record.TransTo = store::kDayCountMarker;
        transactionChanged = true;
      }
    } else {
      // A through-date field shows only its to-date; its from-date stays.
      const store::DateValue from = transaction.fromCollapsed && m_record.TransFrom > store::kDayCountMarker
                                        ? m_record.TransFrom
                                        : transaction.from;
      if (from != m_record.TransFrom || transaction.to != m_record.TransTo) {
        m_record.TransFrom = from;
        m_record.TransTo = transaction.to;
        transactionChanged = true;
      }
    }
  }
  if (billing.shown && (billing.from != m_record.BillFrom || billing.to != m_record.BillTo)) {
    m_record.BillFrom = billing.from;
    m_record.BillTo = billing.to;
    billingChanged = true;
  }
  if (work.shown && (work.from != m_record.WorkFrom || work.to != m_record.WorkTo)) {
    m_record.WorkFrom = work.from;
    m_record.WorkTo = work.to;
    workChanged = true;
  }
  if (transactionChanged || billingChanged || workChanged) o.changed = true;
}

void FieldEditForm::storeRange(bool workChanged) {
  FieldEditOutcome& o = m_outcome;
  const std::string kind = Trim(m_record.Kind);
  o.invoiceStatusChanged = true;
  if (kind == "N" && invoiceEnabled) {
    const std::uint8_t status = invoice == InvoiceChoice::All ? 2 : invoice == InvoiceChoice::Invoiced ? 0 : 1;
    o.invoiceStatusChanged = m_record.InvoiceStatus != 3 && status != m_record.InvoiceStatus;
    if (o.invoiceStatusChanged) {
      m_record.InvoiceStatus = status;
      o.changed = true;
    }
  }
  // Date and time kinds always count as changed, so their range ends are always rewritten in file
  // form.
  const bool unchanged = rangeChoice == choiceOf(m_record.RangeType) && TrimRight(fromText) == m_record.RangeFrom &&
                         toText == m_record.RangeTo && kind != "D" && kind != "T" &&
                         rangeOnly == m_record.RangeOnly && o.multipleRangesWorking == m_record.MultiRange &&
                         !workChanged && !o.multipleRangesEdited;
  if (!unchanged) {
    o.changed = true;
    if (rangeChoice == RangeChoice::Include || rangeChoice == RangeChoice::Exclude) {
      m_record.RangeType = designationOf(rangeChoice);
    } else if (rangeChoice == RangeChoice::None) {
      m_record.RangeType = " ";
      m_record.RangeFrom.clear();
      m_record.RangeTo.clear();
    }
    // Turning multiple ranges off clears every stored pair in the definition, not just this
    // field's.
    if (m_record.MultiRange && !o.multipleRangesWorking) {
      m_record.MultiRange = false;
      for (store::RangePair& pair : m_doc.definition.MultipleRanges) pair = store::RangePair{};
    } else if (o.multipleRangesWorking) {
      m_record.MultiRange = true;
    }
    if (rangeChoice == RangeChoice::Include || rangeChoice == RangeChoice::Exclude) {
      const common::FormatSettings& format = m_ctx.environment->format;
      if (kind == "D") {
        m_record.RangeFrom = common::DateToFileDate(true, store::FromDateValue(fromDate), format);
        m_record.RangeTo = common::DateToFileDate(true, store::FromDateValue(toDate), format);
      } else if (kind == "T") {
        m_record.RangeFrom = DisplayTimeToFile(fromText, format).value_or("    ");
        m_record.RangeTo = DisplayTimeToFile(toText, format).value_or("    ");
      } else {
        m_record.RangeFrom = TrimRight(fromText);
        m_record.RangeTo = TrimRight(toText);
      }
      const int w = m_record.Width;
      // The display width is 20 for fields wider than 20 and the field width for any width other
      // than 3. A width of 3 maps by code: A18 and B03 keep 3, the listed one-letter codes get 1,
      // and the rest get 2. For example, B12 at width 3 gets 1.
      m_record.DisplayWidth =
          w > 20 ? 20
          : w != 3 ? w
          : CodeIn(code(), {"A18", "B03"}) ? 3
          : CodeIn(code(), {"A16", "A17", "B12", "B13", "B15", "B16", "B17", "B18", "B20", "F06", "F08", "F09", "T01",
                           "X09"})
              ? 1
              : 2;
    }
  }
  // A field with a work date takes a date-range letter even when its range did not change.
  if (m_record.WorkFrom != store::kNoDate) takeDateRangeLetter();
  if (rangeOnly != m_record.RangeOnly) {
    m_record.RangeOnly = rangeOnly;
    o.rangeOnlyChanged = true;
  }
}

// A field with a payment (work) date range keys it by a letter of the pool,
// kept at position 19 of its range to; a per-cent column shares its base's.
void FieldEditForm::takeDateRangeLetter() {
  store::ReportDefinition& d = m_doc.definition;
  // A letter the field already holds is kept. A per-cent field without one borrows the letter of
  // the field whose match column points at it.
  std::optional<char> letter = store::DateRangeLetterPool::letterOf(m_record.DateRangeLetter);
  if (m_record.PerCent) {
    for (int n = 1; n <= store::ReportDefinition::kSlots && !letter; ++n) {
      const TFld& base = d.ReportFields[n];
      if (n != m_input.slot && base.inUse() && base.MatchColumn == m_record.Column)
        letter = store::DateRangeLetterPool::letterOf(base.DateRangeLetter);
    }
  }
  if (!letter) {
    // Otherwise the first unused letter is taken from the definition's pool and marked used there.
    letter = d.DateRangeLetters.firstUnused();
    if (letter) d.DateRangeLetters.markUsed(*letter);
  }
  if (!letter) return;  // all 20 in use: the field stays without one
  m_record.DateRangeLetter = std::string(1, *letter);
  // The letter is written into RangeTo only when it differs from the one already there.
  if (store::WorkLetterOf(m_record.RangeTo) != *letter) m_record.RangeTo = store::WithWorkLetter(m_record.RangeTo, *letter);
}

void FieldEditForm::storeSearch() {
  FieldEditOutcome& o = m_outcome;
  const std::string t1 = Trim(term1), t2 = Trim(term2);
  const store::SearchTerms stored = store::SearchTermsOf(m_record.RangeFrom, m_record.RangeTo);
  // One form for every change: the processor reads "+" at 19 as "both
  // terms", so the and/or choice is stored again whenever a term changes.
  if (t1 != stored.term1 || t2 != stored.term2 || joinedByAnd == m_openingOr) {
    o.searchChanged = true;
    m_record.RangeFrom = store::SearchRangeFrom(t1, joinedByAnd && !t2.empty());
    m_record.RangeTo = t2;
  }
  // Any non-blank term makes this a search range "X". Blank terms clear the range only if it was a
  // search, so another kind of range is left alone.
  if (!t1.empty() || !t2.empty()) {
    m_record.RangeType = "X";
  } else if (Trim(m_record.RangeType) == "X") {
    m_record.RangeType = " ";
    m_record.RangeFrom.clear();
    m_record.RangeTo.clear();
  }
}

void FieldEditForm::storeCaseNote() {
  // A case note stores Y or N as the designation. Only a change is written, and N also clears the
  // range ends.
  const std::string designation = caseNoteYes ? "Y" : "N";
  if (Trim(m_record.RangeType) == designation) return;
  m_record.RangeType = designation;
  m_outcome.changed = true;
  if (designation == "N") {
    m_record.RangeFrom.clear();
    m_record.RangeTo.clear();
  }
}

// False when the user would rather not update the matching column: the
// window closes with nothing to apply.
bool FieldEditForm::storePerCent(bool datesOrSortChanged) {
  if (!perCentVisible) return true;
  // An unchanged per-cent flag with no date or sort change needs no prompt. A per-cent field asks
  // about its dollar/hour partner, and a base with a match column asks about its % field.
  if (perCent == m_record.PerCent) {
    if (!datesOrSortChanged) return true;
    if (m_record.PerCent)
      return m_prompter.confirm("The matching dollar/hour field will be updated to reflect the changes you have made "
                                "here.\r\rProceed with Save?");
    if (m_record.MatchColumn > 0)
      return m_prompter.confirm(
          "The matching % field will be updated to reflect the changes you have made here.\r\rProceed with Save?");
    return true;
  }
  // A toggled flag is stored without a prompt, and the outcome records the change.
  m_record.PerCent = perCent;
  m_outcome.perCentChanged = true;
  return true;
}

}  // namespace vexo::designer
