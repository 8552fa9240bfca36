/*
 * Range edits are staged: the first change (beginEdit) copies the rows, their count and the shared
 * multiple-range pairs into rangeStage, and undo puts those copies back. done() checks every
 * designated row and, only if all pass, applyRow writes each into its field slot. A field can move
 * between a printed column and a range-only slot at or above kFirstRangeOnly, then done() clears
 * the slots of removed rows and recalculates the report width. The Select-as-range-only path runs
 * prepareRangeOnly to fill a free range-only slot, then finishRangeOnly to mark the rows that list
 * it; dropRangeOnly clears such a slot.
 */
#include "vexos/designer/range_staging.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/date.h"
#include "common/file_date.h"
#include "platform/ui/ui.h"
#include "vexos/designer/captions.h"
#include "vexos/designer/column_layout.h"
#include "vexos/designer/field_codes.h"
#include "vexos/designer/sort_places.h"
#include "vexos/designer/text_edits.h"
#include "vexos/designer/time_text.h"
#include "vexos/store/range_text.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::ReportFamily;
using store::TFld;
using store::Trim;

// Slots from kFirstRangeOnly to kLastSlot hold range-only fields and the slots below are printed
// columns; applyRow decides a row's starting state by which side its slot is on.
constexpr int kFirstRangeOnly = store::ReportDefinition::kFirstRangeOnlySlot;
constexpr int kLastSlot = store::ReportDefinition::kSlots;

// The data kind of a row's field ("N" for a calculated field).
std::string KindOfRow(const DesignDocument& doc, int row) {
  const int s = doc.rangeRows[row].slot;
  // A slot outside 1..kLastSlot counts as kind "a", the same as a field whose Kind is blank.
  if (s < 1 || s > kLastSlot) return "a";
  const TFld& f = doc.definition.ReportFields[s];
  if (f.Calculated) return "N";
  const std::string kind = Trim(f.Kind);
  return kind.empty() ? "a" : kind;
}

}  // namespace

RangeCellEdit RangeCellEditFor(const DesignDocument& doc, bool viewOnly, int row, int column) {
  using Kind = RangeCellEdit::Kind;
  // Nothing is editable in view only or on a row outside 1..rangeCount; the returned default is
  // what the caller gets for those cells.
  if (viewOnly || row < 1 || row > doc.rangeCount) return {};
  if (column == kRangeOnlyBox) return {Kind::OnlyBox};
  if (column < kRangeDesignation || column > kRangeTo) return {Kind::SelectOnly};
  const RangeRow& r = doc.rangeRows[row];
  if (column != kRangeDesignation && r.multiple) return {Kind::MultipleRanges};
  // Times are edited in the field property editor.
  if (column != kRangeDesignation && KindOfRow(doc, row) == "T") return {Kind::SelectOnly};
  const int length = column == kRangeDesignation ? 1 : std::max(doc.definition.ReportFields[r.slot].DisplayWidth, 20);
  return {Kind::Text, length, column == kRangeDesignation ? r.designation : column == kRangeFrom ? r.from : r.to};
}

RangeOnlyMenu RangeOnlyMenuFor(ReportFamily family, const std::string& labelText, bool respAttyRangeExists) {
  RangeOnlyMenu menu;
  // Only the Cases and Transactions families change the menu, and only while no
  // responsible-attorney range exists yet.
  if (family != ReportFamily::Cases && family != ReportFamily::Transactions) return menu;
  if (respAttyRangeExists) return menu;
  const std::string text = store::TrimRight(labelText);
  // A responsible attorney's code: "Resp Atty n code".
  if (text.rfind("Resp Atty", 0) == 0 && text.find('c') == 12) menu.allResponsibleAttorneys = true;
  if (text == "Notes") menu.selectAsRangeOnly = false;
  return menu;
}

std::string RangeStaging::kindOf(int row) const { return KindOfRow(m_doc, row); }

bool RangeStaging::isRespAttyRow(int row) const {
  // The responsible-attorney row is known only by this caption text, which prepareRangeOnly and
  // finishRangeOnly give it.
  return m_doc.rangeRows[row].caption.find("1, 2 or 3") != std::string::npos;
}

bool RangeStaging::anyRespAttyRow() const {
  for (int r = 1; r <= m_doc.rangeCount; ++r)
    if (isRespAttyRow(r)) return true;
  return false;
}

