// ShowDefinition: every used slot matched with its catalogue entry, given
// its display caption, data kind and widths, placed in its column box or
// listed among the ranges, with its dates, range text and sort place; the
// calculated fields listed. A field the catalogue does not know stops the
// whole pass.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <stdexcept>

#include "common/delphi_format.h"
#include "common/file_date.h"
#include "platform/ui/ui.h"
#include "vexos/designer/field_codes.h"
#include "vexos/designer/captions.h"
#include "vexos/designer/column_text.h"
#include "vexos/designer/design_model.h"
#include "vexos/designer/text_edits.h"
#include "vexos/designer/time_text.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {

using store::ReportFamily;
using store::TFld;
using store::Trim;
using store::TrimRight;

namespace {

// The caption a range-only field with sort order 9 takes in place of its catalogue label.
const std::string kRespAttorneysCaption = " Resp attorneys 1, 2 or 3";

// The pass stops here, its message already shown.
struct FieldNotFound {};

// A range counts as set when either end holds a date, so an open-ended range still shows.
bool dateRangeSet(store::DateValue from, store::DateValue to) {
  return from != store::kNoDate || to != store::kNoDate;
}

}  // namespace

// Holds the state of one pass over the slots. With m_reload set, the pass skips box captions,
// widths, details and the closing steps, and mainly rebuilds the Ranges tab rows, since the range
// count is always reset in run.
class DefinitionLoader {
 public:
  DefinitionLoader(DesignModel& model, const RunPreparation& prepareRun)
      : m(model), m_prepareRun(prepareRun), m_reload(model.m_flags.RangeGridReload) {}

  LoadResult run() {
    // Range rows are rebuilt from the first, and every column starts visible because
    // hideComponents may hide some again while the slots are shown.
    m.m_doc.rangeCount = 0;
    for (TFld& f : m.m_doc.definition.ReportFields) f.ColumnVisible = true;
    // Declared outside the try so the error message can name the slot the pass had reached.
    int s = 0;
    try {
      for (s = 1; s <= store::ReportDefinition::kSlots; ++s) showSlot(s);
      if (!m_reload) finish();
    } catch (const FieldNotFound&) {
      return LoadResult::FieldNotFound;
    } catch (const std::exception&) {
      // The message gives the slot, the boxes shown so far and the component rows collected, as
      // the state where interpreting stopped.
      platform::ui::showError("Error interpreting field information.\ri=" + std::to_string(s) +
                              "  x=" + std::to_string(m_boxes) + "y=" + std::to_string(m.m_doc.componentRows.size()));
      return LoadResult::Failed;
    }
    return LoadResult::Shown;
  }

 private:
  bool design() const { return m.designMode(); }
  ReportFamily family() const { return m.family(); }
  bool familyIn(std::initializer_list<ReportFamily> families) const {
    return std::find(families.begin(), families.end(), family()) != families.end();
  }

  // An unused slot has its box cleared. Column 0 marks a field that is only a range. A field
  // counts as calculated by its flag or by a code starting with 'z'. Matching must come before
  // fixWidths, which reads the catalogue index it finds.
  void showSlot(int s) {
    TFld& f = m.slot(s);
    if (!f.inUse()) {
      m.clearFieldSlot(s);
      return;
    }
    m_highestColumn = std::max(m_highestColumn, f.Column);
    const bool rangeOnly = f.Column == 0;
    const bool calculated = f.Calculated || f.Code[0] == 'z';
    std::optional<int> index;
    if (calculated) {
      showCalculated(s, f);
    } else {
      index = match(f);
      if (!index) {
        platform::ui::showPlain("Field name not found.  Field code is " + m_key);
        throw FieldNotFound{};
      }
      showMatched(s, f, *index, rangeOnly);
    }
    if (m_reload) return;
    fixWidths(f, index, calculated);
    if (design() && !rangeOnly) showDetails(s, f, calculated);
  }

  // ---- Matching -------------------------------------------------------------------------------
  std::optional<int> match(TFld& f) {
    // Codes starting A-E are keyed with "c", other families by their family letter. A case manager
    // digit code is found instead by its three-character file code and two-character field code.
    // m_key keeps the key for the "not found" message.
    const char first = f.Code[0];
    if (std::string("ABCDE").find(first) != std::string::npos) {
      m_key = "c" + f.Code;
    } else if (family() == ReportFamily::CaseManager && first >= '0' && first <= '9') {
      // A case manager field is known by its description file and field code.
      const std::string fileAndField = store::FitText(f.CmFileCode, 3) +
                                       common::padLeft(Trim(f.CmFieldCode), 2).substr(0, 2);
      m_key = "m" + f.Code;
      const auto index = m.m_catalogue.findCaseManagerField(fileAndField);
      // The slot's code follows the catalogue entry's code without its first letter, so a field
      // found by file and field code takes the catalogue's current code.
      if (index && m.m_catalogue.code(*index).substr(1) != f.Code) f.Code = m.m_catalogue.code(*index).substr(1);
      return index;
    } else {
      m_key = std::string(1, store::FamilyLetter(family())) + f.Code;
    }
    return m.m_catalogue.find(m_key);
  }

