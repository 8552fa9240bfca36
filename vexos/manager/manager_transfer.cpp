// The report manager's import and export strip: another workstation's report
// set of the family opened below the own list, and the copy, view and print
// of its reports. The store's WorkstationTransfer does the work; this keeps
// the manager's lists, selection and dispatch flags in step with it.
#include "platform/ui/ui.h"
#include "vexos/manager/report_manager.h"
#include "vexos/store/record_text.h"

namespace vexo::manager {

namespace ui = platform::ui;

void ReportManager::OpenWorkstation(std::size_t index) {
  if (index >= m_importMenu.size()) return;
  m_transfer.ImportMenuClick(m_importMenu[index].Caption(), categoryCode());
}

std::vector<std::string> ReportManager::otherListTexts() {
  std::vector<std::string> texts;
  const store::ReportSet* other = m_transfer.OtherSet();
  if (!other) return texts;
  for (const store::ReportEntry& entry : other->Reports()) texts.push_back(other->ListText(entry));
  return texts;
}

int ReportManager::otherSelectedIndex() {
  const store::ReportSet* other = m_transfer.OtherSet();
  return other ? other->SelectedIndex() : -1;
}

void ReportManager::SelectOther(int index) { m_transfer.SelectOther(index); }

TransferCaptions ReportManager::transferCaptions() const {
  TransferCaptions captions;
  if (!stripShown()) return captions;
  captions.stripTitle = store::WorkstationTransfer::StripCaption(m_caption);
  captions.workstation = m_transfer.OtherWsid() + "  " + m_transfer.OtherWsidName();
  if (m_transfer.SelectedOther()) {
    captions.importItem = m_transfer.ImportCaption();
    captions.view = m_transfer.ViewCaption();
    captions.print = m_transfer.PrintCaption();
  }
  if (m_set->Selected()) captions.exportItem = m_transfer.ExportCaption(selectedName());
  return captions;
}

void ReportManager::ClearStrip() { m_transfer.Clear(); }

void ReportManager::Import() {
  if (!m_transfer.HasWorkstation()) return;
  // Every refusal and failure has been told. The own list is shown as the
  // file holds it afterwards: a refusal may have found it changed by another
  // workstation.
  const auto outcome = m_transfer.Import(*m_set, m_session.rights, m_dialogs.askImportExportName);
  refresh();
  m_selectedIndex = m_set->SelectedIndex();
  if (outcome == store::TransferOutcome::Done) settleNewReport(selectedName());
}

void ReportManager::Export() {
  if (!m_transfer.HasWorkstation()) return;
  if (!m_set->Selected()) {
    ui::showInformation("No report name selected");
    return;
  }
  m_transfer.Export(*m_set, m_session.rights, m_dialogs.askImportExportName);
}

// The other workstation's report, read-only: nothing of it can be changed
// or stored, and the own set is not touched.
void ReportManager::ViewOther() {
  m_dispatchFlags.Clear();
  if (!m_transfer.SelectedOther()) {
    ui::showInformation("No report name selected");
    return;
  }
  if (m_transfer.ViewOtherReport(m_definition, m_dispatchFlags) != store::LoadOutcome::Loaded) return;
  m_view(*this, m_transfer.ViewTitle());
  m_dispatchFlags.Clear();
  m_definition.Clear();
}

void ReportManager::PrintOther() {
  if (!m_transfer.SelectedOther()) {
    ui::showInformation("No report name selected");
    return;
  }
  // The run dispatch loads it (WorkstationTransfer::PrintOtherReport) into
  // dispatchFlags(), so the run reads the other workstation's set.
  DispatchRun({RunKind::OtherWorkstationPrint});
}

}  // namespace vexo::manager
