// The field property editor shown: its controls set up for the field's
// family, code, kind and place.
#include <algorithm>
#include <initializer_list>

#include "common/file_date.h"
#include "vexos/designer/field_codes.h"
#include "vexos/designer/field_edit_form.h"
#include "vexos/designer/time_text.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/range_text.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::ReportFamily;
using store::Trim;

// Codes whose number lies in [from, to] behind the letter ("F11"-"F18").
bool numberIn(const std::string& code, char letter, int from, int to) {
  // Accepts only three-character codes whose first character is `letter`. The two characters after
  // it are parsed by NumberOfPiece, and an empty result counts as outside the range. Example:
  // "F15" with 'F', 11, 18 gives 15, so true; "F1" fails the size check.
  if (code.size() != 3 || code[0] != letter) return false;
  const auto number = store::NumberOfPiece(code.substr(1));
  return number && *number >= from && *number <= to;
}

// These bounds are the widest span of the date pickers. They fill any date input that has no
// stored date.
const common::Date kFirstPickerDate{1981, 1, 1};
const common::Date kLastPickerDate{2079, 12, 31};

}  // namespace

// ---- Date grouping codes -------------------------------------------------------------------------------

std::string DateGroupingLetter(int code) {
  // Each tens digit (0-3) picks a group of four letters, and the units digit (1-3) picks the place
  // in that group. The fourth letter of each group is never returned. Example: 12 gives tens 1 and
  // period 2, so index 1*4+2-1 = 5. Any other code, including negative ones whose remainder is
  // below 1, gives a single blank.
  static const std::string kLetters = "MQY_mqy_oue_nar";
  const int period = code % 10, tens = code / 10;
  if (period < 1 || period > 3 || tens < 0 || tens > 3) return " ";
  return std::string(1, kLetters[static_cast<std::size_t>(tens * 4 + period - 1)]);
}

// Inverse of DateGroupingLetter over the same letter table. The match is case-sensitive, and
// surrounding blanks are trimmed first.
int DateGroupingCode(const std::string& letter) {
  static const std::string kLetters = "MQY_mqy_oue_nar";
  const std::string trimmed = Trim(letter);
  // Returns 0 for anything that isn't one character, for the group placeholder, and for an unknown
  // letter. DateGroupingLetter never yields a letter from 0.
  if (trimmed.size() != 1 || trimmed == "_") return 0;
  const std::size_t at = kLetters.find(trimmed[0]);
  if (at == std::string::npos) return 0;
  const int p = static_cast<int>(at) + 1;  // position from 1
  // p % 4 restores the units digit and p / 4 the tens. Example: index 5 gives p 6, so 2 + 10*1 =
  // 12, which DateGroupingLetter maps back to index 5.
  return p % 4 + 10 * (p / 4);
}

// ---- The form ---------------------------------------------------------------------------------------------

FieldEditForm::FieldEditForm(DesignDocument& document, const DesignContext& context, FieldEditInput input,
                             FieldEditDialogs& dialogs, Prompter& prompter)
    : m_doc(document),
      m_ctx(context),
      m_input(std::move(input)),
      m_record(m_input.record),
      m_dialogs(dialogs),
      m_prompter(prompter) {}

// Converts the environment's stored working date, using its format settings, into the value the
// date pickers hold.
store::DateValue FieldEditForm::workingDate() const {
  return store::ToDateValue(common::FileDateToDate(m_ctx.environment->workingDate, true, m_ctx.environment->format));
}

// Maps the enum onto the three panel members. The return after the switch covers values outside
// the enum by falling back to the transaction panel.
DatePanelState& FieldEditForm::panel(DatePanel which) {
  switch (which) {
    case DatePanel::Transaction: return transaction;
    case DatePanel::Billing: return billing;
    case DatePanel::Work: return work;
  }
  return transaction;
}

