/*
 * Applies a closed field editor's outcome to the document copy the editor worked on. apply picks
 * one path: nothing changed, a per-cent column dropped, a slot past the column boxes replaced, a
 * printed field moved into a free range-only slot, or a printed field updated in place. The
 * printed path redraws the box rows from the edited record, keeps the Ranges grid row, sort place
 * and per-cent partner in step, and repositions the field. Only then does it store the record and
 * recompute captions and widths. All paths share the document's slots, column boxes, range rows,
 * range count and sort table.
 */
#include "vexos/designer/field_codes.h"
#include "vexos/designer/field_edit_apply.h"

#include <exception>
#include <initializer_list>

#include "platform/ui/ui.h"
#include "vexos/designer/captions.h"
#include "vexos/designer/column_text.h"
#include "vexos/designer/shown_failure.h"
#include "vexos/designer/sort_places.h"
#include "vexos/designer/text_edits.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/range_text.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::ReportFamily;
using store::TFld;
using store::Trim;
using store::TrimRight;

// One box row of spaces, written wherever a row of a column box is cleared.
const std::string kBlankRow(kBoxRowWidth, ' ');

// The designations the Ranges grid lists (search terms are not among them).
bool listedRange(const TFld& f) { return HasDesignation(f) && Trim(f.RangeType) != "X"; }

// These two fields show only a to-date: their date text takes the "x" prefix, and "use for all"
// leaves their from-date alone.
bool throughOnly(const TFld& f) { return f.Code == "F43" || f.Code == "X61"; }

// A range as one field hands it to another: designation, kind, display
// width, from and to.
}  // namespace

// Reads slot `number` into the input's record; every adjustment below goes to that copy, never to
// the slot.
FieldEditInput PrepareFieldEdit(DesignDocument& document, const DesignContext& context, int number,
                                bool newFieldEdit) {
  FieldEditInput input;
  input.slot = number;
  input.newFieldEdit = newFieldEdit;
  input.record = document.definition.ReportFields[number];
  TFld& r = input.record;
  const std::string& code = r.Code;
  // F06, X06, B04 and every code starting with 'C' carry search terms; "or" is checked when
  // RangeFrom does not join them by "and".
  if (CodeIn(code, {"F06", "X06", "B04"}) || code.rfind('C', 0) == 0) input.orFlag = !store::SearchJoinedByAnd(r.RangeFrom);
  // A newly placed cases field with a three-letter F code not ending in 9 starts with invoice
  // status 2, except F10 and F41-F43. For example F05 gets 2, while F19 and F41 keep theirs.
  if (context.family == ReportFamily::Cases && newFieldEdit && code.size() == 3 && code[0] == 'F' && code[2] != '9' &&
      !CodeIn(code, {"F10", "F41", "F42", "F43"}))
    r.InvoiceStatus = 2;
  // True when the field has no sort place and the last sort place already holds a slot.
  input.sortTableFull = r.SortOrder == 0 && document.sortTable[kSortPlaces].slot != 0;
  // G01 is never range-only, whatever the slot held; transaction X02 with transaction type 4 is
  // always range-only.
  if (code == "G01") r.RangeOnly = false;
  if (context.family == ReportFamily::Transactions && code == "X02" && context.transactionType == 4) r.RangeOnly = true;
  input.showAddlCcas = context.family == ReportFamily::Cases && (code == "A12" || code == "A23");
  return input;
}

// Any std::exception thrown on the way is shown and turns into Failed, so the caller drops the
// copy and never keeps a half-applied edit.
FieldEditResult FieldEditApplier::apply(int number, const FieldEditForm& form) {
  try {
    const FieldEditOutcome& o = form.outcome();
    if (!o.changed) return FieldEditResult::Unchanged;
    // The field was a per-cent column and the box was unchecked: that column and its range row go,
    // and nothing else is applied.
    if (form.input().record.PerCent && o.perCentChanged && !form.record().PerCent) return removePerCentColumn(number);
    // Slots past the column boxes are range-only slots with no box, so the edited record replaces
    // the slot whole.
    if (number > kColumnBoxes) {
      // A range-only field keeps its slot; its row follows it.
      slot(number) = form.record();
      updateRangeRow(number, slot(number));
      return FieldEditResult::Applied;
    }
    if (form.record().RangeOnly) return applyRangeOnly(number, form);
    return applyPrinted(number, form);
  } catch (const std::exception& e) {
    platform::ui::showInformation(std::string("Unkown error attempting to edit field.\r") + e.what());
    return FieldEditResult::Failed;
  }
}