// ---- Staged edits --------------------------------------------------------------------------------------

void RangeStaging::beginEdit() {
  RangeStage& stage = m_doc.rangeStage;
  // Only the first edit takes the snapshot, so undo returns to the state before the first change
  // however many edits follow.
  if (stage.pending) return;
  stage.pending = true;
  stage.rows = m_doc.rangeRows;
  stage.count = m_doc.rangeCount;
  stage.multipleRanges = m_doc.definition.MultipleRanges;
  stage.removedSlots.clear();
}

bool RangeStaging::acceptKey(int row, int column, char key) const {
  const unsigned char c = static_cast<unsigned char>(key);
  // Control characters such as Backspace always pass, so a refused cell can still be cleared.
  if (std::iscntrl(c)) return true;
  if (column == kRangeDesignation) {
    // The responsible-attorney row refuses every printable key in its designation.
    if (isRespAttyRow(row)) {
      platform::ui::showInformation("Inclusive is the only acceptable value for this range.");
      return false;
    }
    if (std::string("IEie").find(key) == std::string::npos) {
      platform::ui::showInformation("Must be I for Inclusive or E for Exclusive.");
      return false;
    }
    return true;
  }
  if ((column == kRangeFrom || column == kRangeTo) && kindOf(row) == "N")
    return std::string("0123456789-.").find(key) != std::string::npos;
  return true;
}

void RangeStaging::setCell(int row, int column, const std::string& text) {
  if (row < 1 || row > m_doc.rangeCount) return;
  RangeRow& r = m_doc.rangeRows[row];
  std::string* cell = column == kRangeDesignation ? &r.designation
                      : column == kRangeFrom      ? &r.from
                      : column == kRangeTo        ? &r.to
                                                  : nullptr;
  if (!cell) return;
  std::string value = text;
  // Designations and text of kind "C" are stored upper case, so "i" is kept as "I".
  if (column == kRangeDesignation || kindOf(row) == "C")
    for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An unchanged value returns before beginEdit, so a no-op edit opens no stage for undo.
  if (*cell == value) return;
  beginEdit();
  *cell = value;
}

bool RangeStaging::setRangeOnly(int row, bool on, ReportFamily family, int transactionType) {
  if (row < 1 || row > m_doc.rangeCount) return false;
  RangeRow& r = m_doc.rangeRows[row];
  // Already in the requested state counts as success without staging; a false return tells the
  // caller the change was refused.
  if (r.rangeOnly == on) return true;
  const TFld& f = m_doc.definition.ReportFields[r.slot];
  if (!on) {
    if (isRespAttyRow(row) ||
        (family == ReportFamily::Transactions && transactionType == 4 && f.Code == "X02")) {
      platform::ui::showError("This field must remain 'range only'.");
      return false;
    }
  } else {
    if (f.DateGrouped) {
      platform::ui::showInformation("The range only option is not allowed with advanced date sorting options.");
      return false;
    }
    if (f.Code == "G01") {
      platform::ui::showInformation("The range only option is not allowed for this field.");
      return false;
    }
    const std::string kind = kindOf(row);
    const bool allowed = CodeIn(f.Code, {"F07", "X07"}) ||
                         (family == ReportFamily::Transactions && transactionType == 4 && f.Code == "X02");
    // Numeric and time fields may be range only only as F07, X07 or that X02 case; the message
    // names the Time field on Docket Calendar.
    if ((kind == "N" || kind == "T") && !allowed) {
      platform::ui::showInformation(family == ReportFamily::DocketCalendar
                                        ? "The range only option is not allowed for the Time field."
                                        : "The range only option is not allowed for financial fields!");
      return false;
    }
  }
  beginEdit();
  r.rangeOnly = on;
  return true;
}

MultipleRangeForm RangeStaging::multipleRangeForm(int row) const {
  const RangeRow& r = m_doc.rangeRows[row];
  const TFld& f = m_doc.definition.ReportFields[r.slot];
  MultipleRangeForm form;
  form.heading = MultipleRangeForm::Heading(r.designation, Trim(r.caption));
  form.fieldCode = f.Code;
  // Unlike the cell editor, a DisplayWidth of 0 or less falls back to 20 here and a positive width
  // is used as it is.
  form.maxLength = f.DisplayWidth > 0 ? f.DisplayWidth : 20;
  form.upperCase = kindOf(row) == "C";
  // The pairs come from the definition's single MultipleRanges list, not from the row, with pair p
  // stored at index p - 1.
  for (int p = 1; p <= MultipleRangeForm::kPairs; ++p)
    form.pairs[static_cast<std::size_t>(p - 1)] = m_doc.definition.MultipleRanges[p];
  return form;
}

