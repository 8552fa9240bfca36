/*
 * Manages the designer's report columns: it drops a catalogue entry into an empty box, inserts or
 * moves fields so columns stay numbered without gaps, removes or deletes fields, and resets
 * widths. Each numbered box pairs a ColumnBox (shown rows, tag, visibility) with a TFld slot of
 * the report definition. The tag holds line times 100 plus column, and each repositioning rewrites
 * tags, slot columns and lines together. After a renumbering, calculated-field component lists,
 * per-cent ties and the component grid are brought in line with the new columns. Delete checks
 * references and asks before it clears range rows and sort places and takes the field out.
 */
#include "vexos/designer/column_layout.h"

#include <algorithm>
#include <exception>

#include "platform/ui/ui.h"
#include "vexos/designer/captions.h"
#include "vexos/designer/column_text.h"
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

// Doubling gives odd half-columns between real columns and odd half-rows above each line. An
// inserted field can then take a cell no existing field holds.
constexpr int kHalfColumns = 2 * kColumnBoxes;  // a new column opens between two

// Written into every row of a removed box so the box shows nothing.
const std::string kBlankRow(kBoxRowWidth, ' ');

// Codes a family lets a report hold more than once.
bool repeatable(ReportFamily family, const std::string& code) {
  // Codes arrive without their catalogue letter, so "cX21" comes in as "X21". For Cases every X or
  // F code may repeat. For RevenueAllocation only codes whose first two letters are in the list
  // below may repeat, and every other family allows none.
  if (code.empty()) return false;
  if (family == ReportFamily::Cases) return code[0] == 'X' || code[0] == 'F';
  if (family == ReportFamily::RevenueAllocation) {
    const std::string head = code.substr(0, 2);
    for (const char* pair : {"F1", "F3", "X0", "X1", "X2", "X3"})
      if (head == pair) return true;
  }
  return false;
}

// Zero-pads to the two-character column pieces of calculated component lists: 7 gives "07" and 12
// gives "12".
std::string twoDigits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

}  // namespace

// ---- Placing -----------------------------------------------------------------------------------------

bool ColumnLayout::isDuplicateField(int index) {
  const std::string code = catalogue().code(index).substr(1);
  if (repeatable(family(), code)) return false;
  for (const TFld& f : m_doc.definition.ReportFields) {
    // A field with SortOrder 9 never counts, so it does not block a second copy. The first real
    // match shows the message and ends the search.
    if (f.Code != code || f.SortOrder == 9) continue;
    platform::ui::showError("The field " + f.Caption + " has already been included" + "\r" +
                            "on this report and may not be duplicated.");
    return true;
  }
  return false;
}

// Refuses an index outside the catalogue, an entry not in front, or an entry that is not Enabled.
// Otherwise it takes the lowest-numbered visible box with a blank caption and returns that number,
// or nullopt when the drop is refused as a duplicate or no such box is left.
std::optional<int> ColumnLayout::getField(int index, bool entryInFront) {
  if (index < 0 || index > catalogue().last() || !entryInFront ||
      catalogue().state(index) != EntryState::Enabled) {
    platform::ui::showInformation("There is no field selected.");
    return std::nullopt;
  }
  for (int n = 1; n <= kColumnBoxes; ++n) {
    if (!box(n).visible || !box(n).captionBlank()) continue;
    if (!dropField(n, index)) return std::nullopt;
    return n;
  }
  platform::ui::showInformation("This report has reached its maximum of 21 fields.\rYou may not add another field at "
                                "this time.");
  return std::nullopt;
}

bool ColumnLayout::dropField(int number, int index) {
  // The duplicate check runs first, so a refused drop leaves the box untouched. The slot is filled
  // before the caption step, which writes its caption back into that slot.
  if (isDuplicateField(index)) return false;
  placeCatalogueField(number, index);
  captionFromCatalogue(number, index);
  // The box and the report width show the new field at once, also when the
  // edit that follows is left without a change; so does the next empty
  // column beside it.
  if (!rowLayout()) box(number).rows[3] = WidthLine(slot(number).Width, slot(number).Lines);
  recalcReportWidth();
  revealNextColumn(box(number).tag);
  return true;
}