// ---- The field leaves the layout as a range-only field ------------------------------------------------------

FieldEditResult FieldEditApplier::applyRangeOnly(int number, const FieldEditForm& form) {
  // Takes the first free slot from kFirstRangeOnlySlot up to kSlots; the `!target` test stops the
  // loop at the first one found.
  TFld edited = form.record();
  int target = 0;
  for (int n = store::ReportDefinition::kFirstRangeOnlySlot; n <= store::ReportDefinition::kSlots && !target; ++n)
    if (!slot(n).inUse()) target = n;
  if (target == 0) {
    // Every range slot is taken: the field stays printed, as it was.
    platform::ui::showInformation(kRangeLimitText);
    return FieldEditResult::Failed;
  }
  // Copied before the column is removed, so the old record still tells whether a grid row already
  // exists for it.
  const TFld before = slot(number);
  clearFieldSlot(target);
  TFld& r = slot(target);
  // clearFieldSlot emptied the target, so only the name, caption, width, range and identity move
  // over; dates and sort order stay cleared.
  r.Code = edited.Code;
  r.Caption = edited.Caption;
  r.Width = edited.Width;
  TakeRange(r, edited);
  r.MultiRange = edited.MultiRange;
  r.CatalogueIndex = edited.CatalogueIndex;
  r.CmFileCode = edited.CmFileCode;
  r.CmFieldCode = edited.CmFieldCode;
  r.RightAligned = edited.RightAligned;
  // In row layout without a per-cent box, the lines spin gives the effective width; otherwise it
  // is the field's width.
  r.EffectiveWidth = rowLayout() && !form.perCentVisible ? form.lines.value : edited.Width;
  r.RangeOnly = true;
  // The sort change is checked against the printed slot while it still holds its column.
  SortPlaces(m_doc, m_ctx, m_prompter).checkSortChange(number, true, edited);
  // On failure the target slot is already filled, but the caller drops the whole copy.
  if (!layout().removeFieldFromColumn(number)) return FieldEditResult::Failed;
  // A field already listed in the grid keeps its row, pointed at the new slot; otherwise a row is
  // added, which a range-only slot always gets while fewer than kMaxRanges rows exist.
  const int row = listedRange(before) ? rowOf(number) : 0;
  if (row) {
    RangeRow& rr = m_doc.rangeRows[row];
    rr.designation = Trim(r.RangeType);
    rr.from = shownRangeValue(r, r.RangeFrom);
    rr.to = shownRangeValue(r, r.RangeTo);
    rr.multiple = r.MultiRange;
    rr.rangeOnly = true;
    rr.slot = target;
  } else {
    updateRangeRow(target, r);
    if (const int added = rowOf(target)) m_doc.rangeRows[added].rangeOnly = true;
  }
  // Box tags are numbered 100 + column, as addPerCentColumn sets them.
  revealNextColumn(100 + highestColumn());
  return FieldEditResult::Applied;
}

// ---- The field stays printed ----------------------------------------------------------------------------------