void RangeStaging::setMultipleRanges(int row, const MultipleRangeForm& form) {
  // An unconfirmed form changes nothing and opens no stage.
  if (!form.confirmed || row < 1 || row > m_doc.rangeCount) return;
  beginEdit();
  for (int p = 1; p <= MultipleRangeForm::kPairs; ++p)
    m_doc.definition.MultipleRanges[p] = form.pairs[static_cast<std::size_t>(p - 1)];
  // The row shows the first pair as its own from and to.
  m_doc.rangeRows[row].from = form.pairs[0].From;
  m_doc.rangeRows[row].to = form.pairs[0].To;
}

bool RangeStaging::removeRow(int row) {
  if (row < 1 || row > m_doc.rangeCount) return false;
  if (!m_prompter.confirm("Are you sure you want to delete this range?")) return false;
  beginEdit();
  // The slot is kept for done(), which clears it only if no remaining row lists it.
  m_doc.rangeStage.removedSlots.push_back(m_doc.rangeRows[row].slot);
  // Later rows shift up one: with 3 rows, removing row 1 moves rows 2 and 3 to 1 and 2, blanks row
  // 3 and leaves a count of 2.
  for (int next = row; next < m_doc.rangeCount; ++next) m_doc.rangeRows[next] = m_doc.rangeRows[next + 1];
  m_doc.rangeRows[m_doc.rangeCount] = RangeRow{};
  --m_doc.rangeCount;
  return true;
}

void RangeStaging::undo() {
  RangeStage& stage = m_doc.rangeStage;
  // Without a pending stage there is nothing to restore, but the stage is reset either way.
  if (stage.pending) {
    m_doc.rangeRows = stage.rows;
    m_doc.rangeCount = stage.count;
    m_doc.definition.MultipleRanges = stage.multipleRanges;
  }
  stage = RangeStage{};
}

// ---- Done with Ranges -------------------------------------------------------------------------------------

std::optional<RangeCell> RangeStaging::check(int row) {
  RangeRow& r = m_doc.rangeRows[row];
  const TFld& f = m_doc.definition.ReportFields[r.slot];
  const std::string kind = kindOf(row);
  // Text kinds "C" and "a" need an upper limit; the returned cell is where the focus should go.
  if ((kind == "C" || kind == "a") && store::IsBlank(r.to)) {
    platform::ui::showError("Please specify an upper limit to your range.");
    return RangeCell{row, kRangeTo};
  }
  if (CodeIn(f.Code, {"B01", "F07", "X07"})) {
    // B01 amounts are aligned to 7 characters and F07/X07 to 8, written back into the row before
    // they are compared.
    const std::size_t width = f.Code == "B01" ? 7 : 8;
    r.from = store::AlignRangeNumber(r.from, width);
    r.to = store::AlignRangeNumber(r.to, width);
  }
  if (kind == "N") {
    const auto from = RangeNumber(r.from), to = RangeNumber(r.to);
    if (!from || !to) {
      platform::ui::showError("Range must be numeric.");
      // The focus goes to the first bad cell: from if it failed, else to.
      return RangeCell{row, from ? kRangeTo : kRangeFrom};
    }
    if (*to < *from) {
      platform::ui::showError("Range parameters out of order!");
      return RangeCell{row, kRangeFrom};
    }
  } else if (kind == "D") {
    const auto from = common::StrToDate(Trim(r.from), environment().format);
    const auto to = common::StrToDate(Trim(r.to), environment().format);
    if (!from || !to) {
      const std::string bad = from ? Trim(r.to) : Trim(r.from);
      platform::ui::showError("'" + bad + "' is not a valid date");
      return RangeCell{row, from ? kRangeTo : kRangeFrom};
    }
    if (*to < *from) {
      platform::ui::showError("Range parameters out of order!");
      return RangeCell{row, kRangeFrom};
    }
  } else if (kind != "T" && r.to < r.from) {
    platform::ui::showError("Range parameters out of order!");
    return RangeCell{row, kRangeFrom};
  }
  return std::nullopt;
}

