/*
 * Edits one calculated-field entry of the report definition at a time. Opening or creating an
 * entry fills m_doc.calcEdit with the entry index, a creating flag, an OK-enabled flag and a
 * snapshot of the entry. Each setter then changes the entry in place and recomputes OK against
 * that snapshot. Components are kept as text in three-character pieces: two column digits plus
 * "Y", or "N" when that column is hidden. OK validates the entry, then places a new column box or
 * updates the existing one, keeps the Ranges grid in step and rehides component columns; cancel
 * restores the snapshot, and delete removes the column and renumbers later entries.
 */
#include "vexos/designer/calc_field_editor.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/ui/ui.h"
#include "vexos/designer/column_layout.h"
#include "vexos/designer/shown_failure.h"
#include "vexos/designer/sort_places.h"
#include "vexos/designer/text_edits.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::TCalcFld;
using store::TFld;
using store::Trim;

// Entry names are stored padded to this width, so the names list holds padded text and Trim is
// applied wherever a name is shown or compared.
constexpr int kNameWidth = 36;
constexpr int kMaxCalc = store::ReportDefinition::kMaxCalcFields;
constexpr char kCalcTraceName[] = "Q#W$E";  // the field name the developer's trace follows
const char kRepositioningFailed[] = "Unknown error repositioning field or calculating widths.\r";

// Pads to the two digits used by component pieces: 7 gives "07", 12 gives "12".
std::string twoDigits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

// The two-digit columns of a component list, in order.
std::vector<int> componentColumns(const std::string& components) {
  // Reads the list in steps of three, taking the two column digits and skipping the hidden flag:
  // "03Y12N" gives {3, 12}. Pieces that are not a number or are 0 are skipped, and a trailing
  // fragment under two characters is ignored.
  std::vector<int> columns;
  for (std::size_t at = 0; at + 2 <= components.size(); at += 3)
    if (const auto n = store::NumberOfPiece(components.substr(at, 2)); n && *n > 0) columns.push_back(*n);
  return columns;
}

}  // namespace

// ---- Opening ---------------------------------------------------------------------------------------------

bool CalcFieldEditor::canCreate() const {
  // Two limits are checked: the number of calculated entries, and the number of column boxes in
  // use, which blocks at 21 as the message says.
  if (m_doc.definition.CalcFieldCount >= kMaxCalc) {
    platform::ui::showError(
        "Adding another calculated field would exceed the limit of 12 calculated fields on a report.\r\rYou will "
        "have to remove an existing calculated field before you add a new one.");
    return false;
  }
  int holding = 0;
  for (int n = 1; n <= kColumnBoxes; ++n)
    if (m_doc.definition.ReportFields[n].inUse()) ++holding;
  if (holding > 20) {
    platform::ui::showInformation(
        "This report has reached its maximum of 21 fields.\rYou will have to remove an existing field in order to "
        "add another field at this time.");
    return false;
  }
  return true;
}

void CalcFieldEditor::create(const std::string& name) {
  store::ReportDefinition& d = m_doc.definition;
  // A new entry always takes the index after the last one, which cancel relies on when it drops
  // it. ComboIndex becomes the 1-based position of its just-appended name. The edit opens with
  // creating and OK both true.
  const int k = ++d.CalcFieldCount;
  d.ClearCalcFieldSlot(k);
  TCalcFld& calc = d.CalcFields[k];
  calc.Name = PadTo(name, kNameWidth);
  // The default column is m_doc.calcColumn, which OK and delete set to one past the highest
  // column.
  calc.Column = m_doc.calcColumn;
  m_doc.calcFieldNames.push_back(calc.Name);
  calc.ComboIndex = static_cast<int>(m_doc.calcFieldNames.size());
  m_doc.calcEdit = CalcEdit{k, true, true, calc};
}

