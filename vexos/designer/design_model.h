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
#include <optional>
#include <string>
#include <vector>

#include "vexos/designer/design_document.h"
#include "vexos/designer/design_types.h"
#include "vexos/designer/field_catalogue.h"
#include "vexos/designer/prompter.h"
#include "vexos/designer/range_staging.h"
#include "vexos/designer/text_measure.h"
#include "vexos/session/session.h"
#include "vexos/store/report_definition.h"

namespace vexo::designer {

enum class LoadResult { Shown, FieldNotFound, Failed };

// Writes a definition for good; false when it could not (its message shown).
using DefinitionStore = std::function<bool(store::ReportDefinition& definition)>;
// What Save came to: a design rule refused it, the store failed, or saved
// (and stored, when there was a store).
enum class SaveOutcome { Refused, StoreFailed, Saved };

// A case manager report's description files read into the catalogue
// (family m, a template id set); may disable and add pages.
using CaseManagerCatalogueLoader = std::function<void(FieldCatalogue& catalogue, const std::string& templateId)>;
// The run preparation that a print or stacker dispatch runs once the
// definition is loaded.
using RunPreparation = std::function<void(class DesignModel& model)>;

// A column number label above the boxes (LC1-LC21, one per column box).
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

  store::ReportDefinition& definition() { return m_doc.definition; }
  const store::ReportDefinition& definition() const { return m_doc.definition; }
  store::TFld& slot(int number) { return m_doc.definition.ReportFields[number]; }
  const store::TFld& slot(int number) const { return m_doc.definition.ReportFields[number]; }

  // ---- Edits on a copy ----------------------------------------------------------------------
  // The document as it stands; an edit copies it, works on the copy and
  // hands it back to commit(), which takes it whole, sets DesignChanged and
  // enables Save. An edit that is cancelled or fails just drops its copy.
  const DesignDocument& document() const { return m_doc; }
  DesignContext context() const;
  void commit(DesignDocument edited);
  // An edit that was dropped still keeps the date choices it gathered (the
  // transaction, billing and work date lists live as long as the designer).
  void keepDateChoices(const store::ReportDefinition& edited);
  // A view of the model's own document (what the loader and the windows'
  // small operations use).
  DocumentView view() { return DocumentView(m_doc, context()); }

  FieldCatalogue& catalogue() { return m_catalogue; }
  const FieldCatalogue& catalogue() const { return m_catalogue; }
  // The catalogue entry shown in red (Get Field places it), -1 for none.
  int highlightedEntry() const { return m_highlighted; }
  void highlight(int index);

  ColumnBox& box(int number) { return m_doc.boxes[number]; }
  const ColumnBox& box(int number) const { return m_doc.boxes[number]; }
  // Boxes showing a field (their slot is used and printed).
  int boxesInUse() const;

  SortTable& sortTable() { return m_doc.sortTable; }
  const SortTable& sortTable() const { return m_doc.sortTable; }
  SortTable& savedSortTable() { return m_doc.savedSortTable; }
  const ColumnWidthTable& columnWidths() const { return m_doc.columnWidths; }
  int reportWidth() const { return m_doc.reportWidth; }
  std::string reportWidthText() const { return "Report Width: " + std::to_string(m_doc.reportWidth); }

  store::NumberedTable<RangeRow, 1, kMaxRanges>& rangeRows() { return m_doc.rangeRows; }
  const store::NumberedTable<RangeRow, 1, kMaxRanges>& rangeRows() const { return m_doc.rangeRows; }
  int rangeCount() const { return m_doc.rangeCount; }

  const std::vector<ComponentRow>& componentRows() const { return m_doc.componentRows; }
  // The items of the calculated-field list after its first ("< existing
  // calculated fields >"): the names, in entry order.
  const std::vector<std::string>& calcFieldNames() const { return m_doc.calcFieldNames; }
  int calcColumn() const { return m_doc.calcColumn; }

  int linesPerColumn() const;  // 3 for c, r, m; 1 for t, d
  int highestLineInUse() const { return m_doc.highestLine; }
  int highestColumn() const;   // of the printed slots

