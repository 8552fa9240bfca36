/*
 * Holds one report's design session: the request, start-up environment, field catalogue, flags and
 * the DesignDocument, plus the steps from showing a definition through editing to saving and
 * closing. show rebuilds the catalogue, clears and places the boxes and loads the definition,
 * rolling it back when the load is refused. Shared edits go through a DocumentView over m_doc, or
 * run on a copy that commit swaps in whole and marks changed. The Ranges and calculated-field
 * editors are built on demand over m_doc or a copy, with a Prompter. save runs saveRequested's
 * rule checks, per-cent ties and storage check before calling the store; the close methods then
 * consult DesignSaved, DesignExitConfirmed, SaveEnabled and CloseGuard.
 */
#include "vexos/designer/design_model.h"

#include <algorithm>

#include "common/constants.h"
#include "platform/ui/ui.h"
#include "vexos/designer/calc_field_editor.h"
#include "vexos/designer/captions.h"
#include "vexos/designer/range_staging.h"
#include "vexos/designer/design_rules.h"
#include "vexos/designer/column_text.h"
#include "vexos/designer/text_edits.h"
#include "vexos/store/definition_reader.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/per_cent_ties.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::ReportFamily;

// Every box row is reset to this many blanks when the shown state is cleared.
const std::string kBlankRow(kBoxRowWidth, ' ');


}  // namespace

DesignFlags DesignFlags::ForRequest(const DesignRequest& request) {
  DesignFlags flags;
  flags.DesignPrintMode = request.use == DesignUse::Print;
  flags.StackerRun = request.use == DesignUse::Stacker;
  flags.DesignMailLabels = request.mailLabels;
  flags.DesignViewOnly = request.use == DesignUse::ViewOnly;
  flags.OtherWorkstationRun = request.otherWorkstationRun;
  flags.SaveEnabled = request.saveEnabled;
  // A design that opens with Save already enabled also counts as changed from the start.
  flags.DesignChanged = flags.SaveEnabled;
  return flags;
}

bool ColumnBox::captionBlank() const { return store::IsBlank(rows[0]); }

DesignModel::DesignModel(DesignRequest request, DesignEnvironment environment, store::ReportDefinition definition,
                         const TextMeasure& measure, int columnTextWidth)
    : m_measure(measure),
      m_columnTextWidth(columnTextWidth),
      m_request(std::move(request)),
      m_environment(std::move(environment)),
      m_catalogue(CatalogueOptions{m_request.family, m_request.transactionType, m_environment.altIdCap}),
      m_flags(DesignFlags::ForRequest(m_request)) {
  m_doc.definition = std::move(definition);
  m_doc.annotation = m_request.annotation;
  clearShownState();
}

// The context points into this model, so it is only valid while the model exists and is not moved.
DesignContext DesignModel::context() const {
  DesignContext context;
  context.family = m_request.family;
  context.transactionType = m_request.transactionType;
  context.catalogue = &m_catalogue;
  context.environment = &m_environment;
  context.measure = &m_measure;
  context.columnTextWidth = m_columnTextWidth;
  context.viewOnly = m_flags.DesignViewOnly;
  return context;
}

void DesignModel::keepDateChoices(const store::ReportDefinition& edited) {
  // Only the three date lists are taken from the edited definition; everything else stays.
  m_doc.definition.TDatesList = edited.TDatesList;
  m_doc.definition.BDatesList = edited.BDatesList;
  m_doc.definition.WDatesList = edited.WDatesList;
}

void DesignModel::commit(DesignDocument edited) {
  m_doc = std::move(edited);
  // The whole document is replaced, and Save is enabled.
  markChanged();
}

// ---- Showing --------------------------------------------------------------------------------