void CalcFieldEditor::rename(const std::string& name) {
  if (!isOpen()) return;
  TCalcFld& calc = entry();
  // Rename keeps three places in step: the padded entry name, its item in the names list when
  // ComboIndex is in range, and the caption of its box when it has one in use, refitted with a
  // leading blank.
  calc.Name = PadTo(Trim(name), kNameWidth);
  if (calc.ComboIndex >= 1 && calc.ComboIndex <= static_cast<int>(m_doc.calcFieldNames.size()))
    m_doc.calcFieldNames[static_cast<std::size_t>(calc.ComboIndex - 1)] = calc.Name;
  if (calc.Slot >= 1 && calc.Slot <= kColumnBoxes && slot(calc.Slot).inUse()) {
    slot(calc.Slot).Caption = Trim(name);
    fitCaptionToColumn(calc.Slot, -1, " " + Trim(name));
  }
  // OK is enabled without comparing to the snapshot.
  m_doc.calcEdit.okEnabled = true;
}

bool CalcFieldEditor::open(int item) {
  close();
  store::ReportDefinition& d = m_doc.definition;
  int k = 0;
  // Entries are found by ComboIndex, their place in the names list, not by their index; `item` is
  // that 1-based place.
  for (int e = 1; e <= d.CalcFieldCount && !k; ++e)
    if (d.CalcFields[e].ComboIndex == item) k = e;
  // A missing or blank-named entry was deleted meanwhile; the message shows the list's name for
  // it, or the bare number when the item is out of range.
  if (!k || store::IsBlank(d.CalcFields[k].Name)) {
    const std::string text =
        item >= 1 && item <= static_cast<int>(m_doc.calcFieldNames.size())
            ? Trim(m_doc.calcFieldNames[static_cast<std::size_t>(item - 1)])
            : std::to_string(item);
    platform::ui::showInformation("The calculated field " + text + " has already been deleted.");
    return false;
  }
  // The column is refreshed from the entry's box before the snapshot is taken, so a column moved
  // by other layout edits does not enable OK.
  d.CalcFields[k].Column = slot(d.CalcFields[k].Slot).Column;
  m_doc.calcEdit = CalcEdit{k, false, false, d.CalcFields[k]};
  return true;
}

// ---- Changing the open entry -----------------------------------------------------------------------------

void CalcFieldEditor::changed() { m_doc.calcEdit.okEnabled = m_doc.calcEdit.creating || entry() != m_doc.calcEdit.snapshot; }

bool CalcFieldEditor::componentSelected(int row) const {
  // A row is selected when its column number appears in the entry's component list; rows match by
  // column, not by position.
  if (!isOpen() || row < 0 || row >= static_cast<int>(m_doc.componentRows.size())) return false;
  const std::vector<int> columns = componentColumns(m_doc.definition.CalcFields[m_doc.calcEdit.entry].Components);
  return std::find(columns.begin(), columns.end(), m_doc.componentRows[static_cast<std::size_t>(row)].column) !=
         columns.end();
}

bool CalcFieldEditor::componentHidden(int row) const {
  if (!componentSelected(row)) return false;
  const std::string& components = m_doc.definition.CalcFields[m_doc.calcEdit.entry].Components;
  const std::string column = twoDigits(m_doc.componentRows[static_cast<std::size_t>(row)].column);
  // Finds the piece for the row's column and reads its flag: with "05Y07N", the row of column 7 is
  // hidden.
  for (std::size_t at = 0; at + 3 <= components.size(); at += 3)
    if (components.compare(at, 2, column) == 0) return components[at + 2] == 'N';
  return false;
}

int CalcFieldEditor::selectedCount() const {
  return isOpen() ? static_cast<int>(componentColumns(m_doc.definition.CalcFields[m_doc.calcEdit.entry].Components).size())
                  : 0;
}

// The component list rebuilt in grid order, with `row` set as asked.
void CalcFieldEditor::rebuildComponentText(int row, bool selected, bool hidden) {
  // Pieces come out in grid row order, not click order, and actionTexts takes its "first" column
  // from that order. The row asked for gets the given state and every other row keeps its own.
  // With "05Y", selecting the row of column 7 gives "05Y07Y"; listed columns that match no grid
  // row are dropped.
  std::string text;
  for (int r = 0; r < static_cast<int>(m_doc.componentRows.size()); ++r) {
    const bool on = r == row ? selected : componentSelected(r);
    if (!on) continue;
    const bool off = r == row ? hidden : componentHidden(r);
    text += twoDigits(m_doc.componentRows[static_cast<std::size_t>(r)].column) + (off ? "N" : "Y");
  }
  entry().Components = text;
  changed();
}