  void showMatched(int s, TFld& f, int i, bool rangeOnly) {
    const FieldCatalogue& catalogue = m.m_catalogue;
    f.CatalogueIndex = i;
    std::string caption;
    // A range-only field with sort order 9 is shown as the responsible attorneys range and sets
    // the flag that records it.
    if (rangeOnly && f.SortOrder == 9) {
      caption = kRespAttorneysCaption;
      m.m_flags.RespAttyRangeFlag = true;
    } else {
      caption = " " + TrimRight(catalogue.labelText(i));
    }
    if (f.PerCent) caption += " (%)";
    // A blank kind is filled from the catalogue's layout kind, a blank layout kind becoming "a"; a
    // reload keeps the kind already set.
    if (!m_reload && store::IsBlank(f.Kind)) {
      const char kind = catalogue.layoutKind(i);
      f.Kind = kind == ' ' ? "a" : std::string(1, kind);
    }
    // A range-only field has its row also without a designation (it is
    // removed there).
    if (design() && (rangeOnly || (HasDesignation(f) && Trim(f.RangeType) != "X"))) {
      addRangeRow(s, f, ExpandFieldCaption(family(), i, caption));
      if (!m_reload) f.Caption = Trim(caption);
    }
    if (rangeOnly) {
      // m_currentRangeRow is 0 when the Ranges tab was already full, so no row is marked then.
      if (m_currentRangeRow > 0) m.m_doc.rangeRows[m_currentRangeRow].rangeOnly = true;
      if (!design()) f.Caption = Trim(caption);
      return;
    }
    if (m_reload) return;
    ++m_boxes;
    m.box(s).visible = true;
    // Row 0 and row 1 hold the fitted caption, and the slot's caption is rebuilt from them so it
    // matches what the box shows.
    m.fitCaptionToColumn(s, i, caption);
    f.Caption = SlotCaptionOfRows(m.box(s).rows[0], m.box(s).rows[1]);
  }

  void showCalculated(int s, TFld& f) {
    const store::TCalcFld* calc = calculatedEntry(s, f);
    // Without a calculated-field entry the slot's own caption names the column.
    const std::string name = calc ? calc->Name : f.Caption;
    if (!m_reload) {
      ++m_boxes;
      ColumnBox& b = m.box(s);
      b.visible = true;
      if (calc && !store::IsBlank(calc->Components)) {
        m.view().showComponentColumns(s, *calc);
        hideComponents(calc->Components);
      }
      m.fitCaptionToColumn(s, -1, " " + Trim(name));
      f.Caption = SlotCaptionOfRows(b.rows[0], b.rows[1]);
    }
    if (design() && HasDesignation(f)) {
      const std::string caption = f.Caption;
      // The range caption takes the first 36 characters of the caption and then up to 19 more; a
      // 50-character caption gives characters 0-35 and 36-49, each trimmed, joined by two spaces.
      addRangeRow(s, f, Trim(caption.substr(0, 36)) + "  " + Trim(caption.size() > 36 ? caption.substr(36, 19) : ""));
    }
  }

  const store::TCalcFld* calculatedEntry(int s, const TFld& f) const {
    const store::ReportDefinition& d = m.m_doc.definition;
    // The catalogue index of a calculated slot is taken as its calculated-field number when it is
    // in 1..CalcFieldCount; otherwise the entry that names this slot is searched for, and null
    // results when none does.
    if (f.CatalogueIndex >= 1 && f.CatalogueIndex <= d.CalcFieldCount) return &d.CalcFields[f.CatalogueIndex];
    for (int k = 1; k <= d.CalcFieldCount; ++k)
      if (d.CalcFields[k].Slot == s) return &d.CalcFields[k];
    return nullptr;
  }