FieldEditResult FieldEditApplier::applyPrinted(int number, const FieldEditForm& form) {
  const FieldEditOutcome& o = form.outcome();
  TFld edited = form.record();
  const TFld before = slot(number);
  // Both draw from `edited` before it reaches the slot; showRanges may strip the range off
  // `edited` when it belongs on the matched column.
  showDateRows(number, edited, form);
  showRanges(number, edited, form);
  if (o.showAdditionalChanged) slot(number).UseAddlCcas = edited.UseAddlCcas;
  updateRangeRow(number, edited);
  // A per-cent column's sort is handled on its base slot: a per-cent field in slot 7 with base 3
  // gives sorted = 3.
  const int sorted = edited.PerCent && baseOf(number) ? baseOf(number) : number;
  if (o.sortChanged) SortPlaces(m_doc, m_ctx, m_prompter).checkSortChange(sorted, false, edited);
  // The sort place follows the option also when only the option changed, so
  // the next move to place 1 still sees a paginating field.
  if (edited.SortOrder >= 1 && edited.SortOrder <= kSortPlaces && m_doc.sortTable[edited.SortOrder].slot == sorted) {
    m_doc.sortTable[edited.SortOrder].option = edited.SortType;
    if (sorted != number) slot(sorted).SortType = edited.SortType;
    const std::string option = Trim(edited.SortType);
    // A transactions field is date-grouped when its sort option is one of the letters in this
    // list. For example "Q" sets the flag and "S" clears it.
    edited.DateGrouped = family() == ReportFamily::Transactions && option.size() == 1 &&
                         std::string("MmonQquaYyer").find(option[0]) != std::string::npos;
  }
  // insertFieldIntoColumn gets the edited record, since the slot still holds the old one; if it
  // fails, the edit as a whole is Failed.
  if (o.positionChanged && !RunShowingFailure("Unknown error repositioning fields.\r", [&] {
        return layout().insertFieldIntoColumn(number, false, &edited);
      }))
    return FieldEditResult::Failed;
  // Each panel's "use for all" needs the panel shown; the work panel also needs its checkbox
  // enabled.
  if (form.transaction.shown && form.transaction.allDates) applyTransactionDatesToAll(edited);
  if (form.billing.shown && form.billing.allDates) applyBillingDatesToAll(edited);
  if (form.work.shown && form.work.allDatesEnabled && form.work.allDates) applyWorkDatesToAll(edited);
  // checkSortChange may have renumbered the slot's sort order; `edited` takes that number so
  // storing it below does not undo the renumbering.
  if (o.sortChanged) edited.SortOrder = slot(number).SortOrder;
  slot(number) = edited;
  // Runs after the record is stored, because it reads and changes the stored slot.
  linkPerCentColumns(number, form);
  FieldEditResult result = FieldEditResult::Applied;
  // Per-cent newly checked without a matching column makes a new per-cent column; NoRoom still
  // counts as applied.
  if (slot(number).PerCent && !before.PerCent && o.matchedPerCentSlot == 0) {
    switch (addPerCentColumn(number, form)) {
      case PerCentAdd::Added: break;
      case PerCentAdd::NoRoom: result = FieldEditResult::NoPerCentRoom; break;
      case PerCentAdd::Failed: return FieldEditResult::Failed;
    }
  }
  // For these families, range row captions include the printed field's dates, so every listed
  // in-use, uncalculated slot outside sort order 9 gets its caption rebuilt.
  if (family() == ReportFamily::Cases || family() == ReportFamily::RevenueAllocation) {
    layout().fillComponentGrid();
    for (int r = 1; r <= m_doc.rangeCount; ++r) {
      const int s = m_doc.rangeRows[r].slot;
      if (s >= 1 && s <= store::ReportDefinition::kSlots && slot(s).inUse() && !slot(s).Calculated &&
          slot(s).SortOrder != 9)
        m_doc.rangeRows[r].caption = rangeRowCaption(slot(s));
    }
  }
  revealNextColumn(100 + highestColumn());
  // The calculated column goes one past the highest used column.
  m_doc.calcColumn = highestColumn() + 1;
  recalcReportWidth();
  return result;
}

FieldEditResult FieldEditApplier::removePerCentColumn(int number) {
  // The range row goes first, while the slot still identifies it.
  layout().removeRangeRowOf(number);
  return layout().removeFieldFromColumn(number) ? FieldEditResult::Applied : FieldEditResult::Failed;
}

// A day-count marker in TransFrom gives day-count text outside revenue allocation; anything else
// is a formatted date range.
std::string FieldEditApplier::dateRangeText(const TFld& f) const {
  if (f.TransFrom == store::kDayCountMarker && family() != ReportFamily::RevenueAllocation)
    return DayCountText(f.TransFromDays, f.TransToDays);
  return FormatDateRange(throughOnly(f) ? "x" : "", f.TransFrom, f.TransTo, environment().format);
}