void ColumnLayout::placeCatalogueField(int number, int index) {
  TFld& f = slot(number);
  const ColumnBox& b = box(number);
  f = TFld{};
  f.Code = catalogue().code(index).substr(1);
  f.Column = b.tag % 100;
  f.Line = rowLayout() ? b.tag / 100 : 1;
  const char kind = catalogue().layoutKind(index);
  // A blank catalogue kind is stored as "a".
  f.Kind = kind == ' ' ? "a" : std::string(1, kind);
  f.InvoiceStatus = 3;
  // Date fields start with a range from "010101" to the working date.
  if (f.Kind == "D") {
    f.RangeFrom = "010101";
    f.RangeTo = environment().workingDate;
  }
  f.CatalogueIndex = index;
  f.ColumnVisible = true;
  f.CmFieldCode.clear();
  // Only case manager entries whose catalogue code starts with 'm' carry extra data in their
  // caption. Three characters at 27 hold the file code, two at 30 the field code, and an "R" at 36
  // sets right alignment.
  if (family() == ReportFamily::CaseManager && catalogue().code(index).rfind('m', 0) == 0) {
    const std::string& caption = catalogue().caption(index);
    f.CmFileCode = store::TextAt(caption, 27, 3);
    f.CmFieldCode = store::TextAt(caption, 30, 2);
    f.RightAligned = store::TextAt(caption, 36, 1) == "R";
  }
  box(number).allocationPayment = store::IsAllocationPaymentField(family(), f.Code);
  // Width is set last because the date and time rule in setDefaultWidth reads the Kind set above.
  setDefaultWidth(index, number);
}

void ColumnLayout::setDefaultWidth(int index, int number) {
  TFld& f = slot(number);
  // DisplayWidth is what the box shows, and Width is what the report stores. Below 21 the display
  // keeps the catalogue width, while dates and times store 8 and others store at least 3, so a
  // one-character code gives Width 3 and DisplayWidth 1. From 21 up the display is capped at 20,
  // and a 492-wide entry stores 60 outside the case manager family.
  const int w = catalogue().layoutWidth(index);
  f.Width = w;
  f.DisplayWidth = w;
  if (w < 21) {
    f.Width = f.Kind == "D" || f.Kind == "T" ? 8 : std::max(w, 3);
  } else {
    f.DisplayWidth = 20;
    if (w == 492 && family() != ReportFamily::CaseManager) f.Width = 60;
  }
  // A range-only field keeps its EffectiveWidth.
  if (!f.RangeOnly) f.EffectiveWidth = f.Width;
}

void ColumnLayout::captionFromCatalogue(int number, int index) {
  // A leading space goes before the trimmed label. The slot caption is then rebuilt from the first
  // two box rows as the fitting left them.
  fitCaptionToColumn(number, index, " " + store::TrimRight(catalogue().labelText(index)));
  slot(number).Caption = SlotCaptionOfRows(box(number).rows[0], box(number).rows[1]);
}

// ---- Repositioning --------------------------------------------------------------------------------------

// Where the field goes: a new column left of the requested one, the top of
// that column, or the user decides.
ColumnLayout::Placement ColumnLayout::placementOf(const TFld& edited, int requestedColumn, int highest) const {
  if (!rowLayout()) return Placement::NewColumn;
  if (std::max(edited.Line, 1) > 1) return Placement::Stack;
  if (requestedColumn >= highest) return Placement::NewColumn;
  if (Trim(edited.Kind) == "N") return Placement::NewColumn;
  // Any in-use calculated field anywhere forces a new column, because that test comes before the
  // column match. Otherwise only the top field of the requested column is weighed: a numeric field
  // or G01 there, or wrapped text in the case manager family, also forces a new column. The user
  // is asked only when none of these applies.
  for (int n = 1; n <= kColumnBoxes; ++n) {
    const TFld& f = m_doc.definition.ReportFields[n];
    if (!f.inUse()) continue;
    if (f.Calculated) return Placement::NewColumn;
    if (f.Column != requestedColumn || f.Line != 1) continue;
    if (Trim(f.Kind) == "N" || f.Code == "G01") return Placement::NewColumn;
    if (family() == ReportFamily::CaseManager && edited.WrappedText) return Placement::NewColumn;
  }
  return Placement::Ask;
}