// One-shot request: the pending focus is handed out once and cleared, so a second call returns
// None until something sets it again.
EditorFocus FieldEditForm::takeFocusRequest() {
  const EditorFocus f = m_focus;
  m_focus = EditorFocus::None;
  return f;
}

// Reflects m_advDateOn, which setUpSortValues sets for date-grouped Transactions fields.
std::string FieldEditForm::advancedDateCaption() const {
  return m_advDateOn ? "Advanced &Date Options (on)" : "Advanced &Date Options (off)";
}

// Resets all controls, then runs the setup steps in a fixed order. The sort panel may hide date
// panels, and setUpDatePanels later reads those shown flags. setUpSortValues may clear the
// record's RangeOnly before rangeOnly is copied. m_showing is true only while this runs.
void FieldEditForm::show() {
  m_showing = true;
  // The outcome starts empty except for the and/or flag from the input. m_openingOr keeps the
  // value the dialog opened with.
  m_outcome = FieldEditOutcome{};
  m_outcome.orFlag = m_input.orFlag;
  m_openingOr = m_input.orFlag;
  joinedByAnd = !m_input.orFlag;
  m_closed = false;

  column = SpinState{m_record.Column, 1, kColumnBoxes, true, true, "column"};
  middle = SpinState{0, 1, 9, true, true, ""};
  lines = SpinState{0, 1, 99, true, true, "lines"};
  // Case Manager lets the lines spin go up to 500 instead of 99.
  if (family(ReportFamily::CaseManager)) lines.maximum = 500;
  dateFormat = m_ctx.environment->monthFirst ? "mm/dd/yy" : "dd/mm/yy";
  // Every panel starts visible with default state. The family and code setup below hides the ones
  // that don't apply.
  for (DatePanelState* p : {&transaction, &billing, &work}) {
    *p = DatePanelState{};
    p->shown = true;
  }
  transaction.caption = "    Transaction Dates";
  billing.caption = "    Billing Dates";
  work.caption = "    Work Dates";

  // Additional CCAs are offered only when the input asks for them. Offering them also stops
  // centring the range label.
  if (m_input.showAddlCcas) {
    addlCcasVisible = addlCcasEnabled = true;
    addlCcas = m_record.UseAddlCcas;
    rangeLabelCentred = false;
  }

  // Range-only fields skip sort and per-cent setup. Their layout values come from
  // setUpRangeOnlyField instead.
  if (m_record.RangeOnly) {
    setUpRangeOnlyField();
  } else {
    if (setUpSortPanel()) setUpSortValues();
    setUpPerCent();
  }
  // Copied after the sort setup, because setUpSortValues can clear m_record.RangeOnly for
  // date-grouped fields.
  rangeOnly = m_record.RangeOnly;
  const store::ReportDefinition& d = m_doc.definition;
  // List position 0 selects the first stored date list entry; -1 means the list is empty.
  if (family(ReportFamily::Cases) || family(ReportFamily::RevenueAllocation))
    transaction.listPosition = d.TDatesList.empty() ? -1 : 0;
  if (family(ReportFamily::RevenueAllocation)) {
    billing.listPosition = d.BDatesList.empty() ? -1 : 0;
    work.listPosition = d.WDatesList.empty() ? -1 : 0;
  }
  // m_addressType is cleared after the range panel so that setUpCasesDates alone decides it.
  setUpRangePanel();
  m_addressType = false;
  if (!m_record.RangeOnly) setUpDatePanels();
  // Removes the first "- " and trims, so a caption like "coordinat- ing" shows as "coordinating".
  std::string text = m_record.Caption;
  const std::size_t dash = text.find("- ");
  if (dash != std::string::npos) text.erase(dash, 2);
  caption = Trim(text);
  m_showing = false;
}