  // A component shown as hidden ("N") hides its column on the report.
  void hideComponents(const std::string& components) {
    // Each three-character piece is a two-digit column and a flag; "05Y04N" hides every used field
    // in column 4, and a column of 0 or one that does not parse is skipped.
    for (std::size_t at = 0; at + 3 <= components.size(); at += 3) {
      if (components[at + 2] != 'N') continue;
      const auto column = store::NumberOfPiece(components.substr(at, 2));
      if (!column || *column == 0) continue;
      for (TFld& other : m.m_doc.definition.ReportFields)
        if (other.inUse() && other.Column == *column) other.ColumnVisible = false;
    }
  }

  // ---- The Ranges tab --------------------------------------------------------------------------
  void addRangeRow(int s, const TFld& f, const std::string& caption) {
    m_currentRangeRow = 0;
    // Rows are numbered from 1 and stop at kMaxRanges; m_currentRangeRow is 0 when a field gets no
    // row.
    if (m.m_doc.rangeCount >= kMaxRanges) return;
    m_currentRangeRow = ++m.m_doc.rangeCount;
    RangeRow& row = m.m_doc.rangeRows[m_currentRangeRow];
    row = RangeRow{};
    row.caption = caption;
    row.designation = Trim(f.RangeType);
    row.from = m.view().shownRangeValue(f, f.RangeFrom);
    row.to = m.view().shownRangeValue(f, f.RangeTo);
    row.slot = s;
    row.multiple = f.MultiRange;
  }

  // ---- Widths ----------------------------------------------------------------------------------
  void fixWidths(TFld& f, const std::optional<int>& index, bool calculated) {
    // A width of 0 takes the catalogue's layout width. The display width is the width capped at
    // 20, so 25 shows as 20 while the width stays 25. Widths of 20 or less are then adjusted:
    // non-calculated date and time kinds become 8, and anything under 3 becomes 3.
    if (f.Width == 0 && index) f.Width = m.m_catalogue.layoutWidth(*index);
    f.DisplayWidth = f.Width;
    if (f.Width > 20) {
      f.DisplayWidth = 20;
      if (family() == ReportFamily::DocketCalendar && f.Width == 492) f.Width = 60;
      return;
    }
    const char kind = index ? m.m_catalogue.layoutKind(*index) : ' ';
    if (!calculated && (kind == 'D' || kind == 'T')) f.Width = 8;
    if (f.Width < 3) f.Width = 3;
  }

  // ---- Dates, range text and sort of a printed field ----------------------------------------------------
  void showDetails(int s, TFld& f, bool calculated) {
    ColumnBox& b = m.box(s);
    const common::FormatSettings& format = m.m_environment.format;
    // Transactions and docket calendar boxes use row 3 for the width line. Case and revenue
    // allocation boxes put a transaction range on row 2, as day counts when TransFrom holds the
    // day-count marker and as dates otherwise.
    if (familyIn({ReportFamily::Transactions, ReportFamily::DocketCalendar})) {
      b.rows[3] = WidthLine(f.Width, f.Lines);
    } else if (familyIn({ReportFamily::Cases, ReportFamily::RevenueAllocation}) &&
               dateRangeSet(f.TransFrom, f.TransTo)) {
      std::string text;
      if (f.TransFrom == store::kDayCountMarker) {
        text = DayCountText(f.TransFromDays, f.TransToDays);
        b.rows[2] = text;
      } else {
        // These two codes use the "x" suffix, so their row shows "Through" and the to-date only.
        const std::string suffix = f.Code == "F43" || f.Code == "X61" ? "x" : "";
        text = FormatDateRange(suffix, f.TransFrom, f.TransTo, format);
        b.rows[2] = PadTo(" " + text, kBoxRowWidth);
      }
      // The same range text is added to the field's range caption and collected as a component row
      // for the calculated-field tab.
      if (HasDesignation(f)) appendToRangeCaption(s, " (" + Trim(text) + ")");
      m.m_doc.componentRows.push_back(ComponentRow{f.Column, f.Caption, Trim(text), s, false});
    } else if (family() == ReportFamily::CaseManager && dateRangeSet(f.TransFrom, f.TransTo)) {
      b.rows[2] = PadTo(" " + FormatDateRange("", f.TransFrom, f.TransTo, format), kBoxRowWidth);
    }
    if (familyIn({ReportFamily::Cases, ReportFamily::RevenueAllocation, ReportFamily::CaseManager})) {
      if (dateRangeSet(f.BillFrom, f.BillTo))
        b.rows[3] = PadTo(" " + FormatDateRange("", f.BillFrom, f.BillTo, format), kBoxRowWidth);
      if (dateRangeSet(f.WorkFrom, f.WorkTo))
        b.rows[1] = PadTo(" " + FormatDateRange("", f.WorkFrom, f.WorkTo, format), kBoxRowWidth);
      if (calculated) m.m_doc.componentRows.push_back(ComponentRow{f.Column, f.Caption, "", s, true});
      // This runs after the transaction range, so "show additional" replaces a date range on row
      // 2.
      if (f.UseAddlCcas) b.rows[2] = PadTo("    show additional", kBoxRowWidth);
    }
    showRangeText(s, f);
    // Only sort places 1..kSortPlaces are recorded and per-cent columns never sort; a later slot
    // with the same sort place replaces an earlier one.
    if (f.SortOrder >= 1 && f.SortOrder <= kSortPlaces && !f.PerCent)
      m.m_doc.sortTable[f.SortOrder] = SortInfo{s, f.SortType};
  }