// Rebuilds every column and line number from a grid. It either inserts the box's field at its
// requested place or, with removing, takes it out and closes the gap. It returns false only when
// an exception is caught, and changes made before the exception are not undone.
bool ColumnLayout::insertFieldIntoColumn(int number, bool removing, TFld* edited) {
  try {
    // Per-cent ties and old columns are captured first, because the renumbering below rewrites the
    // columns both are read from.
    std::vector<PerCentLink> links;
    for (int b = 1; b <= kColumnBoxes; ++b)
      if (const int perCent = perCentColumnOf(b)) links.push_back({b, perCent});
    int oldColumn[kColumnBoxes + 1] = {};
    for (int b = 1; b <= kColumnBoxes; ++b) oldColumn[b] = slot(b).inUse() ? slot(b).Column : 0;

    int column = 1, line = 1;
    bool newColumn = false;
    if (removing) {
      clearFieldSlot(number);
      slot(number).Code.clear();
      box(number).rows.fill(kBlankRow);
      box(number).hint.clear();
      box(number).tag = kParkedTag;
      box(number).visible = false;
      slot(number).Column = kColumnBoxes;
      slot(number).Line = 1;
    } else {
      if (!edited) edited = &slot(number);
      int highest = 0;
      for (int n = 1; n <= kColumnBoxes; ++n)
        if (n != number && slot(n).inUse()) highest = std::max(highest, slot(n).Column);
      // With no other field in use, highest stays 0 and the field ends in column 1.
      column = std::clamp(edited->Column, 1, kColumnBoxes);
      line = rowLayout() ? std::clamp(edited->Line, 1, kColumnBoxes) : 1;
      switch (placementOf(*edited, column, highest)) {
        case Placement::NewColumn: newColumn = true; break;
        case Placement::Stack: newColumn = false; break;
        case Placement::Ask:
          newColumn = m_prompter.confirm("Place this field to the left of column " + std::to_string(column) +
                                         "? (Create a new column)" + "\r\r" +
                                         "(Selecting NO will insert this field at the top of column " +
                                         std::to_string(column) + ").");
          // Choosing a new column resets the effective width to the field's own width.
          if (newColumn) edited->EffectiveWidth = edited->Width;
          break;
      }
      // Keeps the field at most one column past the last used one: asking for column 9 with fields
      // up to column 4 gives column 5.
      column = std::min(column, highest + 1);
    }

    // Every other box at (2c, 2l); the field just left of its column or
    // just above the field at its line.
    int grid[kHalfColumns + 1][kHalfColumns + 1] = {};
    // Only boxes holding a field take part: an empty box on a field's place
    // would take that field's cell and leave the field unnumbered.
    for (int b = 1; b <= kColumnBoxes; ++b) {
      if (b == number || !slot(b).inUse()) continue;
      const int c = box(b).tag % 100;
      const int l = rowLayout() ? box(b).tag / 100 : 1;
      if (c >= 1 && c <= kColumnBoxes && l >= 1 && l <= kColumnBoxes) grid[2 * c][2 * l] = b;
    }
    if (!removing) {
      // A new column goes at half-column 2c-1, left of column c on the same line. A stacked field
      // goes at half-row 2l-1, above the field now at line l. For example, with three columns and
      // a new column asked at 2, the field ends as column 2, and the old columns 2 and 3 become 3
      // and 4.
      if (newColumn) grid[2 * column - 1][2 * line] = number;
      else grid[2 * column][2 * line - 1] = number;
    }

    int newColumnOf[kColumnBoxes + 1] = {};
    int o = 1;
    for (int half = 1; half <= kHalfColumns; ++half) {
      bool held = false;
      int i = 1;
      for (int cell = 1; cell <= kHalfColumns; ++cell) {
        const int b = grid[half][cell];
        if (b == 0) continue;
        held = true;
        slot(b).Column = o;
        newColumnOf[b] = o;
        if (rowLayout()) {
          slot(b).Line = i;
          box(b).tag = i * 100 + o;
          // highestLine is only ever raised here, never lowered.
          m_doc.highestLine = std::max(m_doc.highestLine, i);
        } else {
          box(b).tag = 100 + o;
        }
        // When the caller edits a copy rather than the slot, the copy also learns its new place. A
        // calculated slot also moves calcColumn.
        if (b == number && edited) {
          edited->Column = o;
          if (rowLayout()) edited->Line = i;
          if (slot(b).Calculated) m_doc.calcColumn = o;
        }
        if (rowLayout()) ++i;
      }
      if (held) ++o;
    }

    if (m_doc.definition.CalcFieldCount > 0) {
      // In each old column, the first box found decides the mapping. The removed box has no new
      // column, so its old column stays unmapped and references to it keep their number.
      int mapped[kColumnBoxes + 1] = {};  // old column -> new column
      for (int b = 1; b <= kColumnBoxes; ++b) {
        const int old = oldColumn[b];
        if (old >= 1 && old <= kColumnBoxes && mapped[old] == 0 && newColumnOf[b] != 0) mapped[old] = newColumnOf[b];
      }
      renumberCalculatedReferences(mapped);
    }
    // Each base field's tie is pointed at its per-cent field's new column and line. A pair where
    // either side is no longer in use is skipped.
    for (const PerCentLink& link : links) {
      if (!slot(link.base).inUse() || !slot(link.perCent).inUse()) continue;
      slot(link.base).MatchColumn = slot(link.perCent).Column;
      slot(link.base).MatchLine = slot(link.perCent).Line;
    }
    settleEmptyBoxes(true, removing ? number : 0);
    recalcReportWidth();
    // The component grid is refilled only for Cases and RevenueAllocation, and not when the placed
    // field is calculated.
    if ((family() == ReportFamily::Cases || family() == ReportFamily::RevenueAllocation) &&
        !slot(number).Calculated)
      fillComponentGrid();
    return true;
  } catch (const std::exception& e) {
    platform::ui::showInformation(std::string("Unknown error in repositioning subroutine.\r") + e.what());
    return false;
  }
}

