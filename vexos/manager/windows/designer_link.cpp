/*
 * Wires a ReportManager to the designer by installing three callbacks on it. The modify hook opens
 * the selected report, the designer callback handles a new or copied report, and the view hook
 * shows another workstation's report. Missing caseManager and askReportName hooks are filled with
 * defaults first, and given ones are kept. Each callback copies the hooks it captured and sets
 * only the copy's caption from the manager before opening, so the captured hooks stay as they were
 * at join time.
 */
#include "vexos/manager/windows/designer_link.h"

#include <QApplication>

#include "vexos/designer/case_manager_description.h"
#include "vexos/manager/windows/report_dialogs.h"

namespace vexo::manager::windows {
namespace {

namespace dw = designer::windows;

// NotOpened, RunPrepared and RunCancelled all fall through to NotOpened, and so does any outcome
// the switch does not list.
DesignResult resultOf(dw::DesignOutcome outcome) {
  switch (outcome) {
    case dw::DesignOutcome::Unchanged: return DesignResult::Unchanged;
    case dw::DesignOutcome::Saved: return DesignResult::Saved;
    case dw::DesignOutcome::SaveFailed: return DesignResult::SaveFailed;
    case dw::DesignOutcome::NotOpened:
    case dw::DesignOutcome::RunPrepared:
    case dw::DesignOutcome::RunCancelled: break;
  }
  return DesignResult::NotOpened;
}

}  // namespace

// `parent` is called each time a callback runs, so the window it answers can differ from one call
// to the next.
void JoinDesigner(ReportManager& manager, std::function<QWidget*()> parent, const dw::DesignerHooks& given) {
  // The case manager family's catalogue comes from the template's description files.
  dw::DesignerHooks hooks = given;
  if (!hooks.caseManager)
    hooks.caseManager = designer::CaseManagerDescriptionLoader(manager.session().startup.caseManagerFolder);
  // A design saved under another name is named over the designer, which is
  // the modal window then.
  if (!hooks.askReportName)
    hooks.askReportName = [parent](const std::string& caption, bool offer) {
      QWidget* over = QApplication::activeModalWidget();
      return ReportNameDialog::ask(over ? over : parent(), caption, offer);
    };
  manager.setModifyHook([parent, hooks](ReportManager& m) {
    dw::DesignerHooks shown = hooks;
    shown.caption = m.SetCaption();
    // Only Saved, SaveFailed and Unchanged reach the manager as themselves; every other designer
    // outcome becomes NotOpened.
    return resultOf(dw::OpenSelectedReport(parent(), m.session(), m.reportSet(), m.definition(),
                                           designer::DesignUse::Design, shown));
  });
  // Add and Copy: the catalogue stores the report when the designer keeps it.
  manager.setDesigner([&manager, parent, hooks](store::ReportDefinition& definition, store::ReportSet& set) {
    // The manager is captured by reference here, unlike the other two callbacks which receive it
    // as an argument, so it must outlive this installed callback.
    dw::DesignerHooks shown = hooks;
    shown.caption = manager.SetCaption(set.CurrentReportName);
    return dw::ShowDesigner(parent(), manager.session(), set, definition, shown);
  });
  manager.setViewHook([parent, hooks](ReportManager& m, const std::string& title) {
    dw::DesignerHooks shown = hooks;
    // The caption names the selected other workstation's report, not the current report set's.
    shown.caption = m.SetCaption(m.transfer().SelectedOtherName());
    dw::ViewedReport report;
    report.family = m.family();
    report.transactionType = m.transfer().SelectedOtherType();
    report.title = title;
    report.caseManagerTemplateId = m.reportSet().CaseManagerTemplateId;
    dw::ViewReport(parent(), m.session(), report, m.definition(), shown);
  });
}

}  // namespace vexo::manager::windows