bool CalcFieldEditor::toggleComponent(int row) {
  if (!isOpen() || row < 0 || row >= static_cast<int>(m_doc.componentRows.size())) return false;
  const bool selected = componentSelected(row);
  const ComponentRow& component = m_doc.componentRows[static_cast<std::size_t>(row)];
  // Only an existing entry has a box it could select; a new one cannot refer to itself yet.
  // Deselecting is always allowed, and a new selection starts unhidden.
  if (!selected && !m_doc.calcEdit.creating && component.slot == entry().Slot) {
    platform::ui::showInformation("A calculated field cannot refer to itself!.");
    return false;
  }
  rebuildComponentText(row, !selected, false);
  return true;
}

void CalcFieldEditor::toggleHidden(int row) {
  if (!componentSelected(row)) return;
  // The Hide column only acts on selected rows.
  rebuildComponentText(row, true, !componentHidden(row));
}

std::vector<std::string> CalcFieldEditor::actionTexts() const {
  // Items are indexed by action number, and "__" marks the choices that need exactly two columns.
  // With one column, item 1 reads "Duplicate selected column". With columns 3 and 5, item 2 reads
  // "Subtract column 5 from column 3" and item 3 the reverse. Three or more columns leave the
  // placeholders in place.
  const int count = selectedCount();
  std::vector<std::string> items = {"< Select Action >",
                                    "Add selected columns",
                                    "Subtract column __ from column __",
                                    "Subtract column __ from column __",
                                    "Multiply selected columns",
                                    "Divide column __ by column __ ...",
                                    "Divide column __ by column __ ..."};
  if (count == 1 || count == 2) {
    const std::vector<int> columns = componentColumns(m_doc.definition.CalcFields[m_doc.calcEdit.entry].Components);
    const std::string c1 = std::to_string(columns[0]);
    const std::string c2 = count == 2 ? std::to_string(columns[1]) : "__";
    items[1] = count == 1 ? "Duplicate selected column" : "Add selected columns";
    if (count == 2) {
      items[2] = "Subtract column " + c2 + " from column " + c1;
      items[3] = "Subtract column " + c1 + " from column " + c2;
      items[5] = "Divide column " + c1 + " by column " + c2 + " ...";
      items[6] = "Divide column " + c2 + " by column " + c1 + " ...";
    }
  }
  return items;
}

// Choice 1 maps to "I" and 2 to "E"; anything else maps to no range. RangeChoiceOf below is its
// inverse for those values.
std::string CalcFieldEditor::RangeKindOfChoice(int choice) { return choice == 1 ? "I" : choice == 2 ? "E" : ""; }

int CalcFieldEditor::RangeChoiceOf(const std::string& kind) { return kind == "I" ? 1 : kind == "E" ? 2 : 0; }

void CalcFieldEditor::componentCellClicked(int row, int column) {
  if (!isOpen()) return;
  if (column == kComponentHide) toggleHidden(row);
  else toggleComponent(row);
}

bool CalcFieldEditor::resultFormatEditable() const {
  return isOpen() && HasResultFormat(m_doc.definition.CalcFields[m_doc.calcEdit.entry].Action);
}

bool CalcFieldEditor::rangeTextsEditable() const {
  return isOpen() && RangeChoiceOf(m_doc.definition.CalcFields[m_doc.calcEdit.entry].RangeKind) != 0;
}