// The column layout shows only width and lines in row 3. The row layout puts work dates in row 1,
// the additional-CCAs line or the transaction dates in row 2 (transaction dates are written last
// and win), and billing dates in row 3.
void FieldEditApplier::showDateRows(int number, const TFld& edited, const FieldEditForm& form) {
  ColumnBox& b = box(number);
  const common::FormatSettings& format = environment().format;
  if (!rowLayout()) {
    b.rows[3] = WidthLine(edited.Width, edited.Lines);
    return;
  }
  if (form.addlCcasVisible && form.addlCcasEnabled)
    b.rows[2] = form.addlCcas ? PadTo("    show additional", kBoxRowWidth) : kBlankRow;
  if (form.transaction.shown) {
    const std::string text = dateRangeText(edited);
    // Day-count text is used as it comes, without the leading space and padding.
    b.rows[2] = edited.TransFrom == store::kDayCountMarker && family() != ReportFamily::RevenueAllocation
                    ? text
                    : PadTo(" " + text, kBoxRowWidth);
  }
  if (form.billing.shown) b.rows[3] = PadTo(" " + FormatDateRange("", edited.BillFrom, edited.BillTo, format), kBoxRowWidth);
  if (form.work.shown) b.rows[1] = PadTo(" " + FormatDateRange("", edited.WorkFrom, edited.WorkTo, format), kBoxRowWidth);
}

// Rows 4 and 5 of a box show the field's range.
void FieldEditApplier::showRanges(int number, TFld& edited, const FieldEditForm& form) {
  const FieldEditOutcome& o = form.outcome();
  const int matched = o.matchedPerCentSlot;
  if (matched && !o.rangeAppliesToPercentages) {
    // The range belongs to the value: it lives on the matching column. An
    // edited record without a range leaves that column's range as it is.
    if (HasDesignation(edited)) {
      TFld& m = slot(matched);
      TakeRange(m, edited);
      showFieldRange(matched, m);
      updateRangeRow(matched, m);
    }
    box(number).rows[4] = box(number).rows[5] = kBlankRow;
    // The value column keeps no range of its own once its per-cent partner carries it.
    edited.RangeType = " ";
    edited.RangeFrom.clear();
    edited.RangeTo.clear();
    return;
  }
  if (HasDesignation(edited)) showFieldRange(number, edited);
  else box(number).rows[4] = box(number).rows[5] = kBlankRow;
  // A newly checked per-cent field whose range applies to percentages shows no range here:
  // addPerCentColumn moves that range to the new column.
  if (edited.PerCent && !form.input().record.PerCent && !matched && o.rangeAppliesToPercentages)
    box(number).rows[4] = box(number).rows[5] = kBlankRow;
}

// Grid rows are numbered from 1; 0 means the slot has no row.
int FieldEditApplier::rowOf(int number) const {
  for (int r = 1; r <= m_doc.rangeCount; ++r)
    if (m_doc.rangeRows[r].slot == number) return r;
  return 0;
}

// A valid catalogue index on an uncalculated field gives the catalogue label, with " (%)" for a
// per-cent column; any other field uses its own caption. Both start with a space.
std::string FieldEditApplier::rangeRowCaption(const TFld& f) const {
  std::string caption;
  if (f.CatalogueIndex >= 0 && f.CatalogueIndex <= catalogue().last() && !f.Calculated) {
    caption = " " + TrimRight(catalogue().labelText(f.CatalogueIndex));
    if (f.PerCent) caption += " (%)";
    caption = ExpandFieldCaption(family(), f.CatalogueIndex, caption);
  } else {
    caption = " " + Trim(f.Caption);
  }
  // Only printed fields (Column > 0) with a transaction from- or to-date get their date range
  // appended.
  if ((family() == ReportFamily::Cases || family() == ReportFamily::RevenueAllocation) && f.Column > 0 &&
      (f.TransFrom != store::kNoDate || f.TransTo != store::kNoDate))
    caption += " (" + Trim(dateRangeText(f)) + ")";
  return caption;
}

void FieldEditApplier::updateRangeRow(int number, const TFld& edited) {
  // A range-only slot always has its row, also without a designation: it
  // takes one of the report's ranges, and the row is where it is removed.
  const bool listed = listedRange(edited) || number >= store::ReportDefinition::kFirstRangeOnlySlot;
  int row = rowOf(number);
  // A new row goes at the end, and only while fewer than kMaxRanges exist; when the grid is full
  // the field gets no row, and the check below leaves the grid as it is.
  if (listed && row == 0 && m_doc.rangeCount < kMaxRanges) {
    row = ++m_doc.rangeCount;
    m_doc.rangeRows[row] = RangeRow{};
    m_doc.rangeRows[row].slot = number;
  }
  // A field that is no longer listed loses its row through the layout, which renumbers the grid.
  if (!listed) {
    if (row) layout().removeRangeRowOf(number);
    return;
  }
  if (!row) return;
  RangeRow& r = m_doc.rangeRows[row];
  r.caption = rangeRowCaption(edited);
  r.designation = Trim(edited.RangeType);
  r.from = shownRangeValue(edited, edited.RangeFrom);
  r.to = shownRangeValue(edited, edited.RangeTo);
  r.multiple = edited.MultiRange;
  r.rangeOnly = edited.RangeOnly;
}

