#include "vexos/designer/design_model.h"

#include <algorithm>

#include "platform/ui/ui.h"
#include "vexos/designer/captions.h"
#include "vexos/designer/column_text.h"
#include "vexos/designer/text_edits.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::ReportFamily;

const std::string kBlankRow(kBoxRowWidth, ' ');

bool isAllocationPaymentField(ReportFamily family, const std::string& code) {
  return family == ReportFamily::RevenueAllocation &&
         (code == "X01" || code == "X02" || code == "X03" || code == "X30");
}

}  // namespace

DesignFlags DesignFlags::ForRequest(const DesignRequest& request) {
  DesignFlags flags;
  flags.DesignPrintMode = request.use == DesignUse::Print;
  flags.StackerRun = request.use == DesignUse::Stacker;
  flags.DesignMailLabels = request.mailLabels;
  flags.DesignViewOnly = request.use == DesignUse::ViewOnly;
  flags.OtherWorkstationRun = request.otherWorkstationRun;
  flags.SaveEnabled = request.saveEnabled;
  flags.DesignChanged = flags.SaveEnabled;
  return flags;
}

bool ColumnBox::captionBlank() const { return store::IsBlank(rows[0]); }

DesignEnvironment DesignEnvironment::FromSession(const session::Session& session) {
  DesignEnvironment environment;
  environment.workingDate = session.workingDate.fileDate;
  environment.workingDateDisplay = session.workingDate.display;
  environment.monthFirst = session.systemOptions.monthFirst;
  environment.altIdCap = session.systemOptions.altIdCap == "Y";
  environment.format = session.format;
  return environment;
}

DesignModel::DesignModel(DesignRequest request, DesignEnvironment environment, store::ReportDefinition definition,
                         const TextMeasure& measure, int columnTextWidth)
    : m_measure(measure),
      m_columnTextWidth(columnTextWidth),
      m_request(std::move(request)),
      m_environment(std::move(environment)),
      m_definition(std::move(definition)),
      m_catalogue(CatalogueOptions{m_request.family, m_request.transactionType, m_environment.altIdCap}),
      m_flags(DesignFlags::ForRequest(m_request)),
      m_annotation(m_request.annotation) {
  clearShownState();
}

// ---- Showing --------------------------------------------------------------------------------

LoadResult DesignModel::show(const CaseManagerCatalogueLoader& caseManager, const RunPreparation& prepareRun) {
  m_flags.RespAttyRangeFlag = false;
  m_flags.DesignChanged = m_flags.SaveEnabled;
  m_flags.DesignExitConfirmed = m_flags.DesignSaved = m_flags.RangeGridReload = false;
  m_catalogue = FieldCatalogue(CatalogueOptions{family(), transactionType(), m_environment.altIdCap});
  if (family() == ReportFamily::CaseManager && !m_request.caseManagerTemplateId.empty() && caseManager)
    caseManager(m_catalogue, m_request.caseManagerTemplateId);
  clearShownState();
  placeBoxes();
  m_highlighted = 0;
  // A refused load leaves the definition as it came, not half normalised.
  const store::ReportDefinition loaded = m_definition;
  const LoadResult result = showDefinition(prepareRun);
  if (result != LoadResult::Shown) {
    m_definition = loaded;
    clearShownState();
    return result;
  }
  recalcReportWidth();
  return result;
}

void DesignModel::clearShownState() {
  for (ColumnBox& box : m_boxes) {
    box = ColumnBox{};
    box.rows.fill(kBlankRow);
  }
  for (SortInfo& place : m_sortTable) place = SortInfo{};
  for (SortInfo& place : m_savedSortTable) place = SortInfo{};
  for (RangeRow& row : m_rangeRows) row = RangeRow{};
  m_rangeCount = 0;
  m_componentRows.clear();
  m_calcFieldNames.clear();
  for (int& width : m_columnWidths) width = 0;
  m_reportWidth = 0;
  m_highestLine = 1;
  m_calcColumn = 1;
}

// The boxes' places: a used slot at its line and column (families t and d:
// one line, by slot), slot 1 at the first place, empty slots after the
// highest column seen so far.
void DesignModel::placeBoxes() {
  const bool rowLayout = store::FamilyHasRowLayout(family());
  int highest = 0;
  int nextEmptyTag = 0;
  for (int n = 1; n <= kColumnBoxes; ++n) {
    ColumnBox& b = m_boxes[n];
    const store::TFld& f = slot(n);
    if (f.inUse()) {
      highest = std::max(highest, f.Column);
      b.tag = n == 1 ? 101 : rowLayout ? std::max(f.Line, 1) * 100 + f.Column : 100 + n;
      b.allocationPayment = isAllocationPaymentField(family(), f.Code);
      if (rowLayout) m_highestLine = std::max(m_highestLine, f.Line);
      nextEmptyTag = 0;
    } else {
      if (nextEmptyTag == 0) nextEmptyTag = 101 + highest;
      b.tag = n == 1 ? 101 : std::min(nextEmptyTag++, kParkedTag);
    }
  }
}

void DesignModel::reloadRanges() {
  for (RangeRow& row : m_rangeRows) row = RangeRow{};
  m_rangeCount = 0;
  m_flags.RangeGridReload = true;
  showDefinition();
  m_flags.RangeGridReload = false;
}

