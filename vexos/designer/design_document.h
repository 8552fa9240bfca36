// The design document: everything of one report that the designer edits
// (definition, column boxes, sort places, widths, range and component rows)
// as one value, and the operations every editor shares on it. An edit works
// on a copy of the model's document and hands the copy back as its one
// change set (DesignModel::commit), so a cancelled or failed edit leaves
// nothing behind.
#pragma once

#include <string>
#include <vector>

#include "common/format_settings.h"
#include "vexos/designer/design_types.h"
#include "vexos/designer/field_catalogue.h"
#include "vexos/designer/text_measure.h"
#include "vexos/session/session.h"
#include "vexos/store/report_definition.h"

namespace vexo::designer {

// What the designer takes from the program's start-up.
struct DesignEnvironment {
  std::string workingDate;         // file date YYMMDD
  std::string workingDateDisplay;  // its short-date text
  bool monthFirst = true;          // the product's month-first date option
  bool altIdCap = false;           // the system option AltIDCap is "Y"
  common::FormatSettings format;   // the short date format of the program run
  bool developerTrace = false;     // the developer's trace messages are on

  static DesignEnvironment FromSession(const session::Session& session);
};

// The template box of the form: every column box is as wide; its text is
// 4 pixels narrower (ColumnTextWidth).
inline constexpr int kTemplateBoxWidth = 100;
inline constexpr int kColumnTextWidth = kTemplateBoxWidth - 4;

using SortTable = store::NumberedTable<SortInfo, 1, kSortPlaces>;
using ColumnWidthTable = store::NumberedTable<int, 1, kColumnBoxes>;

// The Ranges tab's staged edits: the rows as they stood when the first
// edit began (Undo Changes brings them back exactly) and the slots of the
// rows removed since (Done with Ranges clears their ranges).
struct RangeStage {
  bool pending = false;
  store::NumberedTable<RangeRow, 1, kMaxRanges> rows;
  int count = 0;
  store::NumberedTable<store::RangePair, 1, store::ReportDefinition::kRangePairs> multipleRanges;
  std::vector<int> removedSlots;
  bool operator==(const RangeStage&) const = default;
};

// The calculated field open on the Calculated Fields tab: its entry, and
// the entry as it stood when it was opened (Cancel puts it back exactly;
// a difference enables "&OK").
struct CalcEdit {
  int entry = -1;          // -1: none open
  bool creating = false;   // created and not yet placed by a first OK
  bool okEnabled = false;  // "&OK": unconfirmed changes
  store::TCalcFld snapshot;
  bool operator==(const CalcEdit&) const = default;
};

struct DesignDocument {
  store::ReportDefinition definition;
  store::NumberedTable<ColumnBox, 1, kColumnBoxes> boxes;
  SortTable sortTable;
  SortTable savedSortTable;
  ColumnWidthTable columnWidths;
  int reportWidth = 0;
  store::NumberedTable<RangeRow, 1, kMaxRanges> rangeRows;
  int rangeCount = 0;
  RangeStage rangeStage;
  CalcEdit calcEdit;
  std::vector<ComponentRow> componentRows;
  std::vector<std::string> calcFieldNames;  // the calculated-field list after its first item
  int calcColumn = 1;                       // the calculated-field column spin
  int highestLine = 1;                      // highest line in use
  std::string annotation;

  bool operator==(const DesignDocument&) const = default;
};

// The highest column of the printed slots 1-21 (0 when none).
int HighestColumn(const store::ReportDefinition& definition);

// Per-cent links: a base (dollar or hour) column keeps its per-cent column's
// column and line. The slot 1-21 of the per-cent column of `base`, or 0; the
// slot 1-21 whose per-cent column is `perCent`, or 0.
int PerCentColumnOf(const store::ReportDefinition& definition, int base);
int BaseOfPerCent(const store::ReportDefinition& definition, int perCent);

// What an edit reads and never changes: the report's family and type, its
// catalogue, the start-up's dates and the box font's measure.
struct DesignContext {
  store::ReportFamily family = store::ReportFamily::Cases;
  int transactionType = -1;
  const FieldCatalogue* catalogue = nullptr;
  const DesignEnvironment* environment = nullptr;
  const TextMeasure* measure = nullptr;
  int columnTextWidth = kColumnTextWidth;
  bool viewOnly = false;  // nothing may be edited
};

// The operations the layout, field, ranges and calculated-field editors
// share, on one document.
class DocumentView {
 public:
  DocumentView(DesignDocument& document, const DesignContext& context) : m_doc(document), m_ctx(context) {}

  DesignDocument& document() { return m_doc; }
  const DesignContext& context() const { return m_ctx; }
  store::ReportFamily family() const { return m_ctx.family; }
  const FieldCatalogue& catalogue() const { return *m_ctx.catalogue; }
  const DesignEnvironment& environment() const { return *m_ctx.environment; }
  store::TFld& slot(int number) { return m_doc.definition.ReportFields[number]; }
  ColumnBox& box(int number) { return m_doc.boxes[number]; }
  bool rowLayout() const { return store::FamilyHasRowLayout(m_ctx.family); }  // c, r, m

  // ClearFieldSlot: the slot's layout, range and sort values reset; the field
  // code, work date range, case manager codes and show-additional flag stay.
  void clearFieldSlot(int number);
  // Rows 0-2 (a catalogue entry) or 0-1 (index -1) of a box for a caption.
  void fitCaptionToColumn(int box, int index, const std::string& caption);
  // Rows 4-5 of a box for a range (display texts).
  void setColumnRangeText(int box, const std::string& designation, const std::string& from, const std::string& to);
  // A range value as the Ranges grid shows it: dates and times of the
  // field's kind as display texts, other values as stored.
  std::string shownRangeValue(const store::TFld& field, const std::string& value) const;
  // Rows 4-5 of a box for the field's range (case notes: "Incl. cases with").
  void showFieldRange(int box, const store::TFld& field);
  // Rows 2-3 and the hint of a calculated column's box: what it does with
  // its components.
  void showComponentColumns(int box, const store::TCalcFld& calc);
  // RevealNextColumn: the hidden box whose Tag is (tag mod 100) + 101 is shown.
  void revealNextColumn(int tag);
  // The empty boxes wait right of the last column: the shown ones first,
  // then the hidden ones, then the parked ones take the Tags from the column
  // after the highest on. So no empty box shares a Tag with a field's box or
  // with another, and each placement reveals the next empty column until
  // every slot is in use.
  // `showWaiting`: when no empty box is shown while one is free, the one at
  // the column after the highest (a parked one when none is there) is shown.
  // `removed`: the box of a field just removed, parked last of all.
  void settleEmptyBoxes(bool showWaiting, int removed = 0);
  // RecalcReportWidth: ColumnWidths and ReportWidth from the printed slots.
  void recalcReportWidth();
  int highestColumn() const { return HighestColumn(m_doc.definition); }
  int perCentColumnOf(int base) const { return PerCentColumnOf(m_doc.definition, base); }
  int baseOf(int perCent) const { return BaseOfPerCent(m_doc.definition, perCent); }
  // The first slot 1-21 whose box has the Tag, or 0.
  int boxWithTag(int tag) const;

 protected:
  DesignDocument& m_doc;
  DesignContext m_ctx;
};

}  // namespace vexo::designer