// ---- Per-cent columns ----------------------------------------------------------------------------------------

void FieldEditApplier::appendPerCentMark(int number, bool rowZeroAnyway) {
  // The mark goes on row 0 when it fits strictly within the column text width and row 1 is blank,
  // or when the caller forces row 0; otherwise it goes on row 1.
  ColumnBox& b = box(number);
  const std::string row0 = TrimRight(b.rows[0]) + " (%)";
  const bool fits = m_ctx.measure->width(row0, TextStyle::Caption) < m_ctx.columnTextWidth;
  if ((fits && store::IsBlank(b.rows[1])) || rowZeroAnyway) b.rows[0] = PadTo(row0, kBoxRowWidth);
  else b.rows[1] = PadTo(TrimRight(b.rows[1]) + " (%)", kBoxRowWidth);
}

// Marks the edited field as the matched slot's per-cent column and records its place on the
// matched slot. Then it copies dates from the field to its partner in either direction.
void FieldEditApplier::linkPerCentColumns(int number, const FieldEditForm& form) {
  const int matched = form.outcome().matchedPerCentSlot;
  if (matched) {
    slot(number).Caption += " (%)";
    // An allocation payment field (X01, X02) takes the mark on row 0 whenever it fits, even if row
    // 1 is not blank.
    const bool payment = family() == ReportFamily::RevenueAllocation && (slot(number).Code == "X01" || slot(number).Code == "X02");
    const std::string row0 = TrimRight(box(number).rows[0]) + " (%)";
    const bool fits = m_ctx.measure->width(row0, TextStyle::Caption) < m_ctx.columnTextWidth;
    if (fits && (store::IsBlank(box(number).rows[1]) || payment)) box(number).rows[0] = PadTo(row0, kBoxRowWidth);
    else box(number).rows[1] = PadTo(TrimRight(box(number).rows[1]) + " (%)", kBoxRowWidth);
    slot(number).PerCent = true;
    slot(matched).MatchColumn = slot(number).Column;
    slot(matched).MatchLine = slot(number).Line;
  }
  // Both columns keep the same dates.
  const int other = slot(number).PerCent ? baseOf(number) : perCentColumnOf(number);
  if (!other) return;
  const TFld& from = slot(number);
  TFld& to = slot(other);
  const bool allocation = family() == ReportFamily::RevenueAllocation;
  box(other).rows[2] = box(number).rows[2];
  // Only revenue allocation shares work dates, and with them box rows 1 and 3.
  if (allocation) {
    box(other).rows[3] = box(number).rows[3];
    box(other).rows[1] = box(number).rows[1];
    to.WorkFrom = from.WorkFrom;
    to.WorkTo = from.WorkTo;
  }
  to.TransFrom = from.TransFrom;
  to.TransTo = from.TransTo;
  to.BillFrom = from.BillFrom;
  to.BillTo = from.BillTo;
  to.TransFromDays = from.TransFromDays;
  to.TransToDays = from.TransToDays;
}