// Range-only fields get no date panels, sorting, per cent or editable layout. The middle spin
// still shows the row (at least 1) or the width, read-only.
void FieldEditForm::setUpRangeOnlyField() {
  m_movable = true;
  transaction.shown = billing.shown = work.shown = false;
  sortPanelEnabled = false;
  sortOrderGrey = true;
  layoutPanelEnabled = false;
  perCentVisible = false;
  column.enabled = middle.enabled = lines.enabled = false;
  middle.caption = store::FamilyHasRowLayout(m_ctx.family) ? "row" : "width";
  middle.value = store::FamilyHasRowLayout(m_ctx.family) ? std::max(m_record.Line, 1) : m_record.Width;
  lines.visible = false;
  sortType = SortTypeChoice::None;
  sortTypeEnabled = false;
  sortOrder = 0;
  rangeOnlyVisible = false;
  rangeOnlyLabelVisible = true;
}

// The family's sort rule; false when it leaves the field no sort at all.
bool FieldEditForm::setUpSortPanel() {
  // m_movable starts true and is lowered for codes that cannot be sorted. noSort keeps a stored
  // sort order in 0..kSortPlaces, else uses 0. Its false return makes show skip setUpSortValues.
  m_movable = true;
  const std::string& c = code();
  auto noSort = [this] {
    sortPanelEnabled = false;
    sortOrderGrey = true;
    m_movable = false;
    sortOrder = m_record.SortOrder >= 0 && m_record.SortOrder <= kSortPlaces ? m_record.SortOrder : 0;
    return false;
  };
  switch (m_ctx.family) {
    case ReportFamily::Cases:
      work.shown = false;
      advDateVisible = false;
      // For Cases, these three codes get no sort and no transaction panel; H01 also shows the case
      // note.
      if (CodeIn(c, {"Z99", "G01", "H01"})) {
        transaction.shown = false;
        if (c == "H01") caseNoteShown = true;
        return noSort();
      }
      // For Cases, only F and X codes keep the transaction panel, and those are neither sortable
      // nor movable. Every other code is sortable, with its dates hidden.
      if (CodeStartsWith(c, "F") || CodeStartsWith(c, "X")) {
        m_sortable = false;
        m_movable = false;
      } else {
        m_sortable = true;
        transaction.shown = false;
      }
      return true;
    case ReportFamily::DocketCalendar:
      m_sortable = true;
      advDateVisible = false;
      // Docket Calendar disables sort type items 1 to 3, so only item 0 stays available.
      sortTypeItemEnabled[1] = sortTypeItemEnabled[2] = sortTypeItemEnabled[3] = false;
      return true;
    case ReportFamily::CaseManager:
      m_sortable = true;
      advDateVisible = false;
      sortTypeItemEnabled[1] = sortTypeItemEnabled[2] = false;
      dontSubtotalCaption = "Don't paginate";
      return true;
    case ReportFamily::RevenueAllocation:
      // For Revenue Allocation, F05 has no sort and no date panels at all.
      if (c == "F05") {
        transaction.shown = billing.shown = work.shown = false;
        return noSort();
      }
      advDateVisible = false;
      // X codes, F11-F18, F31-F38 and F26 cannot be sorted; F26 alone stays movable. Sortable
      // codes hide all dates. X11/X21 keep only billing, F31-F38 keep only transaction, and other
      // non-payment fields lose only work.
      m_sortable = !CodeStartsWith(c, "X") && !numberIn(c, 'F', 11, 18) && !numberIn(c, 'F', 31, 38) && c != "F26";
      if (!m_sortable && c != "F26") m_movable = false;
      if (m_sortable) {
        transaction.shown = billing.shown = work.shown = false;
      } else if (c == "X11" || c == "X21") {
        transaction.shown = work.shown = false;
      } else if (CodeStartsWith(c, "F3")) {
        billing.shown = work.shown = false;
      } else if (!store::IsAllocationPaymentField(m_ctx.family, c)) {
        work.shown = false;
      }
      return true;
    case ReportFamily::Transactions: {
      // For Transactions, codes beginning A-D are always sortable. Other codes are sortable unless
      // their two-character head or the whole code is in the lists. F01, X01, X02 and F02 enable
      // the advanced date options.
      const std::string head = c.substr(0, 2);
      m_sortable = std::string("ABCD").find(c[0]) != std::string::npos ||
                   (!CodeIn(head, {"F1", "F4", "F9", "X2", "X3", "X4"}) && !CodeIn(c, {"F05", "F06", "F99", "X05", "X06"}));
      if (CodeIn(c, {"F01", "X01", "X02", "F02"})) advDateEnabled = true;
      // X02 under transaction type 4 is unsortable with range-only locked. enableRangeInputs
      // repeats the same test so the lock holds.
      if (c == "X02" && m_ctx.transactionType == 4) {
        m_sortable = false;
        rangeOnlyEnabled = false;
      }
      if (!m_sortable) m_movable = false;
      return true;
    }
  }
  // Reached only for family values outside the cases above, which keep the sort panel with default
  // flags.
  return true;
}

