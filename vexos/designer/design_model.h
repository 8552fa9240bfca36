// The design model: the one report the designer shows and edits, with
// everything the designer window draws from it. It holds the in-memory
// definition (field slots, calculated fields, multiple ranges), the field
// catalogue of the report's family, the 21 column boxes, the sort places, the
// column widths and report width, the range rows and the flags of this
// dispatch. Windows show it and send edits to it; the caller saves from it.
//
// States: made (flags from the request) --show()--> shown (catalogue built,
// definition loaded into the boxes and rows) or refused (a field the
// catalogue does not know: nothing of the report is shown) --> the window
// closes and the caller reads flags() and definition().
#pragma once

#include <functional>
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

  static DesignEnvironment FromSession(const session::Session& session);
};

// The template box of the form: every column box is as wide; its text is
// 4 pixels narrower (ColumnTextWidth).
inline constexpr int kTemplateBoxWidth = 100;
inline constexpr int kColumnTextWidth = kTemplateBoxWidth - 4;

enum class LoadResult { Shown, FieldNotFound, Failed };

// A case manager report's description files read into the catalogue
// (family m, a template id set); may disable and add pages.
using CaseManagerCatalogueLoader = std::function<void(FieldCatalogue& catalogue, const std::string& templateId)>;
// The run preparation that a print or stacker dispatch runs once the
// definition is loaded.
using RunPreparation = std::function<void(class DesignModel& model)>;

// A column number label above the boxes (LC1-LC12).
struct ColumnNumberLabel {
  std::string text;
  int slot = -1;  // the first slot in that column, -1 when none
  bool visible = true;
};

class DesignModel {
 public:
  DesignModel(DesignRequest request, DesignEnvironment environment, store::ReportDefinition definition,
              const TextMeasure& measure, int columnTextWidth = kColumnTextWidth);

  // ---- Showing ------------------------------------------------------------------------------
  // What the designer does when shown: the catalogue anew (with the case
  // manager fields), the column boxes' places, the highlighted entry, the
  // definition loaded (ShowDefinition) and the report width. Messages go
  // through the UI service. Refused loads show their message and leave no
  // box, row or sort of the report behind.
  LoadResult show(const CaseManagerCatalogueLoader& caseManager = {}, const RunPreparation& prepareRun = {});
  // ShowDefinition: the definition into boxes, rows and sorts.
  LoadResult showDefinition(const RunPreparation& prepareRun = {});
  // Undo Changes of the Ranges tab: the range rows alone, built again.
  void reloadRanges();

  // ---- What it holds ---------------------------------------------------------------------------
  const DesignRequest& request() const { return m_request; }
  store::ReportFamily family() const { return m_request.family; }
  int transactionType() const { return m_request.transactionType; }
  const DesignEnvironment& environment() const { return m_environment; }
  DesignFlags& flags() { return m_flags; }
  const DesignFlags& flags() const { return m_flags; }
  bool designMode() const { return !m_flags.DesignPrintMode && !m_flags.StackerRun; }

  store::ReportDefinition& definition() { return m_definition; }
  const store::ReportDefinition& definition() const { return m_definition; }
  store::TFld& slot(int number) { return m_definition.ReportFields[number]; }
  const store::TFld& slot(int number) const { return m_definition.ReportFields[number]; }

  FieldCatalogue& catalogue() { return m_catalogue; }
  const FieldCatalogue& catalogue() const { return m_catalogue; }
  // The catalogue entry shown in red (Get Field places it), -1 for none.
  int highlightedEntry() const { return m_highlighted; }
  void highlight(int index);

  ColumnBox& box(int number) { return m_boxes[number]; }
  const ColumnBox& box(int number) const { return m_boxes[number]; }
  // Boxes showing a field (their slot is used and printed).
  int boxesInUse() const;