std::optional<RangeCell> RangeStaging::done() {
  // With no pending stage there were no edits, so done() neither checks nor applies anything.
  if (!m_doc.rangeStage.pending) return std::nullopt;
  // The checks first, on the rows alone: a failure leaves the fields as they were.
  const auto rowsBefore = m_doc.rangeRows;
  for (int row = 1; row <= m_doc.rangeCount; ++row) {
    // A row without a designation (a range-only field whose range is None)
    // holds no range to check, and is not applied either.
    if (store::IsBlank(m_doc.rangeRows[row].designation)) continue;
    if (const auto failed = check(row)) {
      m_doc.rangeRows = rowsBefore;
      return failed;
    }
  }
  // Rows are applied only after every row has passed, so a failure leaves all fields as they were.
  for (int row = 1; row <= m_doc.rangeCount; ++row)
    if (!store::IsBlank(m_doc.rangeRows[row].designation)) applyRow(row);
  // Removed slots are handled after applying, so a slot a moved row still lists is skipped by
  // clearRemoved.
  for (int s : m_doc.rangeStage.removedSlots) clearRemoved(s);
  m_doc.rangeStage = RangeStage{};
  recalcReportWidth();
  return std::nullopt;
}

void RangeStaging::applyRow(int row) {
  RangeRow& r = m_doc.rangeRows[row];
  TFld& f = slot(r.slot);
  const std::string kind = kindOf(row);
  const common::FormatSettings& format = environment().format;
  std::string from = r.from, to = r.to;
  if (kind == "D") {
    // Any row reaching here passed check(), which parsed both dates in the same format, so the
    // optional is not empty.
    from = common::DateToFileDate(true, *common::StrToDate(Trim(r.from), format), format);
    to = common::DateToFileDate(true, *common::StrToDate(Trim(r.to), format), format);
  } else if (kind == "T") {
    // A time that does not convert keeps the field's stored range value.
    from = DisplayTimeToFile(r.from, format).value_or(f.RangeFrom);
    to = DisplayTimeToFile(r.to, format).value_or(f.RangeTo);
  }
  // A calculated field also copies its range, trimmed, into its CalcFields entry when its
  // catalogue index is within 1..CalcFieldCount.
  if (f.Calculated && f.CatalogueIndex >= 1 && f.CatalogueIndex <= m_doc.definition.CalcFieldCount) {
    store::TCalcFld& calc = m_doc.definition.CalcFields[f.CatalogueIndex];
    calc.RangeKind = r.designation;
    calc.RangeFrom = Trim(from);
    calc.RangeTo = Trim(to);
  }
  f.RangeType = r.designation;
  f.RangeFrom = from;
  f.RangeTo = to;
  // The slot's side gives the current state and r.rangeOnly the wanted one; a move happens only
  // when they differ.
  const bool wasRangeOnly = r.slot >= kFirstRangeOnly;
  if (!wasRangeOnly) {
    f.RangeOnly = false;
    showFieldRange(r.slot, f);
    if (r.rangeOnly) moveToRangeOnly(row);
  } else {
    f.RangeOnly = true;
    if (!r.rangeOnly) moveToReport(row);
  }
}

// A printed field becomes range only: it takes the first free slot 22-26
// and leaves its column.
void RangeStaging::moveToRangeOnly(int row) {
  RangeRow& r = m_doc.rangeRows[row];
  const int old = r.slot;
  int target = 0;
  for (int n = kFirstRangeOnly; n <= kLastSlot && !target; ++n)
    if (!slot(n).inUse()) target = n;
  // With no free range-only slot the row's flag is turned back off, so the row matches the field
  // left in its column.
  if (!target) {
    platform::ui::showInformation(kRangeLimitText);
    r.rangeOnly = false;
    return;
  }
  // Taken as a copy before the target is filled; its SortOrder is then set to 0 in the copy given
  // to checkSortChange.
  TFld edited = slot(old);
  clearFieldSlot(target);
  TFld& t = slot(target);
  TakeIdentity(t, edited);
  TakeRange(t, edited);
  t.Caption = edited.Caption;
  t.Width = edited.Width;
  t.MultiRange = edited.MultiRange;
  t.RangeOnly = true;
  r.slot = target;
  edited.SortOrder = 0;
  SortPlaces(m_doc, m_ctx, m_prompter).checkSortChange(old, true, edited);
  ColumnLayout(m_doc, m_ctx, m_prompter).removeFieldFromColumn(old);
}

