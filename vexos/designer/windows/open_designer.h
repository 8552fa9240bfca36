// The one way into the report designer: the report manager hands it the
// session, the family's report set and what the designer is opened for; it
// loads the report, shows the designer (or, for a print, prepares the run
// without showing anything) and stores the definition when it was changed.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "vexos/designer/design_model.h"
#include "vexos/session/session.h"
#include "vexos/store/catalogue.h"
#include "vexos/store/report_set.h"

namespace vexo::designer::windows {

class TEditVEXOF;

struct DesignerHooks {
  // Family m: reads the template's description files into the catalogue.
  CaseManagerCatalogueLoader caseManager;
  // Print and stacker dispatches: the run preparation. Without one no run
  // is prepared (the dispatch ends as cancelled).
  RunPreparation prepareRun;
  // A print of mailing labels; a print of another workstation's report.
  bool mailLabels = false;
  bool otherWorkstationRun = false;
  // The window's caption (the manager's designer caption); empty: its own.
  std::string caption;
  // The name dialog, for a design saved as a new report when another
  // workstation changed the report meanwhile; without one no name is given.
  std::function<std::optional<store::NameAnswer>(const std::string& caption, bool offerCopyAnnotation)>
      askReportName;
  // Called once the window is shown (tests drive it from here; it must close it).
  std::function<void(TEditVEXOF&)> shown;
  // The screen the window is laid out for; 0: the real one.
  int screenWidth = 0;
  int desktopHeight = 0;
};

enum class DesignOutcome {
  NotOpened,     // the report could not be loaded or shown; its message was shown
  Unchanged,     // closed without changes: nothing written
  Saved,         // closed with changes: the definition was stored
  SaveFailed,    // closed with changes that could not be stored; its message was shown
  RunPrepared,   // print or stacker: the run is prepared (DesignPrintMode still set)
  RunCancelled,  // print or stacker: cancelled or not prepared
};

// Modify (Design), View (ViewOnly), Print and Stacker of the report selected
// in `set` (open): the definition is loaded into `definition`, the designer
// shown modally on it, and the definition stored when it closes with its
// changes kept (store::SaveModifiedReport: a report another workstation
// changed meanwhile is never written over unasked). `flags` receives the
// dispatch's flags as the designer left them.
DesignOutcome OpenSelectedReport(QWidget* parent, const session::Session& session, store::ReportSet& set,
                                 store::ReportDefinition& definition, DesignUse use,
                                 const DesignerHooks& hooks = {}, DesignFlags* flags = nullptr);

// The designer on a definition already made (Add, Copy: the set's
// CurrentReportName, TransactionType, DesignAnnotation and, for Copy,
// CopyingReport say what): true when it closed with its changes kept, the
// definition and the set's DesignAnnotation then holding them. The caller
// stores the report (the catalogue's showDesigner).
bool ShowDesigner(QWidget* parent, const session::Session& session, store::ReportSet& set,
                  store::ReportDefinition& definition, const DesignerHooks& hooks = {});

// What another workstation's report is shown as (the import strip's View).
struct ViewedReport {
  store::ReportFamily family = store::ReportFamily::Cases;
  int transactionType = -1;
  std::string title;  // the report name panel: name + "  (" + id + "  " + workstation name + ")"
  std::string caseManagerTemplateId;
};

// The designer read-only on a definition the caller loaded: every editing
// control disabled, no annotation, and nothing stored. False when it could
// not be shown (its message was shown).
bool ViewReport(QWidget* parent, const session::Session& session, const ViewedReport& report,
                const store::ReportDefinition& definition, const DesignerHooks& hooks = {});

}  // namespace vexo::designer::windows