  // The report's annotation as the designer leaves it (DesignAnnotation).
  const std::string& annotation() const { return m_doc.annotation; }
  void setAnnotation(std::string text) { m_doc.annotation = std::move(text); }
  const TextMeasure& measure() const { return m_measure; }

  // A case manager page (catalogue page `index`, disabled until its linking
  // field is on the report) chosen: enabled when a printed field is that
  // linking field (true); otherwise the information why it cannot be used yet.
  bool chooseCaseManagerPage(int index);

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
  // The labels LC1-LC21 as the window is shown: number n carries the first
  // slot in column n and " (hidden)" when that slot's column is hidden, and
  // is visible below `visibleColumnCount` (the window numbers the boxes its
  // column area shows).
  std::vector<ColumnNumberLabel> columnNumberLabels(int visibleColumnCount) const;

  // ---- The Ranges tab's decisions ---------------------------------------------------------------
  // A click on cell `row`, `column` of the range grid (view only: ignored).
  RangeCellEdit rangeCellEdit(int row, int column) const;
  // Remo&ve Range on `row` (kept within the rows), after its question. True
  // when removed: the report is changed and the pseudo range flag follows the rows.
  bool removeRange(int row, Prompter& prompter);
  // Undo Changes: the rows as before the first staged edit, the pseudo range flag with them.
  void undoRanges(Prompter& prompter);
  // Select as range only for the highlighted entry (`respAtty`: "Check All
  // Responsible Attorneys"): refused in view only and while edits are
  // pending; otherwise the slot prepared on `edited` for the field property
  // editor, or nothing after the refusal's message.
  std::optional<int> prepareRangeOnly(DesignDocument& edited, bool respAtty, Prompter& prompter);
  // The field property editor saved the prepared slot: the row ticked
  // "only", the pseudo range flagged, the edit committed.
  void finishRangeOnly(DesignDocument edited, int slot, bool respAtty, Prompter& prompter);

  // ---- Saving and leaving -----------------------------------------------------------------------------
  // Staged range edits or a calculated field open with unconfirmed changes.
  bool pendingEdits() const;
  // Before Save, nothing staged is lost silently: staged range edits and an
  // unconfirmed calculated field each ask whether to apply them (Yes),
  // discard them (No) or go back (Cancel). False when the user goes back or
  // applying them was refused (its message shown, the edits kept).
  bool settlePendingEdits(Prompter& prompter);
  // Save: the design rules in their order; the first that fails shows its
  // message and nothing changes (false). When all pass, each per-cent column
  // is tied to its base column, DesignSaved is set and the window may close.
  bool saveRequested();
  // Save with the report stored: saveRequested(), then `store` writes the
  // definition with its per-cent ties (and may change it, as writing does).
  // Stored: the design takes what was written. A failed store leaves the
  // design as it was before Save (untied, DesignSaved cleared), so nothing
  // is lost and Save can be tried again. An empty store only checks.
  SaveOutcome save(const DefinitionStore& store);
  // Exit: asks "Exit without saving changes?" when there is something to
  // lose (a calculated field confirmed in this run of the program, Save
  // enabled, staged edits or an open calculated field); true when the window may close
  // (DesignExitConfirmed set).
  bool exitRequested(bool calcFieldSaved, bool pendingEdits);
  // CalcFieldSaved: a calculated field was confirmed with OK in this run of
  // the program. It is never cleared, so every later Exit asks first.
  static bool calcFieldSaved();
  static void setCalcFieldSaved();
  // A request to close the window (Exit, Save, the close box, the print-mode
  // close); false when the close is refused. Staged edits (`pendingEdits`)
  // ask before they are dropped, as an enabled Save does.
  bool closeRequested(bool pendingEdits = false);

 private:
  void placeBoxes();
  void clearShownState();
  const TextMeasure& m_measure;
  int m_columnTextWidth;
  DesignRequest m_request;
  DesignEnvironment m_environment;
  FieldCatalogue m_catalogue;
  DesignFlags m_flags;
  int m_highlighted = -1;
  DesignDocument m_doc;

  friend class DefinitionLoader;
};

}  // namespace vexo::designer