void FieldEditForm::setUpSortValues() {
  const std::string& c = code();
  const bool transactions = family(ReportFamily::Transactions);
  // Only orders 1..kSortPlaces are kept; anything else, including 0, means no sort order.
  sortOrder = m_record.SortOrder >= 1 && m_record.SortOrder <= kSortPlaces ? m_record.SortOrder : 0;
  // Unsortable fields get no pagination and no sort type. The five listed Transactions codes also
  // grey the sort panel, and F06/X06 show search.
  if (!m_sortable) {
    m_paginateAllowed = false;
    sortTypeVisible = false;
    if (transactions && CodeIn(c, {"F05", "F06", "F99", "X05", "X06"})) {
      sortPanelEnabled = false;
      sortOrderGrey = true;
      if (c == "F06" || c == "X06") searchShown = true;
    }
    return;
  }
  if (transactions && Trim(m_record.RangeType) == "X") searchShown = true;
  switch (m_ctx.family) {
    case ReportFamily::RevenueAllocation:
      // Pagination is allowed per family. For Transactions that means A-D codes, F codes outside
      // F11-F18 and F40-F44, and X01-X09. Families not listed always allow it.
      m_paginateAllowed = !CodeStartsWith(c, "X") && !numberIn(c, 'F', 11, 18);
      break;
    case ReportFamily::Transactions:
      m_paginateAllowed = std::string("ABCD").find(c[0]) != std::string::npos ||
                          (CodeStartsWith(c, "F") && !numberIn(c, 'F', 11, 18) && !numberIn(c, 'F', 40, 44)) ||
                          numberIn(c, 'X', 1, 9);
      break;
    default: m_paginateAllowed = true; break;
  }
  // Sort type item 0 is disabled for sort orders 2 to 5, or when pagination is not allowed.
  if ((sortOrder >= 2 && sortOrder <= 5) || !m_paginateAllowed) sortTypeItemEnabled[0] = false;
  const std::string option = Trim(m_record.SortType);
  // The stored sort type letter P, S or O picks the choice; anything else means None.
  sortType = option == "P"   ? SortTypeChoice::Paginate
             : option == "S" ? SortTypeChoice::Subtotal
             : option == "O" ? SortTypeChoice::SubtotalOnly
                             : SortTypeChoice::None;
  // For date-grouped Transactions fields, the sort type holds a grouping letter instead. Example:
  // "Q" is at index 1, giving code 2 and so None; a code above 20 (tens 2 or 3) gives Paginate.
  // Range-only is then forced off in both form and record.
  if (transactions && m_record.DateGrouped) {
    m_advDateOn = true;
    if (option.size() == 1 && std::string("mMqQyYouenar").find(option[0]) != std::string::npos) {
      m_advDateCode = DateGroupingCode(option);
      sortType = m_advDateCode > 20 ? SortTypeChoice::Paginate : SortTypeChoice::None;
      m_advDateOpeningCode = m_advDateCode;
    }
    rangeOnly = false;
    m_record.RangeOnly = false;
    rangeOnlyEnabled = false;
  }
  // Case Manager shows no sort type as DontSubtotal, whose caption was set to "Don't paginate" in
  // setUpSortPanel.
  if (family(ReportFamily::CaseManager) && sortType == SortTypeChoice::None) sortType = SortTypeChoice::DontSubtotal;
}