bool CalcFieldEditor::setAction(int action) {
  // Action 0 clears the choice and needs no components. Any other action needs at least one
  // component; a text still holding "_" is refused, as is multiply (4) with a single column.
  if (!isOpen() || action < 0 || action > 6) return false;
  if (action > 0 && selectedCount() == 0) {
    platform::ui::showInformation("Please select 1 or more component fields first.");
    return false;
  }
  const std::vector<std::string> items = actionTexts();
  if (action > 0 && (items[static_cast<std::size_t>(action)].find('_') != std::string::npos ||
                     (action == 4 && selectedCount() == 1))) {
    platform::ui::showError("Not a valid choice.");
    return false;
  }
  entry().Action = action;
  // An action without a result format resets the stored format to 0.
  if (!HasResultFormat(action)) entry().ResultFormat = 0;
  changed();
  return true;
}

// Out-of-range values are clamped, not refused: setWidth(40) stores 25, and setDecimals(-1) stores
// 0.
void CalcFieldEditor::setClamped(int store::TCalcFld::*member, int value, int low, int high) {
  if (!isOpen()) return;
  entry().*member = std::clamp(value, low, high);
  changed();
}
void CalcFieldEditor::setColumn(int column) { setClamped(&store::TCalcFld::Column, column, 1, 30); }
void CalcFieldEditor::setWidth(int width) { setClamped(&store::TCalcFld::Width, width, 6, 25); }
void CalcFieldEditor::setDecimals(int decimals) { setClamped(&store::TCalcFld::Decimals, decimals, 0, 4); }
void CalcFieldEditor::setSort(int sort) { setClamped(&store::TCalcFld::SortOrder, sort, 0, 5); }
void CalcFieldEditor::setFormat(int format) { setClamped(&store::TCalcFld::ResultFormat, format, 0, 2); }
void CalcFieldEditor::setRange(const std::string& kind, const std::string& from, const std::string& to) {
  if (!isOpen()) return;
  // The kind is stored as given, trimmed. An empty kind clears both bounds; otherwise the bounds
  // are stored trimmed and only checked at OK.
  const std::string k = Trim(kind);
  entry().RangeKind = k;
  entry().RangeFrom = k.empty() ? "" : Trim(from);
  entry().RangeTo = k.empty() ? "" : Trim(to);
  changed();
}

// ---- OK ------------------------------------------------------------------------------------------------------

int CalcFieldEditor::calcSlotOfColumn(int column) const {
  // Gives the first in-use calculated box in the column, or 0 when there is none.
  for (int n = 1; n <= kColumnBoxes; ++n) {
    const TFld& f = m_doc.definition.ReportFields[n];
    if (f.inUse() && f.Calculated && f.Column == column) return n;
  }
  return 0;
}

// Whether the open field depends on itself through calculated fields, in
// a circle of any length; `other` names the calculated field it uses on
// the way round.
bool CalcFieldEditor::circularReference(std::string& other) const {
  // For each component column that is itself a calculated field, a depth-first walk with an
  // explicit stack follows what that field uses; reaching the open entry means a loop. `seen`
  // stops a loop that does not pass through the open entry from running forever. If A uses B, B
  // uses C and C uses A, opening A reports B, the direct component, not C.
  const store::ReportDefinition& d = m_doc.definition;
  const int self = m_doc.calcEdit.entry;
  const int selfSlot = d.CalcFields[self].Slot;
  if (m_doc.calcEdit.creating || selfSlot < 1) return false;  // not yet a column anything can use
  auto entryOfSlot = [&](int s) {
    for (int k = 1; k <= d.CalcFieldCount; ++k)
      if (d.CalcFields[k].Slot == s) return k;
    return 0;
  };
  for (int column : componentColumns(d.CalcFields[self].Components)) {
    const int first = entryOfSlot(calcSlotOfColumn(column));
    if (!first) continue;
    // Walk what `first` uses, all the way down.
    std::vector<int> pending = {first};
    // Sized for 1-based entry indices.
    std::vector<bool> seen(static_cast<std::size_t>(kMaxCalc + 1), false);
    while (!pending.empty()) {
      const int k = pending.back();
      pending.pop_back();
      if (k == self) {
        other = Trim(d.CalcFields[first].Name);
        return true;
      }
      if (seen[static_cast<std::size_t>(k)]) continue;
      seen[static_cast<std::size_t>(k)] = true;
      for (int used : componentColumns(d.CalcFields[k].Components))
        if (const int next = entryOfSlot(calcSlotOfColumn(used))) pending.push_back(next);
    }
  }
  return false;
}

