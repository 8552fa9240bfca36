// The report manager's vocabulary: its commands, how a family is opened, the
// hooks through which the designer and the processor launch join it, and the
// dialogs the window answers for it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "vexos/store/catalogue.h"
#include "vexos/store/main_menu_list.h"
#include "vexos/store/report_definition.h"
#include "vexos/store/report_set.h"
#include "vexos/store/workstation_config.h"
#include "vexos/store/workstation_transfer.h"

namespace vexo::manager {

class DelayedLaunch;
class ReportManager;
class RunTimePrompter;

// Every command of the window's buttons and menus.
enum class Command {
  Modify, Add, Copy, Print, MailLabels, Delete, Exit, AddToStack, Annotate, Rename,
  SuppressHeaderPrompt, DeleteTemporaryFiles, UseBillingEmployee, AddendumConfirmation,
  OmitDoubleSlashText, RefreshPdfRegistry, EmailOptions, MainMenuListEdit, SetFont,
  TamrixInterrupt, ProcessAppendedReport, ImportExport, LegacyPrint, DelayedExecution,
  TurnOffDelayedPrinting, MainMenuExecutionToggle, Help,
  // The import and export strip.
  StripClear, StripImport, StripExport, StripView, StripPrint,
};

struct CommandState {
  bool enabled = true;
  bool visible = true;  // buttons only; menu items stay visible
};

// How the family was opened (set by the family menu).
struct OpeningMode {
  bool stackerCall = false;
  char stackAction = 0;  // 'A', 'M' or 'X'
  bool mainMenuExecution = false;
  std::string caseManagerCategory;  // argument 3 for the case manager family
};

// What the window reports when it closes.
struct ManagerExit {
  int goToFamily = 0;  // 0: end the program; 1-5 the family menu tag to open next
};

// ---- The designer --------------------------------------------------------------------------
// What the designer did with a report opened for Modify.
enum class DesignResult {
  NotOpened,   // the report could not be loaded or shown; its message was shown
  Unchanged,   // closed without changes: nothing written
  Saved,       // closed with changes, which were stored
  SaveFailed,  // closed with changes that could not be stored; its message was shown
};

// The designer on a new report (Add, Copy); true when it closed with its changes kept.
using DesignerHook = std::function<bool(store::ReportDefinition&, store::ReportSet&)>;
// Modify: the designer on the report selected in the manager's set; the
// definition is stored when it closes with changes.
using ModifyHook = std::function<DesignResult(ReportManager&)>;
// View of another workstation's report: the designer, read-only, on the
// definition the manager loaded (ReportManager::definition()); `title` goes
// into its report name panel.
using ViewHook = std::function<void(ReportManager&, const std::string& title)>;

// ---- The processor launch --------------------------------------------------------------------
// The runs that go to the processor launch.
enum class RunKind {
  Print,
  MailLabels,
  LegacyPrint,
  OtherWorkstationPrint,  // the strip's selected report, run from the other workstation's set
  AddToStack,             // the selected report stored as the stack entry
  StackerExecute,         // the stack entry's report run at once; then the program ends
  MainMenuExecution,      // the report the main menu names run at once
};

struct RunRequest {
  RunKind kind = RunKind::Print;
  // A delayed print: the launcher hands its processor command to this
  // instead of starting the processor.
  DelayedLaunch* delayed = nullptr;
  // Add to Stack of a stack entry whose definition was left as it was (the
  // stacker's modify call answered Yes to changing only the header or the
  // printing information).
  bool stackEntryUnchanged = false;
  // The manager pressed Add to Stack itself (after the stacker's modify
  // call): the stack question is not asked.
  bool byManager = false;
};

// The run dispatch with its processor launch.
using RunDispatch = std::function<void(ReportManager&, const RunRequest&)>;

// ---- Dialogs ---------------------------------------------------------------------------------
// The dialogs the window answers: the catalogue's name, Add Report and
// annotation dialogs, the duplicate name of an import or export, the file of
// an appended report, the e-mail settings, the main-menu list editor and the
// time of a delayed run.
struct ManagerDialogs {
  decltype(store::CatalogueDialogs::askReportName) askReportName;
  decltype(store::CatalogueDialogs::askNewReport) askNewReport;
  decltype(store::CatalogueDialogs::editAnnotation) editAnnotation;
  decltype(store::CatalogueDialogs::endAnnotation) endAnnotation;
  store::AskImportExportName askImportExportName;
  // The file to process; nothing (or "") when none was chosen.
  std::function<std::optional<std::string>()> chooseAppendedReport;
  // Shows the e-mail settings of `config`; they are written when saved.
  std::function<void(store::WorkstationConfig& config)> editEmailSettings;
  // Shows the main-menu list editor until it closes.
  std::function<void(store::MainMenuListEditor& editor)> editMainMenuList;
  RunTimePrompter* runTimePrompter = nullptr;
};

}  // namespace vexo::manager