// Row-layout families use the middle spin as a row (1..9, or 1..10 for Case Manager) and hide
// lines except in Case Manager. Otherwise it is a width, editable only for the listed codes.
void FieldEditForm::setUpLayoutSpins() {
  const std::string& c = code();
  column.value = m_record.Column;
  if (store::FamilyHasRowLayout(m_ctx.family)) {
    middle.caption = "row";
    middle.value = std::max(m_record.Line, 1);
    middle.minimum = 1;
    middle.maximum = family(ReportFamily::CaseManager) ? 10 : 9;
    if (!family(ReportFamily::CaseManager)) lines.visible = false;
    return;
  }
  const bool docket = family(ReportFamily::DocketCalendar);
  middle.caption = "width";
  middle.value = m_record.Width;
  middle.enabled = CodeStartsWith(c, "C") || CodeStartsWith(c, "D") ||
                   CodeIn(c, {"A02", "A03", "B02", "B04", "A20", "A23", "A21", "A22", "F05", "F06", "X05", "X06"}) ||
                   numberIn(c, 'B', 30, 36) ||
                   (docket && CodeIn(c, {"F20", "F21", "F25", "F31", "F32", "F33", "F23", "F30"}));
  // Width maximum is 50 for non-docket B04 and C codes, else 99. The minimum is 4 for docket F20,
  // 20 for docket F31, and 10 for everything else.
  middle.maximum = !docket && (c == "B04" || CodeStartsWith(c, "C")) ? 50 : 99;
  middle.minimum = docket && c == "F20" ? 4 : docket && c == "F31" ? 20 : 10;
  lines.caption = "lines";
  lines.enabled = (docket && CodeIn(c, {"F20", "F21", "F30", "F31", "F32", "F33"})) ||
                  (!docket && CodeIn(c, {"F05", "F06", "X05", "X06"}));
  // A disabled lines spin shows 1. When enabled with no stored value, it shows 99 outside the
  // docket calendar or for docket F31, else 1.
  if (!lines.enabled) lines.value = 1;
  else if (m_record.Lines == 0) lines.value = !docket || c == "F31" ? 99 : 1;
  else lines.value = m_record.Lines;
  perCentVisible = false;
}

// Only row-layout families reach the per-cent logic. Per cent is offered for Cases F/X codes
// outside the excluded list, and for Revenue Allocation F1/X0 codes, but only when MatchColumn is
// 0.
void FieldEditForm::setUpPerCent() {
  if (!store::FamilyHasRowLayout(m_ctx.family)) {
    perCentVisible = false;
    return;
  }
  const std::string& c = code();
  bool offered = false;
  if (family(ReportFamily::Cases))
    offered = (CodeStartsWith(c, "F") || CodeStartsWith(c, "X")) &&
              !CodeIn(c, {"X71", "X72", "X73", "X77", "X78", "X92", "X94", "X81", "X82", "X83", "X87", "X88", "Z99"});
  else if (family(ReportFamily::RevenueAllocation))
    offered = CodeStartsWith(c, "F1") || CodeStartsWith(c, "X0");
  if (offered && m_record.MatchColumn == 0) {
    perCentVisible = perCentEnabled = true;
    perCent = m_record.PerCent;
    lines.visible = false;
    restoreVisible = false;
    columnWidthMode = false;
    return;
  }
  perCentEnabled = false;
  // Revenue Allocation F26 and X codes still show the stored per cent, but disabled.
  if (family(ReportFamily::RevenueAllocation) && (c == "F26" || CodeStartsWith(c, "X"))) {
    perCentVisible = true;
    perCent = m_record.PerCent;
    return;
  }
  // Otherwise the lines spin becomes the column width editor for the field's column.
  perCentVisible = false;
  columnWidthMode = true;
  lines.caption = " width";
  lines.visible = lines.enabled = true;
  lines.minimum = 1;
  lines.maximum = family(ReportFamily::CaseManager) ? 500 : 99;
  // The column is clamped before indexing columnWidths. A nonzero document width wins over the
  // record's width, and the result is kept as the opening width.
  const int col = std::clamp(column.value, 1, kColumnBoxes);
  columnLabel = "col " + std::to_string(col);
  lines.value = m_doc.columnWidths[col] != 0 ? m_doc.columnWidths[col] : m_record.Width;
  m_openingColumnWidth = lines.value;
  restoreVisible = true;
}