bool CalcFieldEditor::ok(CalcControl* failedAt) {
  CalcControl unused;
  // Checks run in a fixed order and stop at the first failure. Each failure shows a message and
  // sets the control to focus; `at` is None on success or when nothing is open, and a null
  // failedAt writes to a local.
  CalcControl& at = failedAt ? *failedAt : unused;
  at = CalcControl::None;
  if (!isOpen()) return false;
  TCalcFld& calc = entry();
  const std::string name = Trim(calc.Name);
  if (calc.Action == 0) {
    platform::ui::showError(
        "Please select an Action to describe what this calculated field should do with the columns it references.");
    at = CalcControl::Action;
    return false;
  }
  const int count = selectedCount();
  if (count > kMaxCalcComponents) {
    platform::ui::showError("You are only allowed to reference a maximum of 6 fields.");
    at = CalcControl::Components;
    return false;
  }
  // More than two columns fit only add (1) or multiply (4).
  if (count > 2 && calc.Action != 1 && calc.Action != 4) {
    platform::ui::showError(
        "The number of component fields you have specified is not compatible with the action you have chosen.");
    at = CalcControl::Action;
    return false;
  }
  if (!m_doc.calcEdit.creating) {
    const std::vector<int> columns = componentColumns(calc.Components);
    // Self-reference here means the entry's own box column appears among its components.
    if (std::find(columns.begin(), columns.end(), slot(calc.Slot).Column) != columns.end()) {
      platform::ui::showInformation("A calculated field cannot refer to itself!.");
      at = CalcControl::Components;
      return false;
    }
    std::string other;
    if (circularReference(other)) {
      platform::ui::showError("Circular reference error!\r\rThis calculated field (" + name +
                              ") uses another calculated " + "field (" + other + ") to obtain its result.  However, " +
                              other + " depends on " + name + " for its calculated result." + "\r" + "\r" +
                              "This makes no sense and will cause the report to crash.  Please redesign your report.");
      at = CalcControl::Components;
      return false;
    }
  }
  if (calc.RangeKind == "I" || calc.RangeKind == "E") {
    // The range limit counts only for an entry that had no range before, since one that had a
    // range already holds a row.
    const bool hadRange = !m_doc.calcEdit.creating && !Trim(m_doc.calcEdit.snapshot.RangeKind).empty();
    if (m_doc.rangeCount >= kMaxRanges && !hadRange) {
      platform::ui::showInformation(kRangeLimitText);
      at = CalcControl::Range;
      return false;
    }
    const auto from = RangeNumber(calc.RangeFrom), to = RangeNumber(calc.RangeTo);
    if (!from || !to) {
      // Names the From text unless From parsed, in which case it names To.
      platform::ui::showError("'" + Trim(from ? calc.RangeTo : calc.RangeFrom) + "' is not a valid floating point value");
      at = CalcControl::Range;
      return false;
    }
    // From may exceed To by at most 0.00005: from 1.00004 to 1 passes, while from 1.0001 to 1
    // fails.
    if (*from - *to > 0.00005) {
      platform::ui::showError("Range values out of order!");
      at = CalcControl::Range;
      return false;
    }
  }
  // The developer's trace of the steps below, for a field of the trace's
  // name and only with the trace set on.
  const bool trace = environment().developerTrace && name == kCalcTraceName;
  auto step = [trace](const std::string& text) {
    if (trace) platform::ui::showPlain(text);
  };
  step("Finished warning messages. CalcFldIdx =" + std::to_string(m_doc.calcEdit.entry));
  // On failure the editor stays open, so the user can correct the entry or cancel.
  const bool placed = m_doc.calcEdit.creating ? placeNew() : update();
  if (!placed) return false;
  step("Finised parsing component fields");
  step("Finished adding listbox");
  hideComponentColumns();
  step("Finished refreshing listboxes");
  close();
  step("Finished call to KeepOnCalcTab");
  step("About to enable Save button");
  return true;
}