LoadResult DesignModel::show(const CaseManagerCatalogueLoader& caseManager, const RunPreparation& prepareRun) {
  m_flags.RespAttyRangeFlag = false;
  m_flags.DesignChanged = m_flags.SaveEnabled;
  m_flags.DesignExitConfirmed = m_flags.DesignSaved = m_flags.RangeGridReload = false;
  m_catalogue = FieldCatalogue(CatalogueOptions{family(), transactionType(), m_environment.altIdCap});
  // The case-manager lookups are loaded only for that family, with a template id and a loader
  // given.
  if (family() == ReportFamily::CaseManager && !m_request.caseManagerTemplateId.empty() && caseManager)
    caseManager(m_catalogue, m_request.caseManagerTemplateId);
  clearShownState();
  placeBoxes();
  m_highlighted = 0;
  // A refused load leaves the definition as it came, not half normalised.
  const store::ReportDefinition loaded = m_doc.definition;
  const LoadResult result = showDefinition(prepareRun);
  if (result != LoadResult::Shown) {
    m_doc.definition = loaded;
    // After a refused load the boxes and tables are blank and no width is worked out.
    clearShownState();
    return result;
  }
  recalcReportWidth();
  return result;
}

void DesignModel::clearShownState() {
  // Only the shown state goes; the definition, range stage, calculated-field edit and annotation
  // stay.
  for (ColumnBox& box : m_doc.boxes) {
    box = ColumnBox{};
    box.rows.fill(kBlankRow);
  }
  for (SortInfo& place : m_doc.sortTable) place = SortInfo{};
  for (SortInfo& place : m_doc.savedSortTable) place = SortInfo{};
  for (RangeRow& row : m_doc.rangeRows) row = RangeRow{};
  m_doc.rangeCount = 0;
  m_doc.componentRows.clear();
  m_doc.calcFieldNames.clear();
  for (int& width : m_doc.columnWidths) width = 0;
  m_doc.reportWidth = 0;
  m_doc.highestLine = 1;
  m_doc.calcColumn = 1;
}

// The boxes' places: a used slot at its line and column (families t and d:
// one line, by slot), slot 1 at the first place; the empty slots after the
// highest column, counting on (never on a field's place: an empty slot 1
// takes column 1 only while no field does).
void DesignModel::placeBoxes() {
  const bool rowLayout = store::FamilyHasRowLayout(family());
  for (int n = 1; n <= kColumnBoxes; ++n) {
    ColumnBox& b = m_doc.boxes[n];
    const store::TFld& f = slot(n);
    if (!f.inUse()) continue;
    b.tag = n == 1 ? 101 : rowLayout ? std::max(f.Line, 1) * 100 + f.Column : 100 + n;
    b.allocationPayment = store::IsAllocationPaymentField(family(), f.Code);
    if (rowLayout) m_doc.highestLine = std::max(m_doc.highestLine, f.Line);
  }
  // Empty boxes are numbered after the fields' Tags, but none is shown here.
  view().settleEmptyBoxes(false);
}

void DesignModel::reloadRanges() {
  for (RangeRow& row : m_doc.rangeRows) row = RangeRow{};
  m_doc.rangeCount = 0;
  // The flag is raised only for the duration of this showDefinition call.
  m_flags.RangeGridReload = true;
  showDefinition();
  m_flags.RangeGridReload = false;
}

// ---- What it holds ----------------------------------------------------------------------------

void DesignModel::highlight(int index) {
  // -1 means nothing highlighted; indexes past the catalogue's last entry are ignored.
  if (index < -1 || index > m_catalogue.last()) return;
  m_highlighted = index;
}