// ---- What it holds ----------------------------------------------------------------------------

void DesignModel::highlight(int index) {
  if (index < -1 || index > m_catalogue.last()) return;
  m_highlighted = index;
}

int DesignModel::boxesInUse() const {
  int count = 0;
  for (int n = 1; n <= kColumnBoxes; ++n)
    if (slot(n).inUse() && slot(n).Column > 0) ++count;
  return count;
}

int DesignModel::linesPerColumn() const { return store::FamilyHasRowLayout(family()) ? 3 : 1; }

int DesignModel::highestColumn() const {
  int highest = 0;
  for (int n = 1; n <= kColumnBoxes; ++n)
    if (slot(n).inUse()) highest = std::max(highest, slot(n).Column);
  return highest;
}

// ---- Shared operations ---------------------------------------------------------------------------

void DesignModel::clearFieldSlot(int number) {
  store::TFld& f = slot(number);
  store::TFld cleared;
  cleared.Code = f.Code;
  cleared.WorkFrom = f.WorkFrom;
  cleared.WorkTo = f.WorkTo;
  cleared.CmFileCode = f.CmFileCode;
  cleared.CmFieldCode = f.CmFieldCode;
  cleared.WrappedText = f.WrappedText;
  cleared.UseAddlCcas = f.UseAddlCcas;
  cleared.DateRangeLetter = f.DateRangeLetter;
  cleared.CatalogueIndex = -1;
  cleared.InvoiceStatus = 3;
  cleared.ColumnVisible = true;
  f = cleared;
}

void DesignModel::fitCaptionToColumn(int number, int index, const std::string& caption) {
  const std::vector<std::string> rows = FitCaptionToColumn(family(), index, caption, m_measure, m_columnTextWidth);
  ColumnBox& b = box(number);
  for (std::size_t r = 0; r < rows.size(); ++r) b.rows.at(r) = rows[r];
}

void DesignModel::setColumnRangeText(int number, const std::string& designation, const std::string& from,
                                     const std::string& to) {
  const auto rows = ColumnRangeText(designation, from, to, m_measure, m_columnTextWidth);
  box(number).rows[4] = rows[0];
  box(number).rows[5] = rows[1];
}

void DesignModel::revealNextColumn(int tag) {
  const int wanted = tag % 100 + 101;
  for (ColumnBox& b : m_boxes) {
    if (b.tag == wanted && !b.visible) {
      b.visible = true;
      return;
    }
  }
}

void DesignModel::recalcReportWidth() {
  for (int& width : m_columnWidths) width = 0;
  const bool byWidth = !store::FamilyHasRowLayout(family());
  for (int n = 1; n <= kColumnBoxes; ++n) {
    store::TFld& f = slot(n);
    if (!f.inUse() || f.RangeOnly || f.Column < 1 || f.Column > kColumnBoxes) continue;
    if (byWidth) f.EffectiveWidth = f.Width;
    m_columnWidths[f.Column] = std::max(m_columnWidths[f.Column], f.EffectiveWidth);
  }
  int total = -1;
  bool any = false;
  for (int column = 1; column <= kColumnBoxes; ++column) {
    bool used = false;
    for (int n = 1; n <= kColumnBoxes && !used; ++n)
      used = slot(n).inUse() && !slot(n).RangeOnly && slot(n).Column == column;
    if (!used) continue;
    any = true;
    total += m_columnWidths[column] + 1;
  }
  m_reportWidth = any ? total : 0;
}

void DesignModel::markChanged() {
  m_flags.DesignChanged = true;
  m_flags.SaveEnabled = true;
}

std::vector<ColumnNumberLabel> DesignModel::columnNumberLabels(int visibleColumnCount) const {
  constexpr int kLabels = 12;
  std::vector<ColumnNumberLabel> labels(kLabels);
  for (int number = 1; number <= kLabels; ++number) {
    ColumnNumberLabel& label = labels[static_cast<std::size_t>(number - 1)];
    for (int n = 1; n <= store::ReportDefinition::kSlots && label.slot < 0; ++n)
      if (slot(n).inUse() && slot(n).Column == number) label.slot = n;
    label.text = std::to_string(number);
    if (label.slot > 0 && !slot(label.slot).ColumnVisible && number != visibleColumnCount - 1)
      label.text += " (hidden)";
    label.visible = number < visibleColumnCount;
  }
  return labels;
}

// ---- Leaving ----------------------------------------------------------------------------------------

bool DesignModel::exitRequested(bool calcFieldSaved, bool pendingEdits) {
  if ((calcFieldSaved || m_flags.SaveEnabled || pendingEdits) &&
      !platform::ui::askYesNo("Exit without saving changes?"))
    return false;
  m_flags.DesignExitConfirmed = true;
  return closeRequested();
}

bool DesignModel::closeRequested() {
  if (m_flags.CloseGuard) {
    m_flags.CloseGuard = false;
    return false;
  }
  if (m_flags.DesignSaved || m_flags.DesignExitConfirmed || !m_flags.SaveEnabled) {
    if (m_flags.DesignExitConfirmed) m_flags.DesignChanged = false;
    return true;
  }
  if (!platform::ui::askYesNo("Exit without saving changes?")) return false;
  m_flags.DesignChanged = false;
  return true;
}

}  // namespace vexo::designer