// Every column shown, then each component marked "N" hides its column.
void CalcFieldEditor::hideComponentColumns() {
  store::ReportDefinition& d = m_doc.definition;
  // Visibility is rebuilt from scratch over all entries, so a column unhidden in one entry stays
  // hidden while another entry marks it "N".
  for (TFld& f : d.ReportFields) f.ColumnVisible = true;
  for (int k = 1; k <= d.CalcFieldCount; ++k) {
    const std::string& components = d.CalcFields[k].Components;
    for (std::size_t at = 0; at + 3 <= components.size(); at += 3) {
      if (components[at + 2] != 'N') continue;
      const auto column = store::NumberOfPiece(components.substr(at, 2));
      if (!column) continue;
      for (int n = 1; n <= kColumnBoxes; ++n)
        if (slot(n).inUse() && slot(n).Column == *column) slot(n).ColumnVisible = false;
    }
  }
}

// PlaceNewCalcField: the box after the highest column takes the field; it
// then moves to the column the entry asks for.
bool CalcFieldEditor::placeNew() {
  TCalcFld& calc = entry();
  const int k = m_doc.calcEdit.entry;
  // The target is an unused box already tagged 101 + highest, or else the first unused box; with
  // no free box, nothing is placed.
  const int highest = highestColumn();
  int target = 0;
  for (int n = 1; n <= kColumnBoxes && !target; ++n)
    if (m_doc.boxes[n].tag == 101 + highest && !slot(n).inUse()) target = n;
  for (int n = 1; n <= kColumnBoxes && !target; ++n)
    if (!slot(n).inUse()) target = n;
  if (!target) return false;
  box(target).tag = 101 + highest;
  box(target).visible = true;
  clearFieldSlot(target);
  TFld& f = slot(target);
  // The code follows the entry index, so entry 3 gets 2 * (3 - 1) = 4; delete renumbers it the
  // same way.
  f.Code = store::CalculatedFieldCode(2 * (k - 1));
  f.Column = highest + 1;
  f.Line = 1;
  f.Width = calc.Width;
  f.EffectiveWidth = calc.Width;
  f.Kind = "N";
  f.Calculated = true;
  f.Caption = Trim(calc.Name);
  f.RangeType = calc.RangeKind.empty() ? " " : calc.RangeKind;
  f.RangeFrom = calc.RangeFrom;
  f.RangeTo = calc.RangeTo;
  f.CatalogueIndex = k;
  calc.Slot = target;
  fitCaptionToColumn(target, -1, " " + Trim(calc.Name));
  if (!store::IsBlank(calc.Components)) showComponentColumns(target, calc);
  setColumnRangeText(target, f.RangeType, f.RangeFrom, f.RangeTo);
  syncRangeRow(target);
  // A requested sort goes through SortPlaces; when refused, the entry takes the box's sort order
  // instead.
  if (calc.SortOrder != 0) {
    TFld edited = f;
    edited.SortOrder = calc.SortOrder;
    if (!SortPlaces(m_doc, m_ctx, m_prompter).checkSortChange(target, false, edited)) calc.SortOrder = f.SortOrder;
  }
  // The column is clamped: 0 gives 1, and 50 with a highest column of 8 gives 9, which leaves the
  // box at the end. Only a wanted column at or before the highest moves the box, and the column is
  // read back because insertion decides where it lands.
  const int wanted = std::clamp(calc.Column, 1, highest + 1);
  const bool placed = RunShowingFailure(kRepositioningFailed, [&] {
    if (wanted <= highest) {
      TFld edited = slot(target);
      edited.Column = wanted;
      edited.Line = 1;
      if (!ColumnLayout(m_doc, m_ctx, m_prompter).insertFieldIntoColumn(target, false, &edited)) return false;
      slot(target).Column = edited.Column;
    }
    recalcReportWidth();
    return true;
  });
  if (!placed) return false;
  calc.Column = slot(target).Column;
  // Runs after placement so the next empty column follows the new highest one.
  revealNextColumn(100 + highestColumn());
  ColumnLayout(m_doc, m_ctx, m_prompter).fillComponentGrid();
  m_doc.calcColumn = highestColumn() + 1;
  return true;
}