// FindNextFreeColumnSlot: the empty box after the highest used column on line 1.
int RangeStaging::findNextFreeColumnSlot() const {
  const int wanted = 101 + highestColumn();
  for (int n = 1; n <= kColumnBoxes; ++n)
    if (m_doc.boxes[n].tag == wanted && !m_doc.definition.ReportFields[n].inUse()) return n;
  return -1;
}

// A range-only field goes back on the report, in a new column at the right.
void RangeStaging::moveToReport(int row) {
  RangeRow& r = m_doc.rangeRows[row];
  const int old = r.slot;
  const TFld before = slot(old);
  const int target = findNextFreeColumnSlot();
  // With no free column the row stays range only and the field keeps its slot.
  if (target < 0) {
    platform::ui::showError("This report has already reached the maximum of 21 fields.\r" + Trim(before.Caption) +
                            " may not be added to the report, it must" + "\r" + "remain range only.");
    r.rangeOnly = true;
    return;
  }
  int index = before.CatalogueIndex;
  if (index < 0 || index > catalogue().last()) {
    // A missing catalogue index is looked up by code with a leading letter: 'c' for codes starting
    // A to E, e.g. "cB01", otherwise the family's letter; -1 if not found.
    const char letter = std::string("ABCDE").find(before.Code[0]) != std::string::npos
                            ? 'c'
                            : store::FamilyLetter(family());
    index = catalogue().find(std::string(1, letter) + before.Code).value_or(-1);
  }
  clearFieldSlot(target);
  TFld& t = slot(target);
  TakeIdentity(t, before);
  TakeRange(t, before);
  t.CatalogueIndex = index;
  t.MultiRange = before.MultiRange;
  t.Column = box(target).tag - 100;
  t.Line = 1;
  t.Width = before.Width;
  t.EffectiveWidth = before.Width;
  t.Lines = before.Lines;
  box(target).visible = true;
  // A field found in the catalogue takes its label as caption, fitted to the column; otherwise its
  // old caption is kept.
  if (index >= 0) {
    fitCaptionToColumn(target, index, " " + store::TrimRight(catalogue().labelText(index)));
    t.Caption = SlotCaptionOfRows(box(target).rows[0], box(target).rows[1]);
  } else {
    fitCaptionToColumn(target, -1, " " + Trim(before.Caption));
    t.Caption = Trim(before.Caption);
  }
  showFieldRange(target, t);
  r.slot = target;
  // The range-only slot is emptied only after the field has been copied into its column.
  clearFieldSlot(old);
  slot(old).Code.clear();
  slot(old).Caption.clear();
  revealNextColumn(box(target).tag);
}

// A removed row: a range-only field leaves the report; a printed one keeps
// its column without its range.
void RangeStaging::clearRemoved(int s) {
  // Unused or out-of-range slots are skipped, as are slots a remaining row still lists.
  if (s < 1 || s > kLastSlot || !slot(s).inUse()) return;
  for (int row = 1; row <= m_doc.rangeCount; ++row)
    if (m_doc.rangeRows[row].slot == s) return;  // listed again (moved)
  TFld& f = slot(s);
  if (s >= kFirstRangeOnly) {
    clearFieldSlot(s);
    f.Code.clear();
    f.Caption.clear();
    return;
  }
  // A printed field keeps its column and loses only its range; RangeType goes back to a blank.
  f.RangeType = " ";
  f.RangeFrom.clear();
  f.RangeTo.clear();
  if (f.Calculated && f.CatalogueIndex >= 1 && f.CatalogueIndex <= m_doc.definition.CalcFieldCount) {
    store::TCalcFld& calc = m_doc.definition.CalcFields[f.CatalogueIndex];
    calc.RangeKind.clear();
    calc.RangeFrom.clear();
    calc.RangeTo.clear();
  }
  // Multiple ranges live in one shared list, so a field with MultiRange clears every pair.
  if (f.MultiRange)
    for (store::RangePair& pair : m_doc.definition.MultipleRanges) pair = store::RangePair{};
  f.MultiRange = false;
  box(s).rows[4] = std::string(kBoxRowWidth, ' ');
  box(s).rows[5] = std::string(kBoxRowWidth, ' ');
}