// ---- The range panel ----------------------------------------------------------------------------------------

void FieldEditForm::setUpRangePanel() {
  // Each family decides whether ranges apply. For Case Manager only display widths under 20
  // qualify. Transactions excludes five codes, plus C codes and B04 when their designation is X.
  const std::string& c = code();
  const std::string designation = Trim(m_record.RangeType);
  const std::string kind = Trim(m_record.Kind);
  switch (m_ctx.family) {
    case ReportFamily::Cases: rangePanelEnabled = c != "Z99"; break;
    case ReportFamily::DocketCalendar: rangePanelEnabled = true; break;
    case ReportFamily::CaseManager: rangePanelEnabled = m_record.DisplayWidth < 20; break;
    case ReportFamily::RevenueAllocation: rangePanelEnabled = c != "F05"; break;
    case ReportFamily::Transactions:
      rangePanelEnabled = !CodeIn(c, {"F05", "F06", "X05", "X06", "F99"}) &&
                          !((CodeStartsWith(c, "C") || c == "B04") && designation == "X");
      break;
  }
  // A disabled panel has no choice, and enableRangeInputs(false) also clears the multiple-range
  // state.
  if (!rangePanelEnabled) {
    rangeChoice = RangeChoice::None;
    rangeChoiceEnabled = false;
    enableRangeInputs(false);
  } else {
    if (family(ReportFamily::Transactions) && (CodeStartsWith(c, "C") || c == "B04")) searchOffered = true;
    rangeChoice = RangeChoice::None;
    // A choice is read only when both stored ends are non-blank. The designation's 1-based place
    // in kFolded, divided by 4, gives it: places 1-3 give 0, 4-7 give 1 and 8-10 give 2. An
    // unknown letter gives 0.
    if (!store::IsBlank(m_record.RangeFrom) && !store::IsBlank(m_record.RangeTo)) {
      static const std::string kFolded = "inoJKI_FGE";
      const std::size_t at = designation.size() == 1 ? kFolded.find(designation[0]) : std::string::npos;
      const int position = at == std::string::npos ? 0 : static_cast<int>(at) + 1;
      rangeChoice = static_cast<RangeChoice>(position / 4);
    }
    // The invoice choice appears for Cases numeric F codes not ending in 9, without per cent, and
    // outside the four codes. InvoiceStatus 0 maps to Invoiced, 1 to NonInvoiced, and any other
    // value to All.
    if (family(ReportFamily::Cases) && kind == "N" && CodeStartsWith(c, "F") && c.size() == 3 && c[2] != '9' &&
        !m_record.PerCent && !CodeIn(c, {"F10", "F41", "F42", "F43"})) {
      invoiceEnabled = true;
      invoice = m_record.InvoiceStatus == 0   ? InvoiceChoice::Invoiced
                : m_record.InvoiceStatus == 1 ? InvoiceChoice::NonInvoiced
                                              : InvoiceChoice::All;
    }
    // A display width of 3 is narrowed to 1 or 2 except for A18 and B03. A width of 0 or less lets
    // the input take kRangeTextWidth.
    int width = m_record.DisplayWidth;
    if (width == 3 && c != "A18" && c != "B03")
      width = CodeIn(c, {"A00", "A16", "A17", "B12", "B13", "B15", "B16", "B17", "B18", "B20", "F06", "F08", "F09",
                        "T01", "X09"})
                  ? 1
                  : 2;
    maxLength = width > 0 ? width : static_cast<int>(store::kRangeTextWidth);
    // Kind D gives date pickers spanning the full picker range, T gives time texts starting at
    // "0:00", and anything else gives text, upper case for kind C.
    if (kind == "D") {
      rangeInput = RangeInput::Date;
      fromDate = store::ToDateValue(kFirstPickerDate);
      toDate = store::ToDateValue(kLastPickerDate);
    } else if (kind == "T") {
      rangeInput = RangeInput::Time;
      fromText = toText = "0:00";
    } else {
      rangeInput = RangeInput::Text;
      upperCase = kind == "C";
      if (family(ReportFamily::Transactions) && m_ctx.transactionType == 0 && c == "F09") includeEnabled = false;
    }
    // Any designation other than blank or N loads the stored ends. A blank date end uses the last
    // picker date, and numeric "to" texts are cut to 15 characters. Search (X) designations leave
    // the texts alone.
    const bool designated = !designation.empty() && designation != "N";
    if (designated) {
      const common::FormatSettings& format = m_ctx.environment->format;
      if (kind == "D") {
        fromDate = store::ToDateValue(common::FileDateToDate(Trim(m_record.RangeFrom), true, format));
        toDate = store::IsBlank(m_record.RangeTo)
                     ? store::ToDateValue(kLastPickerDate)
                     : store::ToDateValue(common::FileDateToDate(Trim(m_record.RangeTo), true, format));
      } else if (kind == "T") {
        fromText = Trim(FileTimeToDisplay(m_record.RangeFrom, format));
        toText = Trim(FileTimeToDisplay(m_record.RangeTo, format));
      } else if (designation != "X") {
        fromText = m_record.RangeFrom;
        toText = kind == "N" ? m_record.RangeTo.substr(0, std::min<std::size_t>(m_record.RangeTo.size(), 15))
                             : m_record.RangeTo;
      }
      // The multiple-range flag is taken only for designated fields; enableRangeInputs then shows
      // it or clears it.
      m_outcome.multipleRangesWorking = m_record.MultiRange;
    }
    enableRangeInputs(designated);
  }
  // Search terms are read from the stored ends whether or not the panel is enabled.
  if (designation == "X") {
    const store::SearchTerms terms = store::SearchTermsOf(m_record.RangeFrom, m_record.RangeTo);
    term1 = terms.term1;
    term2 = terms.term2;
    m_openingOr = m_outcome.orFlag;
  }
}