  void appendToRangeCaption(int s, const std::string& text) {
    for (int r = 1; r <= m.m_doc.rangeCount; ++r)
      if (m.m_doc.rangeRows[r].slot == s) m.m_doc.rangeRows[r].caption += text;
  }

  void showRangeText(int s, TFld& f) {
    // A field without a designation has its range values cleared in the definition itself, not
    // only in its box.
    if (!HasDesignation(f)) {
      f.RangeFrom.clear();
      f.RangeTo.clear();
      return;
    }
    m.view().showFieldRange(s, f);
  }

  // ---- After the last slot -------------------------------------------------------------------------
  void finish() {
    // The steps run in this order: missing widths, the first empty box, run preparation when not
    // designing, the next calculated column number, then the calculated-field list.
    if (familyIn({ReportFamily::Cases, ReportFamily::RevenueAllocation, ReportFamily::CaseManager}))
      fillMissingColumnWidths();
    // m_boxes counts the boxes shown, so one more empty box opens only while fewer than
    // kColumnBoxes are in use.
    if (m_boxes < kColumnBoxes) revealFirstEmptyBox();
    if (!design() && m_prepareRun) m_prepareRun(m);
    m.m_doc.calcColumn = m_highestColumn + 1;
    listCalculatedFields();
  }

  // Definitions stored before column widths were kept: each column takes
  // the widest of its fields.
  void fillMissingColumnWidths() {
    // Any used slot of a kind other than "N" with a stored effective width means widths were kept,
    // and nothing changes.
    for (int n = 1; n <= kColumnBoxes; ++n) {
      const TFld& f = m.slot(n);
      if (f.inUse() && Trim(f.Kind) != "N" && f.EffectiveWidth != 0) return;
    }
    // Each column's slots all take the widest width among them: widths 8 and 12 in column 2 both
    // become 12.
    for (int column = 1; column <= kColumnBoxes; ++column) {
      int widest = 0;
      for (int n = 1; n <= kColumnBoxes; ++n)
        if (m.slot(n).inUse() && m.slot(n).Column == column) widest = std::max(widest, m.slot(n).Width);
      for (int n = 1; n <= kColumnBoxes; ++n)
        if (m.slot(n).inUse() && m.slot(n).Column == column) m.slot(n).EffectiveWidth = widest;
    }
  }

  // The box of the lowest unused slot becomes visible, leaving the others hidden.
  void revealFirstEmptyBox() {
    for (int n = 1; n <= kColumnBoxes; ++n) {
      if (m.slot(n).inUse()) continue;
      m.box(n).visible = true;
      return;
    }
  }

  void listCalculatedFields() {
    store::ReportDefinition& d = m.m_doc.definition;
    m.m_doc.calcFieldNames.clear();
    for (int k = 1; k <= d.CalcFieldCount; ++k) {
      store::TCalcFld& calc = d.CalcFields[k];
      if (calc.Slot < 1 || calc.Slot > store::ReportDefinition::kSlots) continue;
      // An entry is listed only when its slot still holds the calculated code for its number.
      // ComboIndex is the entry's 1-based place in the list, so if entry 1 is skipped, entry 2
      // gets 1.
      if (m.slot(calc.Slot).Code != store::CalculatedFieldCode(2 * k - 2)) continue;
      m.m_doc.calcFieldNames.push_back(calc.Name);
      calc.ComboIndex = static_cast<int>(m.m_doc.calcFieldNames.size());
    }
  }

  DesignModel& m;
  const RunPreparation& m_prepareRun;
  bool m_reload;
  std::string m_key;
  int m_boxes = 0;
  int m_highestColumn = 0;
  int m_currentRangeRow = 0;
};

LoadResult DesignModel::showDefinition(const RunPreparation& prepareRun) {
  // A fresh loader per call starts its box, column and range-row counters at 0.
  return DefinitionLoader(*this, prepareRun).run();
}

}  // namespace vexo::designer