// UpdateCalcField: the slot follows the entry; a changed column repositions it.
bool CalcFieldEditor::update() {
  TCalcFld& calc = entry();
  const int s = calc.Slot;
  // Update moves the box only when the column changed, clamped to 1 through the highest column, so
  // no new column is added past the end. Sort goes through SortPlaces only when it differs from
  // the snapshot.
  if (s < 1 || s > kColumnBoxes) return false;
  TFld& f = slot(s);
  f.Width = calc.Width;
  f.EffectiveWidth = calc.Width;
  f.Caption = Trim(calc.Name);
  f.RangeType = calc.RangeKind.empty() ? " " : calc.RangeKind;
  f.RangeFrom = calc.RangeFrom;
  f.RangeTo = calc.RangeTo;
  setColumnRangeText(s, f.RangeType, f.RangeFrom, f.RangeTo);
  syncRangeRow(s);
  if (calc.SortOrder != m_doc.calcEdit.snapshot.SortOrder) {
    TFld edited = f;
    edited.SortOrder = calc.SortOrder;
    if (!SortPlaces(m_doc, m_ctx, m_prompter).checkSortChange(s, false, edited)) calc.SortOrder = f.SortOrder;
  }
  const bool placed = RunShowingFailure(kRepositioningFailed, [&] {
    if (calc.Column == f.Column) return true;
    TFld edited = f;
    edited.Column = std::clamp(calc.Column, 1, highestColumn());
    edited.Line = 1;
    return ColumnLayout(m_doc, m_ctx, m_prompter).insertFieldIntoColumn(s, false, &edited);
  });
  if (!placed) return false;
  calc.Column = slot(s).Column;
  if (!store::IsBlank(calc.Components)) showComponentColumns(s, calc);
  recalcReportWidth();
  ColumnLayout(m_doc, m_ctx, m_prompter).fillComponentGrid();
  m_doc.calcColumn = highestColumn() + 1;
  return true;
}

// SyncCalcRangeRow: the Ranges grid keeps the calculated field's range.
void CalcFieldEditor::syncRangeRow(int s) {
  const TCalcFld& calc = entry();
  const bool has = !Trim(calc.RangeKind).empty();
  int row = 0;
  // Range rows are 1-based up to rangeCount and are matched to the box by slot.
  for (int r = 1; r <= m_doc.rangeCount && !row; ++r)
    if (m_doc.rangeRows[r].slot == s) row = r;
  if (!has) {
    if (row) ColumnLayout(m_doc, m_ctx, m_prompter).removeRangeRowOf(s);
    return;
  }
  if (!row) {
    // At the row limit nothing is added; ok has already refused a new range in that case.
    if (m_doc.rangeCount >= kMaxRanges) return;
    row = ++m_doc.rangeCount;
    m_doc.rangeRows[row] = RangeRow{};
    // The caption is set only when a row is created; later edits change only the range values.
    m_doc.rangeRows[row].caption = " " + Trim(calc.Name);
    m_doc.rangeRows[row].slot = s;
  }
  RangeRow& r = m_doc.rangeRows[row];
  r.designation = calc.RangeKind;
  r.from = calc.RangeFrom;
  r.to = calc.RangeTo;
  r.multiple = false;
}

// ---- Cancel and Delete --------------------------------------------------------------------------------------------

void CalcFieldEditor::close() { m_doc.calcEdit = CalcEdit{}; }