bool DesignModel::chooseCaseManagerPage(int index) {
  const std::vector<PageInfo>& pages = m_catalogue.pages();
  if (family() != ReportFamily::CaseManager || index < 0 || index >= static_cast<int>(pages.size())) return false;
  const PageInfo& info = pages[static_cast<std::size_t>(index)];
  // An enabled page is chosen with no further check.
  if (info.enabled) return true;
  std::string caption = info.caption;
  // '&' accelerator marks are removed before the caption goes into a message.
  caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
  const std::string managerTab = m_catalogue.page(CataloguePage::CaseManager).caption;
  // The hint holds, at the place TextAt reads from 28, the field code that unlocks this page; a
  // blank code means the template links no lookups.
  const std::string code = store::Trim(store::TextAt(info.hint, 28, 3));
  if (code.empty()) {
    platform::ui::showInformation("The " + managerTab + " template does not " + "specify any lookups on Quillcastor " +
                                  caption + " fields.  If you wish to " +
                                  "link the template to Quillcastor billing data, you will have to modify it." +
                                  common::kContactWfdText);
    return false;
  }
  for (int n = 1; n <= kColumnBoxes; ++n) {
    // The page is enabled by the first in-use slot carrying that code.
    if (!slot(n).inUse() || store::Trim(slot(n).Code) != code) continue;
    m_catalogue.page(info.page, info.section).enabled = true;
    return true;
  }
  // The first three pages add the product name before the caption.
  platform::ui::showInformation("In order to select " + std::string(index < 3 ? "Quillcastor " : "") + caption +
                                " fields for your Case Manager VEXO, " + "you must first select '" +
                                store::Trim(store::TextAt(info.hint, 1, 26)) + "' from the '" + managerTab + "' tab.");
  return false;
}

int DesignModel::boxesInUse() const {
  int count = 0;
  for (int n = 1; n <= kColumnBoxes; ++n)
    if (slot(n).inUse() && slot(n).Column > 0) ++count;
  return count;
}

int DesignModel::linesPerColumn() const { return store::FamilyHasRowLayout(family()) ? 3 : 1; }

int DesignModel::highestColumn() const { return HighestColumn(m_doc.definition); }

// ---- Shared operations ---------------------------------------------------------------------------

void DesignModel::clearFieldSlot(int number) { view().clearFieldSlot(number); }

void DesignModel::fitCaptionToColumn(int number, int index, const std::string& caption) {
  view().fitCaptionToColumn(number, index, caption);
}

void DesignModel::setColumnRangeText(int number, const std::string& designation, const std::string& from,
                                     const std::string& to) {
  view().setColumnRangeText(number, designation, from, to);
}

void DesignModel::revealNextColumn(int tag) { view().revealNextColumn(tag); }

void DesignModel::recalcReportWidth() { view().recalcReportWidth(); }

void DesignModel::markChanged() {
  m_flags.DesignChanged = true;
  m_flags.SaveEnabled = true;
}

std::vector<ColumnNumberLabel> DesignModel::columnNumberLabels(int visibleColumnCount) const {
  // A number for every column a box can stand in, so that as many boxes as
  // the screen shows are numbered (the form's twelve fell short of a wide
  // screen's boxes).
  constexpr int kLabels = kColumnBoxes;
  // One label per column box, numbered from 1.
  std::vector<ColumnNumberLabel> labels(kLabels);
  for (int number = 1; number <= kLabels; ++number) {
    ColumnNumberLabel& label = labels[static_cast<std::size_t>(number - 1)];
    // The label takes the first in-use slot standing in its column; the scan covers all kSlots
    // slots.
    for (int n = 1; n <= store::ReportDefinition::kSlots && label.slot < 0; ++n)
      if (slot(n).inUse() && slot(n).Column == number) label.slot = n;
    label.text = std::to_string(number);
    // The label at visibleColumnCount - 1 never gets " (hidden)".
    if (label.slot > 0 && !slot(label.slot).ColumnVisible && number != visibleColumnCount - 1)
      label.text += " (hidden)";
    // With visibleColumnCount 8, labels 1 to 7 show.
    label.visible = number < visibleColumnCount;
  }
  return labels;
}

// ---- Leaving ----------------------------------------------------------------------------------------

namespace {
// Shared by every model; once set it is never cleared.
bool g_calcFieldSaved = false;  // lives as long as the program
}  // namespace

bool DesignModel::calcFieldSaved() { return g_calcFieldSaved; }
void DesignModel::setCalcFieldSaved() { g_calcFieldSaved = true; }