void FieldEditForm::enableRangeInputs(bool enabled) {
  rangeInputsEnabled = enabled;
  // Range-only stays locked for X02 under transaction type 4 and for date-grouped Transactions
  // fields, even when inputs are enabled.
  const bool locked = (family(ReportFamily::Transactions) && code() == "X02" && m_ctx.transactionType == 4) ||
                      (family(ReportFamily::Transactions) && m_record.DateGrouped);
  rangeOnlyEnabled = enabled && !locked;
  if (code() == "H01" && enabled) caseNoteYes = Trim(m_record.RangeType) == "Y";
  // Narrow non-date fields outside the list show the multiple-range panel. Nothing here hides it
  // again once shown.
  if (m_record.DisplayWidth < 9 && Trim(m_record.Kind) != "D" &&
      !CodeIn(code(), {"A00", "A16", "A19", "B12", "B20", "B21", "B24", "E05", "E06", "X92", "X94", "F02", "T01"}))
    multRngPanelShown = true;
  multRngEnabled = enabled;
  // Disabling clears the multiple-range state in both the control and the outcome; enabling
  // restores the working flag.
  if (enabled) {
    multRng = m_outcome.multipleRangesWorking;
  } else {
    multRng = false;
    m_outcome.multipleRangesWorking = false;
  }
}