// ---- Select as range only ------------------------------------------------------------------------------------

std::optional<int> RangeStaging::prepareRangeOnly(int index, bool respAtty) {
  // The checks run in order: range limit, a selected entry, a duplicate (not for the responsible
  // attorney), then the kind.
  if (m_doc.rangeCount >= kMaxRanges) {
    platform::ui::showInformation(kRangeLimitText);
    return std::nullopt;
  }
  if (index < 0 || index > catalogue().last()) {
    platform::ui::showInformation("There is no field selected.");
    return std::nullopt;
  }
  if (!respAtty && ColumnLayout(m_doc, m_ctx, m_prompter).isDuplicateField(index)) return std::nullopt;
  // Catalogue codes carry a leading letter that field codes drop, e.g. "cB01" becomes "B01".
  const std::string code = catalogue().code(index).substr(1);
  const char kind = catalogue().layoutKind(index);
  // Numeric fields other than F07/X07, and F05, F06, X05 and X06, must be on the report to serve
  // as a range; F26 is exempt.
  if (code != "F26" && ((kind == 'N' && !CodeIn(code, {"F07", "X07"})) || CodeIn(code, {"F05", "F06", "X05", "X06"}))) {
    platform::ui::showInformation("In order to use this field as a range, it must appear on the report.");
    return std::nullopt;
  }
  int target = 0;
  for (int n = kFirstRangeOnly; n <= kLastSlot && !target; ++n)
    if (!slot(n).inUse()) target = n;
  if (!target) {
    platform::ui::showInformation(kRangeLimitText);
    return std::nullopt;
  }
  clearFieldSlot(target);
  TFld& f = slot(target);
  f.Code = code;
  f.RangeOnly = true;
  // A blank layout kind is stored as "a".
  f.Kind = kind == ' ' ? "a" : std::string(1, kind);
  f.CatalogueIndex = index;
  // Case Manager entries whose code starts with 'm' carry the file code, field code and right
  // alignment at fixed places in their catalogue caption.
  if (family() == ReportFamily::CaseManager && catalogue().code(index).rfind('m', 0) == 0) {
    const std::string& caption = catalogue().caption(index);
    f.CmFileCode = store::TextAt(caption, 27, 3);
    f.CmFieldCode = store::TextAt(caption, 30, 2);
    f.RightAligned = store::TextAt(caption, 36, 1) == "R";
  }
  if (f.Kind == "D") {
    // A date range starts at "010101" and runs to the working date.
    f.RangeFrom = "010101";
    f.RangeTo = environment().workingDate;
  }
  ColumnLayout(m_doc, m_ctx, m_prompter).setDefaultWidth(index, target);
  if (respAtty) {
    f.Caption = "Resp Atty 1, 2 or 3";
    f.SortOrder = 9;
  } else {
    f.Caption = Trim(ExpandFieldCaption(family(), index, " " + store::TrimRight(catalogue().labelText(index))));
  }
  // Only the slot is filled; finishRangeOnly is called later to mark the rows that list it.
  return target;
}

void RangeStaging::finishRangeOnly(int s, bool respAtty) {
  if (respAtty) {
    slot(s).SortOrder = 9;
    slot(s).Caption = "Resp Atty 1, 2 or 3";
  }
  // Every row listing slot s is marked range only, so the "only" box agrees with the field.
  for (int row = 1; row <= m_doc.rangeCount; ++row) {
    if (m_doc.rangeRows[row].slot != s) continue;
    m_doc.rangeRows[row].rangeOnly = true;
    if (respAtty) m_doc.rangeRows[row].caption = "Resp Atty 1, 2 or 3";
  }
}

void RangeStaging::dropRangeOnly(int s) {
  // Only range-only slots can be dropped; a printed slot number is ignored.
  if (s < kFirstRangeOnly || s > kLastSlot) return;
  clearFieldSlot(s);
  slot(s).Code.clear();
  slot(s).Caption.clear();
}

}  // namespace vexo::designer
