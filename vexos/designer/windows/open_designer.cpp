#include "vexos/designer/windows/open_designer.h"

#include "platform/ui/qt_ui.h"
#include "vexos/designer/windows/designer_window.h"
#include "vexos/store/record_text.h"

namespace vexo::designer::windows {
namespace {

// The type digit of a transactions or revenue allocation report.
int typeOf(const store::ReportSet& set, const store::ReportEntry& entry) {
  if (!store::FamilyHasTypeDigit(set.family()) || entry.extra.empty()) return -1;
  const char digit = entry.extra[0];
  return digit >= '0' && digit <= '9' ? digit - '0' : -1;
}

// Where Save stores the report from the window (none: the caller stores it).
using DesignStore = std::function<bool(store::ReportDefinition&)>;

// Shows the designer on `model` (or, in print and stacker modes, prepares
// the run without a window); true when the model was shown. `stored` tells
// whether Save stored the report through `storeDesign`.
bool runDesigner(QWidget* parent, DesignModel& model, const DesignerHooks& hooks, const DesignStore& storeDesign = {},
                 bool* stored = nullptr) {
  if (model.show(hooks.caseManager, hooks.prepareRun) != LoadResult::Shown) return false;
  // A print opens no window, also when its preparation ended without a run.
  const DesignUse use = model.request().use;
  if (use == DesignUse::Print || use == DesignUse::Stacker) return true;
  TEditVEXOF window(model, TEditVEXOF::Options{hooks.screenWidth, hooks.desktopHeight, 0}, parent);
  if (!hooks.caption.empty()) window.setWindowTitle(platform::ui::fromWindows1252(hooks.caption));
  if (storeDesign) window.setStore(storeDesign);
  platform::ui::QtUi ui(&window);
  platform::ui::ScopedUi scoped(hooks.shown ? platform::ui::current() : static_cast<platform::ui::Ui&>(ui));
  if (hooks.shown) {
    window.show();
    hooks.shown(window);
    if (window.isVisible()) window.close();
  } else {
    window.exec();
  }
  if (stored) *stored = window.stored();
  return true;
}

}  // namespace

DesignOutcome OpenSelectedReport(QWidget* parent, const session::Session& session, store::ReportSet& set,
                                 store::ReportDefinition& definition, DesignUse use, const DesignerHooks& hooks,
                                 DesignFlags* flags) {
  const store::ReportEntry* selected = set.Selected();
  if (!selected) {
    platform::ui::showInformation("No report name selected");
    return DesignOutcome::NotOpened;
  }
  const bool run = use == DesignUse::Print || use == DesignUse::Stacker;
  store::LoadOptions options;
  options.ForRun = run;
  options.FromMainList = !run;
  if (set.FileToFields(definition, set.SelectedIndex(), options) != store::LoadOutcome::Loaded)
    return DesignOutcome::NotOpened;
  // A copy: the save may read the list again.
  const store::ReportEntry entry = *selected;

  DesignRequest request;
  request.family = set.family();
  request.transactionType = typeOf(set, entry);
  request.reportName = store::Trim(entry.name);
  request.annotation = store::Trim(set.ReportAnnotation);
  request.caseManagerTemplateId = set.CaseManagerTemplateId;
  request.use = use;
  request.mailLabels = hooks.mailLabels;
  request.otherWorkstationRun = hooks.otherWorkstationRun;
  const FontTextMeasure measure;
  DesignModel model(request, DesignEnvironment::FromSession(session), definition, measure);
  // Save writes the definition in one transaction before the window
  // closes: a failure, or going back from another workstation's change,
  // keeps the stored report and the window with its edits.
  store::CatalogueDialogs dialogs;
  dialogs.askReportName = hooks.askReportName;
  const DesignStore storeDesign = [&](store::ReportDefinition& written) {
    return store::SaveModifiedReport(set, written, entry, model.annotation(), dialogs) ==
           store::CatalogueOutcome::Done;
  };
  bool stored = false;
  const bool shown = run ? runDesigner(parent, model, hooks) : runDesigner(parent, model, hooks, storeDesign, &stored);
  // A print that nothing prepared has no run to launch.
  if (run && !hooks.prepareRun) {
    model.flags().DesignPrintMode = false;
    model.flags().StackerRun = false;
  }
  if (flags) *flags = model.flags();
  if (!shown) return DesignOutcome::NotOpened;
  definition = model.definition();
  if (run) {
    const DesignFlags& f = model.flags();
    return (f.DesignPrintMode || f.StackerRun) && !f.PrintCancelled ? DesignOutcome::RunPrepared
                                                                   : DesignOutcome::RunCancelled;
  }
  // A report viewed read-only is never written back, whatever the window did.
  if (use == DesignUse::ViewOnly) return DesignOutcome::Unchanged;
  if (stored) return DesignOutcome::Saved;
  if (!model.flags().DesignChanged) return DesignOutcome::Unchanged;
  return storeDesign(definition) ? DesignOutcome::Saved : DesignOutcome::SaveFailed;
}

bool ShowDesigner(QWidget* parent, const session::Session& session, store::ReportSet& set,
                  store::ReportDefinition& definition, const DesignerHooks& hooks) {
  DesignRequest request;
  request.family = set.family();
  request.transactionType = set.TransactionType;
  request.reportName = store::Trim(set.CurrentReportName);
  request.annotation = store::Trim(set.DesignAnnotation);
  request.caseManagerTemplateId = set.CaseManagerTemplateId;
  request.saveEnabled = set.CopyingReport;
  const FontTextMeasure measure;
  DesignModel model(request, DesignEnvironment::FromSession(session), definition, measure);
  if (!runDesigner(parent, model, hooks) || !model.flags().DesignChanged) return false;
  definition = model.definition();
  set.DesignAnnotation = model.annotation();
  return true;
}

bool ViewReport(QWidget* parent, const session::Session& session, const ViewedReport& report,
                const store::ReportDefinition& definition, const DesignerHooks& hooks) {
  DesignRequest request;
  request.family = report.family;
  request.transactionType = report.transactionType;
  request.reportName = report.title;
  request.caseManagerTemplateId = report.caseManagerTemplateId;
  request.use = DesignUse::ViewOnly;
  const FontTextMeasure measure;
  DesignModel model(request, DesignEnvironment::FromSession(session), definition, measure);
  return runDesigner(parent, model, hooks);
}

}  // namespace vexo::designer::windows