// ---- The Ranges tab's decisions ----------------------------------------------------------------

RangeCellEdit DesignModel::rangeCellEdit(int row, int column) const {
  return RangeCellEditFor(m_doc, m_flags.DesignViewOnly, row, column);
}

bool DesignModel::removeRange(int row, Prompter& prompter) {
  // View-only designs and an empty range list refuse removal at once.
  if (m_flags.DesignViewOnly || m_doc.rangeCount == 0) return false;
  RangeStaging staging(m_doc, context(), prompter);
  // The row is clamped into the list, so 0 removes row 1 and 99 of five removes row 5; this edits
  // m_doc directly, not a copy.
  if (!staging.removeRow(std::clamp(row, 1, m_doc.rangeCount))) return false;
  m_flags.RespAttyRangeFlag = staging.anyRespAttyRow();
  markChanged();
  return true;
}

void DesignModel::undoRanges(Prompter& prompter) {
  RangeStaging staging(m_doc, context(), prompter);
  // Undo works on m_doc directly and does not mark the design changed.
  staging.undo();
  m_flags.RespAttyRangeFlag = staging.anyRespAttyRow();
}

std::optional<int> DesignModel::prepareRangeOnly(DesignDocument& edited, bool respAtty, Prompter& prompter) {
  // Refused in view-only mode or while range or calculated-field edits are unsettled; the
  // highlighted catalogue entry is the one prepared.
  if (m_flags.DesignViewOnly || pendingEdits()) return std::nullopt;
  return RangeStaging(edited, context(), prompter).prepareRangeOnly(m_highlighted, respAtty);
}

void DesignModel::finishRangeOnly(DesignDocument edited, int slot, bool respAtty, Prompter& prompter) {
  RangeStaging(edited, context(), prompter).finishRangeOnly(slot, respAtty);
  // The flag is only raised here, never cleared.
  if (respAtty) m_flags.RespAttyRangeFlag = true;
  commit(std::move(edited));
}

bool DesignModel::pendingEdits() const { return m_doc.rangeStage.pending || m_doc.calcEdit.okEnabled; }

bool DesignModel::settlePendingEdits(Prompter& prompter) {
  using platform::ui::Answer;
  // Ranges are settled before the calculated field; Cancel at either prompt stops, and ranges
  // settled already stay settled.
  if (m_doc.rangeStage.pending) {
    const Answer answer = platform::ui::current().message(
        platform::ui::Kind::Confirmation,
        "The changes on the Ranges tab have not been applied.\r\rYes applies them (Done with Ranges), No undoes "
        "them, Cancel goes back to them.",
        platform::ui::Buttons::YesNoCancel);
    if (answer == Answer::Cancel) return false;
    if (answer == Answer::Yes) {
      DesignDocument edited = m_doc;
      // Done runs on a copy; when it returns true the copy is dropped and m_doc stays as it was.
      if (RangeStaging(edited, context(), prompter).done()) return false;
      commit(std::move(edited));
    } else {
      undoRanges(prompter);
    }
  }
  if (m_doc.calcEdit.okEnabled) {
    const Answer answer = platform::ui::current().message(platform::ui::Kind::Confirmation,
                                                          "Save changes to calculated field?",
                                                          platform::ui::Buttons::YesNoCancel);
    if (answer == Answer::Cancel) return false;
    if (answer == Answer::Yes) {
      DesignDocument edited = m_doc;
      // A refused OK drops the copy and stops; a saved field also sets the program-wide flag.
      if (!CalcFieldEditor(edited, context(), prompter).ok()) return false;
      commit(std::move(edited));
      setCalcFieldSaved();
    } else {
      // No cancels the open field directly on m_doc.
      CalcFieldEditor(m_doc, context(), prompter).cancel();
    }
  }
  return true;
}

