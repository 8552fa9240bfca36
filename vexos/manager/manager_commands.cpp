// The report manager's commands. Each command checks the user's right
// itself, whatever the window has enabled; commands that come in a later
// version say so instead of doing nothing.
#include <algorithm>

#include "common/constants.h"
#include "platform/ui/ui.h"
#include "vexos/manager/help.h"
#include "vexos/manager/report_manager.h"
#include "vexos/store/pdf_registration.h"
#include "vexos/store/record_text.h"
#include "vexos/store/user_rights.h"

namespace vexo::manager {

namespace ui = platform::ui;

// ---- Rights ----------------------------------------------------------------------------------------

namespace {

// True when the user holds `right` in the family; else the refusal is said.
bool allowed(const session::Session& session, store::UserRight right, store::ReportFamily family,
             const std::string& what) {
  if (session.rights.granted(right)) return true;
  ui::showInformation("Sorry, you do not have the right to " + what + " in " + store::FamilyCaption(family) + ".");
  return false;
}

}  // namespace

bool ReportManager::designAllowed(const std::string& what) {
  return allowed(m_session, store::DesignRightOf(m_family), m_family, what);
}

bool ReportManager::printAllowed(const std::string& what) {
  return allowed(m_session, store::PrintRightOf(m_family), m_family, what);
}

void ReportManager::Run(Command command) {
  // A list that could not be read (its database server gone) is read again
  // first: the command works on the list as the file holds it now.
  RetryUnreadList();
  switch (command) {
    case Command::Modify: Modify(); break;
    case Command::Add: Add(); break;
    case Command::Copy: Copy(); break;
    case Command::Print: Print(); break;
    case Command::Delete: Delete(); break;
    case Command::Exit: Exit(); break;
    case Command::Annotate: Annotate(); break;
    case Command::Rename: Rename(); break;
    case Command::SuppressHeaderPrompt: ToggleOption(OptionToggle::SuppressHeaderPrompt); break;
    case Command::UseBillingEmployee: ToggleOption(OptionToggle::UseBillingEmployee); break;
    case Command::OmitDoubleSlashText: ToggleOption(OptionToggle::OmitDoubleSlashText); break;
    case Command::TamrixInterrupt: ToggleTamrixInterrupt(); break;
    case Command::RefreshPdfRegistry: RefreshPdfRegistry(); break;
    case Command::Help: Help(); break;
    case Command::DeleteTemporaryFiles: DeleteTemporaryFiles(); break;
    case Command::ProcessAppendedReport: ProcessAppendedReportFile(); break;
    case Command::EmailOptions: ModifyEmailOptions(); break;
    case Command::MainMenuListEdit: EditMainMenuList(); break;
    case Command::MainMenuExecutionToggle: ToggleMainMenuExecution(); break;
    case Command::DelayedExecution: ScheduleDelayedRun(); break;
    case Command::TurnOffDelayedPrinting: TurnOffDelayedPrinting(); break;
    case Command::StripClear: ClearStrip(); break;
    case Command::StripImport: Import(); break;
    case Command::StripExport: Export(); break;
    case Command::StripView: ViewOther(); break;
    case Command::StripPrint: PrintOther(); break;
    case Command::AddendumConfirmation:
      ui::showInformation("The addendum of excluded dollars is offered whenever a report excludes dollars; "
                          "this item has no setting of its own.");
      break;
    case Command::MailLabels:
      if (state(command).enabled) DispatchRun({RunKind::MailLabels});
      break;
    case Command::LegacyPrint: DispatchRun({RunKind::LegacyPrint}); break;
    case Command::AddToStack:
      if (state(command).enabled) DispatchRun({RunKind::AddToStack});
      break;
    // The menu itself and Set Font (whose items carry the font) do nothing alone.
    case Command::ImportExport:
    case Command::SetFont: break;
  }
}

// ---- The catalogue --------------------------------------------------------------------------------------

store::CatalogueDialogs ReportManager::catalogueDialogs() {
  store::CatalogueDialogs dialogs;
  dialogs.askReportName = m_dialogs.askReportName;
  dialogs.askNewReport = m_dialogs.askNewReport;
  dialogs.editAnnotation = m_dialogs.editAnnotation;
  dialogs.endAnnotation = m_dialogs.endAnnotation;
  dialogs.showDesigner = [this](store::ReportDefinition& definition, store::ReportSet& set) {
    return m_designer(definition, set);
  };
  dialogs.selectedCategoryCode = [this] { return SelectedCategoryCode(m_categories, m_categories.selected); };
  return dialogs;
}

void ReportManager::Add() {
  if (!designAllowed("add reports")) return;
  const auto outcome = store::AddReport(*m_set, m_definition, catalogueDialogs());
  refresh();
  m_selectedIndex = m_set->SelectedIndex();
  if (outcome == store::CatalogueOutcome::Done) settleNewReport(selectedName());
}

void ReportManager::Copy() {
  if (m_mode.stackerCall) return;  // a stacker call only adds to or changes its stack
  if (!designAllowed("copy reports")) return;
  const auto outcome = store::CopyReport(*m_set, m_definition, catalogueDialogs());
  refresh();
  m_selectedIndex = m_set->SelectedIndex();
  if (outcome == store::CatalogueOutcome::Done) settleNewReport(selectedName());
}

void ReportManager::Delete() {
  if (m_mode.stackerCall) return;
  if (!designAllowed("delete reports")) return;
  const std::string name = selectedName();
  const auto outcome = store::DeleteReport(*m_set, m_files);
  refresh();
  // The list starts again from its first report.
  if (outcome == store::CatalogueOutcome::Done) {
    keepSelection(0);
    settleDeletedReport(name);
  } else {
    m_selectedIndex = m_set->SelectedIndex();
  }
}

void ReportManager::Rename() {
  if (!designAllowed("rename reports")) return;
  const std::string oldName = selectedName();
  const auto outcome = store::RenameReport(*m_set, catalogueDialogs(), m_files);
  refresh();
  m_selectedIndex = m_set->SelectedIndex();
  if (outcome == store::CatalogueOutcome::Done) settleRenamedReport(oldName, selectedName());
}

void ReportManager::Annotate() {
  if (!designAllowed("annotate reports")) return;
  // The list may have changed: another workstation renamed the report (its
  // annotation then saved under the new name), deleted it, or annotated it.
  store::AnnotateReport(*m_set, catalogueDialogs());
  refresh();
  m_selectedIndex = m_set->SelectedIndex();
}

// ---- Modify and the runs ----------------------------------------------------------------------------------

// The one place Modify reaches the designer. Each dispatch starts from fresh
// flags; the user's Modify checks the design right itself, whichever way it
// was reached (button, menu, popup, double click, drop).
void ReportManager::DispatchModify(ModifyCall call) {
  m_dispatchFlags.Clear();
  if (call == ModifyCall::User && !designAllowed("modify reports")) return;
  if (!m_set->Selected()) {
    ui::showInformation("No report name selected");
    return;
  }
  const std::string name = selectedName();
  const DesignResult result = m_modify(*this);
  // A design saved as a new report (the report was changed elsewhere
  // meanwhile) is selected in the set: the list shows it selected.
  if (result == DesignResult::Saved && m_set->SelectedIndex() >= 0) m_selectedIndex = m_set->SelectedIndex();
  // The scheduled report saved anew: its delayed run prints it as it was
  // scheduled, which the person learns while the run can still be set up
  // again. The schedule is read as stored now (the run may have ended).
  const store::ReportEntry* saved = m_set->Selected();
  if (result == DesignResult::Saved && saved && store::TrimRight(saved->name) == name) {
    m_delayed.load();
    if (const std::string note = m_delayed.savedDesignNote(m_family, name); !note.empty()) ui::showInformation(note);
  }
  // The annotation may have changed, and a save rebuilds nothing by itself.
  Rebuild();
  if (m_mode.stackerCall && m_mode.stackAction == 'M') finishStackModify(result);
}

// A stacker's modify call: a changed report updates its stack entry; an
// unchanged one only when the user wants to change the header or the
// printing information, otherwise the program ends.
void ReportManager::finishStackModify(DesignResult result) {
  RunRequest request{RunKind::AddToStack};
  request.byManager = true;
  if (result == DesignResult::Saved) {
    DispatchRun(request);
  } else if (result == DesignResult::Unchanged) {
    if (!ui::askYesNo("Change the report header or the printing information?")) {
      m_endProgram = true;
      return;
    }
    request.stackEntryUnchanged = true;
    DispatchRun(request);
  }
}

void ReportManager::RunPendingStackModify() {
  if (!m_pendingStackModify) return;
  m_pendingStackModify = false;
  DispatchModify(ModifyCall::Stacker);
}

void ReportManager::Print() { DispatchRun({RunKind::Print}); }

// The one place a run reaches the processor launch; the print right is
// checked here, whichever way the run was asked for (button, menu, drop, the
// main menu, the stacker, a delayed run). Add to Stack stores the run in the
// stacker's file and asks for no right.
void ReportManager::DispatchRun(const RunRequest& request) {
  m_dispatchFlags.Clear();
  if (request.kind != RunKind::AddToStack &&
      !printAllowed(request.kind == RunKind::MailLabels ? "print mailing labels" : "print reports"))
    return;
  m_runDispatch(*this, request);
  Rebuild();
}

// ---- Options ---------------------------------------------------------------------------------------------

void ReportManager::ToggleOption(OptionToggle toggle) {
  bool* flag = nullptr;
  switch (toggle) {
    case OptionToggle::SuppressHeaderPrompt: flag = &m_settings.suppressHeaderPrompt; break;
    case OptionToggle::UseBillingEmployee: flag = &m_settings.useBillingEmployee; break;
    case OptionToggle::OmitDoubleSlashText: flag = &m_settings.omitDoubleSlashText; break;
  }
  *flag = manager::ToggleOption(m_config, toggle, *flag);
  if (toggle == OptionToggle::SuppressHeaderPrompt) m_session.startup.suppressHeaderPrompt = *flag;
  if (toggle == OptionToggle::UseBillingEmployee) m_session.startup.useBillingEmployee = *flag;
  if (toggle == OptionToggle::OmitDoubleSlashText) m_set->Options.OmitDblSlashText = *flag;
}

void ReportManager::SetFont(ReportFont font) {
  if (WriteReportFont(m_config, font)) m_settings.reportFont = font;
}

void ReportManager::ToggleTamrixInterrupt() { m_settings.tamrixInterrupt = !m_settings.tamrixInterrupt; }

bool ReportManager::takeTamrixInterrupt() {
  const bool checked = m_settings.tamrixInterrupt;
  m_settings.tamrixInterrupt = false;
  return checked;
}

void ReportManager::EndAfterRun() {
  m_endProgram = true;
  m_closeRequested = true;
}

void ReportManager::RefreshPdfRegistry() {
  if (store::RegisterPdfWriter(m_config.registry(), m_session.startup.programFolder + "/")) return;
  ui::showInformation(std::string(store::kPdfRegistryRightsText) + common::kContactWfdLine);
}

void ReportManager::Help() { OpenHelp(m_session.startup.programFolder); }

void ReportManager::GoTo(int tag) {
  ClearStrip();  // the other workstation's set is closed before the window goes
  m_goToFamily = std::clamp(tag, 0, 5);
  m_closeRequested = true;
}

}  // namespace vexo::manager