// Only a free column box tagged 101 + highest can take the new column. For example, with 6 columns
// in use, it needs the box tagged 107.
FieldEditApplier::PerCentAdd FieldEditApplier::addPerCentColumn(int number, const FieldEditForm& form) {
  const int highest = highestColumn();
  int p = 0;
  for (int n = 1; n <= kColumnBoxes && !p; ++n)
    if (!slot(n).inUse() && box(n).tag == 101 + highest) p = n;
  if (p == 0) {
    platform::ui::showError("There is a limit of 21 fields.  The per cent field\rcannot be added at this time.");
    // The checkbox is undone on the stored slot, so the applied edit shows no per-cent.
    slot(number).PerCent = false;
    return PerCentAdd::NoRoom;
  }
  TFld& base = slot(number);
  clearFieldSlot(p);
  TFld& pc = slot(p);
  pc.Code = base.Code;
  pc.CatalogueIndex = base.CatalogueIndex;
  pc.Column = base.Column + 1;
  pc.Line = 1;
  pc.Caption = base.Caption + " (%)";
  pc.TransFrom = base.TransFrom;
  pc.TransTo = base.TransTo;
  pc.BillFrom = base.BillFrom;
  pc.BillTo = base.BillTo;
  pc.TransFromDays = base.TransFromDays;
  pc.TransToDays = base.TransToDays;
  const bool allocation = family() == ReportFamily::RevenueAllocation;
  pc.WorkFrom = allocation ? base.WorkFrom : store::kNoDate;
  pc.WorkTo = allocation ? base.WorkTo : store::kNoDate;
  pc.Kind = base.Kind;
  pc.DisplayWidth = base.DisplayWidth;
  pc.Width = base.Width;
  pc.EffectiveWidth = base.Width;
  pc.SortOrder = base.SortOrder;
  pc.PerCent = true;
  // The base stays the value column; the per cent belongs to the new column.
  base.PerCent = false;
  // The range moves to the new column, and so does its grid row.
  if (form.outcome().rangeAppliesToPercentages) {
    TakeRange(pc, base);
    base.RangeType = " ";
    base.RangeFrom.clear();
    base.RangeTo.clear();
    if (const int row = rowOf(number)) m_doc.rangeRows[row].slot = p;
  }
  ColumnBox& b = box(p);
  // Rows 0-3 (caption and dates) are copied; the range rows start blank and are redrawn only if
  // the new column has a range.
  for (int r = 0; r < 4; ++r) b.rows[static_cast<std::size_t>(r)] = box(number).rows[static_cast<std::size_t>(r)];
  b.rows[4] = b.rows[5] = kBlankRow;
  b.visible = true;
  b.allocationPayment = box(number).allocationPayment;
  appendPerCentMark(p, store::IsAllocationPaymentField(family(), pc.Code));
  if (HasDesignation(pc)) showFieldRange(p, pc);
  if (const int row = rowOf(p)) m_doc.rangeRows[row].caption = rangeRowCaption(pc);
  const bool placed = RunShowingFailure("Unknown error repositioning field or calculating widths.\r", [&] {
    // A column right after the highest already sits in the box found above, so it only needs its
    // tag and the report width; any other column is inserted and the columns shift.
    if (pc.Column != highest + 1) {
      TFld request = pc;
      return layout().insertFieldIntoColumn(p, false, &request);
    }
    b.tag = 100 + pc.Column;
    recalcReportWidth();
    return true;
  });
  if (!placed) return PerCentAdd::Failed;
  // The base records where the layout finally put its per-cent column.
  slot(number).MatchColumn = slot(p).Column;
  slot(number).MatchLine = slot(p).Line;
  return PerCentAdd::Added;
}

// ---- Use for all date ranges ------------------------------------------------------------------------------------

void FieldEditApplier::applyTransactionDatesToAll(const TFld& edited) {
  // The row arguments (2 transaction, 3 billing, 1 work) match the rows showDateRows draws.
  applyDatesToAll(edited, &TFld::TransFrom, &TFld::TransTo, 2);
}

void FieldEditApplier::applyBillingDatesToAll(const TFld& edited) {
  applyDatesToAll(edited, &TFld::BillFrom, &TFld::BillTo, 3);
}

void FieldEditApplier::applyWorkDatesToAll(const TFld& edited) { applyDatesToAll(edited, &TFld::WorkFrom, &TFld::WorkTo, 1); }

// Every field whose range of this kind has a to-date takes the edited
// range (a through-date field keeps its from-date); printed fields show it
// in `row` of their box.
void FieldEditApplier::applyDatesToAll(const TFld& edited, store::DateValue TFld::*from, store::DateValue TFld::*to,
                                       std::size_t row) {
  for (int n = 1; n <= store::ReportDefinition::kSlots; ++n) {
    TFld& f = slot(n);
    // Only slots whose to-date is above kDayCountMarker are changed.
    if (!f.inUse() || f.*to <= store::kDayCountMarker) continue;
    f.*to = edited.*to;
    const bool through = from == &TFld::TransFrom && throughOnly(f);
    if (!through) f.*from = edited.*from;
    // Range-only slots get the dates in their record only, since they have no box.
    if (n <= kColumnBoxes)
      box(n).rows[row] = PadTo(" " + FormatDateRange(through ? "x" : "", f.*from, f.*to, environment().format), kBoxRowWidth);
  }
}

}  // namespace vexo::designer