// Calculated fields keep referring to the same fields: each two-digit
// column of their component lists follows the field that stood there, and
// each calculated column shows its description again.
void ColumnLayout::renumberCalculatedReferences(const int (&mapped)[kColumnBoxes + 1]) {
  store::ReportDefinition& d = m_doc.definition;
  for (int k = 1; k <= d.CalcFieldCount; ++k) {
    store::TCalcFld& calc = d.CalcFields[k];
    // Components hold two-digit column pieces starting at 0, 3, 6 and so on. With "01" at 0 and
    // "03" at 3, mapping 3 to 4 writes "04" at 3. Pieces that are not numbers, that lie outside
    // 1..kColumnBoxes, or that have no mapping stay as they are.
    for (std::size_t at = 0; at + 2 <= calc.Components.size(); at += 3) {
      const auto old = store::NumberOfPiece(calc.Components.substr(at, 2));
      if (!old || *old < 1 || *old > kColumnBoxes || mapped[*old] == 0) continue;
      calc.Components.replace(at, 2, twoDigits(mapped[*old]));
    }
    // Each calculated field then takes its slot's new column and, when it has components, shows
    // them again.
    if (calc.Slot >= 1 && calc.Slot <= kColumnBoxes && slot(calc.Slot).inUse()) {
      calc.Column = slot(calc.Slot).Column;
      if (!store::IsBlank(calc.Components)) showComponentColumns(calc.Slot, calc);
    }
  }
}

bool ColumnLayout::removeFieldFromColumn(int number) {
  // View-only documents refuse the removal.
  if (m_ctx.viewOnly) return false;
  TFld& f = slot(number);
  int companion = 0;
  // The companion is found from the match tag before anything moves, because removal retags every
  // box. Box numbers stay fixed, so the companion is removed second, and only if it still holds a
  // field.
  if (f.MatchColumn > 0) {
    const int tag = rowLayout() ? std::max(f.MatchLine, 1) * 100 + f.MatchColumn : 100 + f.MatchColumn;
    companion = boxWithTag(tag);
  }
  if (f.PerCent) {
    if (const int base = baseOf(number)) {
      // The per-cent column goes with its tie: a tie already written into
      // the base's range (characters 16-20) names a column no longer there.
      // (Revenue allocation keeps its payment letter in character 19.)
      TFld& b = slot(base);
      // Blanks RangeTo from kTiedValueWidth through index 19, skipping index 18 for
      // RevenueAllocation. Trailing blanks are then trimmed so a cleared tie shortens the range
      // text.
      for (std::size_t at = store::kTiedValueWidth; at < std::min<std::size_t>(b.RangeTo.size(), 20); ++at)
        if (at != 18 || family() != ReportFamily::RevenueAllocation) b.RangeTo[at] = ' ';
      if (b.RangeTo.size() > store::kTiedValueWidth) b.RangeTo = store::TrimRight(b.RangeTo);
      b.MatchColumn = 0;
      b.MatchLine = 0;
    }
  }
  if (!insertFieldIntoColumn(number, true)) return false;
  if (companion != 0 && companion != number && slot(companion).inUse())
    return insertFieldIntoColumn(companion, true);
  return true;
}