  store::NumberedTable<SortInfo, 1, kSortPlaces>& sortTable() { return m_sortTable; }
  const store::NumberedTable<SortInfo, 1, kSortPlaces>& sortTable() const { return m_sortTable; }
  store::NumberedTable<SortInfo, 1, kSortPlaces>& savedSortTable() { return m_savedSortTable; }
  const store::NumberedTable<int, 1, kColumnBoxes>& columnWidths() const { return m_columnWidths; }
  int reportWidth() const { return m_reportWidth; }
  std::string reportWidthText() const { return "Report Width: " + std::to_string(m_reportWidth); }

  store::NumberedTable<RangeRow, 1, kMaxRanges>& rangeRows() { return m_rangeRows; }
  const store::NumberedTable<RangeRow, 1, kMaxRanges>& rangeRows() const { return m_rangeRows; }
  int rangeCount() const { return m_rangeCount; }

  const std::vector<ComponentRow>& componentRows() const { return m_componentRows; }
  // The items of the calculated-field list after its first ("< existing
  // calculated fields >"): the names, in entry order.
  const std::vector<std::string>& calcFieldNames() const { return m_calcFieldNames; }
  int calcColumn() const { return m_calcColumn; }

  int linesPerColumn() const;  // 3 for c, r, m; 1 for t, d
  int highestLineInUse() const { return m_highestLine; }
  int highestColumn() const;   // of the printed slots

  // The report's annotation as the designer leaves it (DesignAnnotation).
  const std::string& annotation() const { return m_annotation; }
  void setAnnotation(std::string text) { m_annotation = std::move(text); }

  // ---- Operations the layout, ranges and calculated-field editors share --------------------------
  // ClearFieldSlot: the slot's layout, range and sort values reset; the field
  // code, work date range, case manager codes and show-additional flag stay.
  void clearFieldSlot(int number);
  // Rows 0-2 (a catalogue entry) or 0-1 (index -1) of a box for a caption.
  void fitCaptionToColumn(int box, int index, const std::string& caption);
  // Rows 4-5 of a box for a range (display texts).
  void setColumnRangeText(int box, const std::string& designation, const std::string& from, const std::string& to);
  // RevealNextColumn: the hidden box whose Tag is (tag mod 100) + 101 is shown.
  void revealNextColumn(int tag);
  // RecalcReportWidth: ColumnWidths and ReportWidth from the printed slots.
  void recalcReportWidth();
  // Every change: DesignChanged set and Save enabled.
  void markChanged();
  // The labels LC1-LC12 as the window is shown: number n carries the first
  // slot in column n and " (hidden)" when that slot's column is hidden.
  std::vector<ColumnNumberLabel> columnNumberLabels(int visibleColumnCount) const;

  // ---- Leaving ---------------------------------------------------------------------------------------
  // Exit: asks "Exit without saving changes?" when there is something to
  // lose; true when the window may close (DesignExitConfirmed set).
  bool exitRequested(bool calcFieldSaved, bool pendingEdits);
  // A request to close the window (Exit, Save, the close box, the print-mode
  // close); false when the close is refused.
  bool closeRequested();

 private:
  void placeBoxes();
  void clearShownState();
  const TextMeasure& m_measure;
  int m_columnTextWidth;
  DesignRequest m_request;
  DesignEnvironment m_environment;
  store::ReportDefinition m_definition;
  FieldCatalogue m_catalogue;
  DesignFlags m_flags;
  std::string m_annotation;
  int m_highlighted = -1;
  store::NumberedTable<ColumnBox, 1, kColumnBoxes> m_boxes;
  store::NumberedTable<SortInfo, 1, kSortPlaces> m_sortTable;
  store::NumberedTable<SortInfo, 1, kSortPlaces> m_savedSortTable;
  store::NumberedTable<int, 1, kColumnBoxes> m_columnWidths;
  int m_reportWidth = 0;
  store::NumberedTable<RangeRow, 1, kMaxRanges> m_rangeRows;
  int m_rangeCount = 0;
  std::vector<ComponentRow> m_componentRows;
  std::vector<std::string> m_calcFieldNames;
  int m_calcColumn = 1;
  int m_highestLine = 1;

  friend class DefinitionLoader;
};

}  // namespace vexo::designer