void CalcFieldEditor::cancel() {
  if (!isOpen()) return;
  store::ReportDefinition& d = m_doc.definition;
  const int k = m_doc.calcEdit.entry;
  // An entry being created is always the last one, so dropping it means lowering the count and
  // popping the last name.
  if (m_doc.calcEdit.creating) {
    // Only the last entry is ever being created.
    d.ClearCalcFieldSlot(k);
    --d.CalcFieldCount;
    if (!m_doc.calcFieldNames.empty()) m_doc.calcFieldNames.pop_back();
  } else {
    // Before OK only rename reaches beyond the entry, so the box caption and the names-list item
    // are put back with the snapshot.
    const TCalcFld before = m_doc.calcEdit.snapshot;
    d.CalcFields[k] = before;
    if (before.Slot >= 1 && before.Slot <= kColumnBoxes && slot(before.Slot).inUse()) {
      slot(before.Slot).Caption = Trim(before.Name);
      if (before.ComboIndex >= 1 && before.ComboIndex <= static_cast<int>(m_doc.calcFieldNames.size()))
        m_doc.calcFieldNames[static_cast<std::size_t>(before.ComboIndex - 1)] = before.Name;
      fitCaptionToColumn(before.Slot, -1, " " + Trim(before.Name));
      if (!store::IsBlank(before.Components)) showComponentColumns(before.Slot, before);
    }
  }
  close();
}

bool CalcFieldEditor::deleteField() {
  if (!isOpen()) return false;
  store::ReportDefinition& d = m_doc.definition;
  const int k = m_doc.calcEdit.entry;
  // A new entry has no box or references, so deleting it is the same as cancelling.
  if (m_doc.calcEdit.creating) {
    cancel();
    return true;
  }
  const TCalcFld& calc = d.CalcFields[k];
  const int s = calc.Slot;
  const std::string column = twoDigits(slot(s).Column);
  // Deleting is refused while any other entry lists this entry's column among its components.
  for (int other = 1; other <= d.CalcFieldCount; ++other) {
    if (other == k) continue;
    const std::vector<int> used = componentColumns(d.CalcFields[other].Components);
    if (std::find(used.begin(), used.end(), slot(s).Column) == used.end()) continue;
    platform::ui::showInformation("The field you wish to delete is referenced by the calculated field " +
                                  Trim(d.CalcFields[other].Name) +
                                  ".  It may not be deleted until that reference is removed.");
    return false;
  }
  if (!m_prompter.confirm("Are you sure you want to remove the field " + Trim(calc.Name) + " from the report?"))
    return false;
  // The range, its row and the sort place are cleared before the box leaves its column; if removal
  // fails, the entry stays in place.
  slot(s).RangeType = " ";
  ColumnLayout layout(m_doc, m_ctx, m_prompter);
  layout.removeRangeRowOf(s);
  TFld edited = slot(s);
  edited.SortOrder = 0;
  SortPlaces(m_doc, m_ctx, m_prompter).checkSortChange(s, true, edited);
  if (!layout.removeFieldFromColumn(s)) return false;
  // The later entries move down one place; their slots and list items follow.
  for (int e = k; e < d.CalcFieldCount; ++e) {
    // Each later entry moves down one index, and its box's catalogue index and code follow,
    // keeping code 2 * (e - 1).
    d.CalcFields[e] = d.CalcFields[e + 1];
    d.CalcFields[e].ComboIndex = e;
    const int moved = d.CalcFields[e].Slot;
    if (moved >= 1 && moved <= kColumnBoxes && slot(moved).inUse()) {
      slot(moved).CatalogueIndex = e;
      slot(moved).Code = store::CalculatedFieldCode(2 * (e - 1));
    }
  }
  d.ClearCalcFieldSlot(d.CalcFieldCount);
  --d.CalcFieldCount;
  // The names list is rebuilt in the new order, matching the renumbered ComboIndex values.
  m_doc.calcFieldNames.clear();
  for (int e = 1; e <= d.CalcFieldCount; ++e) {
    m_doc.calcFieldNames.push_back(d.CalcFields[e].Name);
    d.CalcFields[e].ComboIndex = e;
  }
  // Recomputed because the deleted entry may have been hiding columns.
  hideComponentColumns();
  layout.fillComponentGrid();
  m_doc.calcColumn = highestColumn() + 1;
  close();
  return true;
}

}  // namespace vexo::designer