DeleteOutcome ColumnLayout::deleteField(int number) {
  // The delete stops for an empty box, for a calculated field (with no message), for a field whose
  // two-digit column appears in any calculated field's components, or when the user declines. Only
  // then are range rows, multiple ranges and sort places cleared and the field taken out of its
  // column.
  if (box(number).captionBlank() || !slot(number).inUse()) {
    platform::ui::showInformation("Please highlight the field you wish to delete.");
    return DeleteOutcome::NoField;
  }
  TFld& f = slot(number);
  if (f.Calculated) return DeleteOutcome::Calculated;
  const store::ReportDefinition& d = m_doc.definition;
  const std::string column = twoDigits(f.Column);
  for (int k = 1; k <= d.CalcFieldCount; ++k) {
    const std::string& components = d.CalcFields[k].Components;
    for (std::size_t at = 0; at + 2 <= components.size(); at += 3) {
      if (components.compare(at, 2, column) != 0) continue;
      platform::ui::showInformation("The field you wish to delete is referenced by the calculated field " +
                                    store::TrimRight(d.CalcFields[k].Name) +
                                    ".  It may not be deleted until that reference is removed.");
      return DeleteOutcome::Referenced;
    }
  }
  if (!m_prompter.confirm("Are you sure you want to remove the highlighted field from the report?"))
    return DeleteOutcome::Declined;
  // Looked up before anything is removed.
  const int perCent = perCentColumnOf(number);
  if (f.MatchColumn > 0 &&
      !m_prompter.confirm("This field has a matching per cent field which will also be deleted.\rProceed with this "
                          "operation?"))
    return DeleteOutcome::Declined;
  removeRangeRowOf(number);
  if (perCent) removeRangeRowOf(perCent);
  // The one multiple-range field's pairs go with it.
  if (f.MultiRange)
    for (store::RangePair& pair : m_doc.definition.MultipleRanges) pair = store::RangePair{};
  // The sort check gets a copy of the field as it stands before removal.
  TFld edited = f;
  SortPlaces(m_doc, m_ctx, m_prompter).checkSortChange(number, true, edited);
  return removeFieldFromColumn(number) ? DeleteOutcome::Deleted : DeleteOutcome::Declined;
}

void ColumnLayout::removeRangeRowOf(int number) {
  // Drops only the first range row for the slot, using rows numbered from 1. Later rows shift down
  // one and the freed last row is cleared: with rows 1-3 and row 2 matching, row 3 moves to 2 and
  // the count becomes 2.
  for (int r = 1; r <= m_doc.rangeCount; ++r) {
    if (m_doc.rangeRows[r].slot != number) continue;
    for (int next = r; next < m_doc.rangeCount; ++next) m_doc.rangeRows[next] = m_doc.rangeRows[next + 1];
    m_doc.rangeRows[m_doc.rangeCount] = RangeRow{};
    --m_doc.rangeCount;
    return;
  }
}

// ---- Widths ----------------------------------------------------------------------------------------------

void ColumnLayout::restoreDefaultWidths() {
  // Every field in a column gets that column's widest stored Width as its effective width, so
  // widths 8 and 12 in one column both become 12. Range-only fields neither count nor change.
  for (int column = 1; column <= kColumnBoxes; ++column) {
    int widest = 0;
    for (int n = 1; n <= kColumnBoxes; ++n) {
      const TFld& f = slot(n);
      if (f.inUse() && !f.RangeOnly && f.Column == column) widest = std::max(widest, f.Width);
    }
    for (int n = 1; n <= kColumnBoxes; ++n) {
      TFld& f = slot(n);
      if (f.inUse() && !f.RangeOnly && f.Column == column) f.EffectiveWidth = widest;
    }
  }
  recalcReportWidth();
}

void ColumnLayout::fillComponentGrid() {
  // Builds at most one row per column, from that column's lowest-numbered field in use. A
  // calculated field gives its caption, and a field with a transaction date range gives the range
  // text. Because of the break, a column whose first field has neither gets no row, even if a
  // later field does.
  m_doc.componentRows.clear();
  const common::FormatSettings& format = environment().format;
  for (int column = 1; column <= kColumnBoxes; ++column) {
    for (int n = 1; n <= kColumnBoxes; ++n) {
      const TFld& f = slot(n);
      if (!f.inUse() || f.Column != column) continue;
      if (f.Calculated) {
        m_doc.componentRows.push_back(ComponentRow{column, f.Caption, "", n, true});
      } else if (f.TransFrom != store::kNoDate || f.TransTo != store::kNoDate) {
        // The day-count marker in TransFrom selects day-count text. Otherwise F43 and X61 pass "x"
        // to FormatDateRange, and all other codes pass an empty string.
        const std::string text =
            f.TransFrom == store::kDayCountMarker
                ? DayCountText(f.TransFromDays, f.TransToDays)
                : FormatDateRange(f.Code == "F43" || f.Code == "X61" ? "x" : "", f.TransFrom, f.TransTo, format);
        m_doc.componentRows.push_back(ComponentRow{column, f.Caption, Trim(text), n, false});
      }
      break;
    }
  }
}

}  // namespace vexo::designer