// ---- The date panels --------------------------------------------------------------------------------------

void FieldEditForm::setUpDatePanels() {
  // Only Cases and Revenue Allocation have date panels. The layout spins follow, and row layouts
  // re-run setUpPerCent so its lines and column settings override those the spins just made.
  switch (m_ctx.family) {
    case ReportFamily::Cases: setUpCasesDates(); break;
    case ReportFamily::RevenueAllocation: setUpAllocationDates(); break;
    default: transaction.shown = billing.shown = work.shown = false; break;
  }
  setUpLayoutSpins();
  if (store::FamilyHasRowLayout(m_ctx.family)) setUpPerCent();
}

// Cases never show billing or work dates. For the transaction panel, a from value above
// kDayCountMarker is a date, one equal to it switches to a day count, and anything lower means the
// first picker date.
void FieldEditForm::setUpCasesDates() {
  billing.shown = false;
  work.shown = false;
  const std::string& c = code();
  const store::DateValue first = store::ToDateValue(kFirstPickerDate), last = store::ToDateValue(kLastPickerDate);
  if (transaction.shown) {
    transaction.caption = "    Transaction Dates";
    transaction.numberOfDaysVisible = true;
    // F43 and X61 ignore any stored from date and collapse the from input to a fixed label.
    const bool throughOnly = c == "F43" || c == "X61";
    if (m_record.TransFrom > store::kDayCountMarker && !throughOnly) {
      transaction.from = m_record.TransFrom;
    } else if (m_record.TransFrom == store::kDayCountMarker) {
      transaction.allDates = false;
      transaction.allDatesVisible = false;
      transaction.numberOfDays = true;
      transaction.spinButtonVisible = false;
      transaction.fromDays = m_record.TransFromDays;
      transaction.from = first;
    } else {
      transaction.from = first;
      if (throughOnly) {
        transaction.fromCollapsed = true;
        transaction.toLabel = "from 01/01/1981       to   ";
      }
    }
    // The to side follows the same rule: a marker value loads the day count and leaves the picker
    // at its last date.
    if (m_record.TransTo > store::kDayCountMarker) transaction.to = m_record.TransTo;
    else if (m_record.TransTo == store::kDayCountMarker) transaction.toDays = m_record.TransToDays, transaction.to = last;
    else transaction.to = last;
  }
  // A caption of exactly "Address type" after trimming disables the sort type.
  m_addressType = Trim(m_record.Caption) == "Address type";
  if (m_addressType) sortTypeEnabled = false;
}

// Revenue Allocation panels replace kNoDate ends with the picker bounds. F26 hides the transaction
// panel, and the caption follows X01, X02 or X03. The work panel opens with all dates enabled but
// unchecked.
void FieldEditForm::setUpAllocationDates() {
  const std::string& c = code();
  const store::DateValue first = store::ToDateValue(kFirstPickerDate), last = store::ToDateValue(kLastPickerDate);
  auto dates = [&](DatePanelState& p, store::DateValue from, store::DateValue to) {
    p.from = from == store::kNoDate ? first : from;
    p.to = to == store::kNoDate ? last : to;
  };
  if (c == "F26") transaction.shown = false;
  if (billing.shown) dates(billing, m_record.BillFrom, m_record.BillTo);
  if (transaction.shown) {
    transaction.caption = c == "X01"   ? "    Payment Dates"
                          : c == "X02" ? "    Adjustment Dates"
                          : c == "X03" ? "    Retainer Transfer Dates"
                                       : "    Transaction Dates";
    dates(transaction, m_record.TransFrom, m_record.TransTo);
  }
  if (work.shown) {
    dates(work, m_record.WorkFrom, m_record.WorkTo);
    work.allDatesEnabled = true;
    work.allDates = false;
  }
}

}  // namespace vexo::designer