SaveOutcome DesignModel::save(const DefinitionStore& store) {
  // The per-cent ties are for the stored records: the design goes on untied.
  const store::ReportDefinition untied = m_doc.definition;
  if (!saveRequested()) return SaveOutcome::Refused;
  // With no store given, the checked and tied definition counts as saved.
  if (!store) return SaveOutcome::Saved;
  store::ReportDefinition written = m_doc.definition;
  // The store gets a copy; a failure restores the untied design and clears the DesignSaved flag
  // that saveRequested set.
  if (!store(written)) {
    m_doc.definition = untied;
    m_flags.DesignSaved = false;
    return SaveOutcome::StoreFailed;
  }
  m_doc.definition = std::move(written);
  return SaveOutcome::Saved;
}

bool DesignModel::saveRequested() {
  // The close that Save starts is refused while the rules are checked.
  m_flags.CloseGuard = true;
  const store::ReportDefinition untied = m_doc.definition;
  // The first failing rule is shown with its own message kind, and nothing is changed.
  if (const auto failure = FirstFailingRule(GatherDesignFacts(m_doc.definition, family()), family())) {
    platform::ui::current().message(failure->kind, failure->message, platform::ui::Buttons::Ok);
    m_flags.CloseGuard = false;
    return false;
  }
  store::ApplyPerCentTies(m_doc.definition);
  // SyncCalcFieldColumns: each calculated field is stored with the column
  // and sort place its slot ended in.
  store::ReportDefinition& d = m_doc.definition;
  for (int k = 1; k <= d.CalcFieldCount; ++k) {
    store::TCalcFld& calc = d.CalcFields[k];
    // Entries whose slot is out of range or no longer calculated are left as they are.
    if (calc.Slot < 1 || calc.Slot > kColumnBoxes || !slot(calc.Slot).Calculated) continue;
    calc.Column = slot(calc.Slot).Column;
    // A zero sort order in the slot leaves the stored sort place unchanged.
    if (slot(calc.Slot).SortOrder != 0) calc.SortOrder = slot(calc.Slot).SortOrder;
  }
  // The window stays open with every edit when the report could not be
  // stored or opened again: a new report is stored only after it closes.
  if (const auto fault = store::StorageFault(d, family(), {}, m_environment.format)) {
    platform::ui::showError("Quillcastor was unable to save the changes you made.\r\r" + *fault +
                            common::kContactWfdLine);
    // Restoring the untied copy also undoes the column and sort sync above.
    m_doc.definition = untied;
    m_flags.CloseGuard = false;
    return false;
  }
  m_flags.CloseGuard = false;
  m_flags.DesignSaved = true;
  return true;
}

bool DesignModel::exitRequested(bool calcFieldSaved, bool pendingEdits) {
  // The prompt is skipped when nothing could be lost.
  if ((calcFieldSaved || m_flags.SaveEnabled || pendingEdits) &&
      !platform::ui::askYesNo("Exit without saving changes?"))
    return false;
  m_flags.DesignExitConfirmed = true;
  // With DesignExitConfirmed set, closeRequested allows the close unless CloseGuard is up, and
  // clears DesignChanged.
  return closeRequested();
}

bool DesignModel::closeRequested(bool pendingEdits) {
  // A close that arrives while the guard is up is refused once, and the guard drops, so the next
  // close is judged normally.
  if (m_flags.CloseGuard) {
    m_flags.CloseGuard = false;
    return false;
  }
  // Saved, confirmed or unchanged designs close without asking; only a confirmed exit clears
  // DesignChanged here.
  if (m_flags.DesignSaved || m_flags.DesignExitConfirmed || (!m_flags.SaveEnabled && !pendingEdits)) {
    if (m_flags.DesignExitConfirmed) m_flags.DesignChanged = false;
    return true;
  }
  // Answering Yes discards the changes and the window closes.
  if (!platform::ui::askYesNo("Exit without saving changes?")) return false;
  m_flags.DesignChanged = false;
  return true;
}

}  // namespace vexo::designer
