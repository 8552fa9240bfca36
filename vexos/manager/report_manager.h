// The report manager of one report family, without widgets: it opens the
// workstation's report set, keeps the report list with its selection, the
// captions, the annotation and the state of every command, and carries out
// the commands with the user's rights checked inside each of them. The
// window shows this state and sends the user's actions here.
//
// States: created --Show()--> shown (the set open, the lists built) or not
// shown (no template for a missing set) or ending (the set cannot be opened,
// a stacker or main-menu report is not found); shown --GoTo()/Exit()-->
// closing. Catalogue commands rebuild the lists and keep the state "shown".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexos/manager/captions.h"
#include "vexos/manager/delayed_execution.h"
#include "vexos/manager/manager_settings.h"
#include "vexos/manager/manager_types.h"
#include "vexos/manager/report_lists.h"
#include "vexos/manager/workstation_files.h"
#include "vexos/session/session.h"
#include "vexos/store/main_menu_list.h"
#include "vexos/store/manager_file_table.h"
#include "vexos/store/workstation_names.h"
#include "vexos/store/workstation_transfer.h"

namespace platform::recordengine {
class ServerProbe;
}

namespace vexo::manager {

class ReportManager {
 public:
  ReportManager(session::Session& session, store::WorkstationConfig& config, store::ManagerFileTable& files,
                store::ReportFamily family, OpeningMode mode);
  ~ReportManager();
  ReportManager(const ReportManager&) = delete;
  ReportManager& operator=(const ReportManager&) = delete;

  // The dialogs, the designer and the run dispatch the commands reach: the
  // program's windows join them all before Show() (windows/designer_link.h,
  // windows/run_link.h, windows/family_menu_window.h).
  void setDialogs(ManagerDialogs dialogs) { m_dialogs = std::move(dialogs); }
  void setDesigner(DesignerHook designer) { m_designer = std::move(designer); }
  void setModifyHook(ModifyHook hook) { m_modify = std::move(hook); }
  void setViewHook(ViewHook hook) { m_view = std::move(hook); }
  void setRunDispatch(RunDispatch dispatch) { m_runDispatch = std::move(dispatch); }

  // ---- Showing -------------------------------------------------------------------------
  enum class ShowOutcome { Shown, NotShown, EndProgram };
  // Reads the settings, the delayed run, the categories and the main-menu
  // list, opens the set (from its template when missing), builds the list and
  // the workstation menu; then selects the stack entry's report or runs the
  // main-menu report.
  ShowOutcome Show();
  // The list built again from the file, the selected index kept inside it.
  void Rebuild();
  // While the list cannot be read at all (its database server gone), or
  // the selected report's annotation cannot, the status bar says so, and it
  // is read again quietly: by the window now and then, and before every
  // command. True when it came back now (the report selected before the
  // list went is selected again); the window then shows it. An unread
  // annotation is never shown as an empty one, nor offered for editing.
  bool ListUnread() const;
  bool AnnotationUnread() const;
  bool RetryUnreadList();
  // The window's quiet retry: the same, but on a server office only once a
  // look on a thread of its own (platform::recordengine::ServerProbe) has
  // found the server answering, so that a server that says nothing never
  // holds the window; until then it answers false at once.
  bool RetryUnreadListQuietly();

  // ---- What the window shows -----------------------------------------------------------
  store::ReportFamily family() const { return m_family; }
  int familyIndex() const;  // 1-5, "cdtrm" order
  const std::string& caption() const { return m_caption; }
  const ReportLists& lists() const { return m_lists; }
  int listColumns() const;  // 5, or 4 for the case manager
  int selectedIndex() const;
  std::string selectedName() const;  // trimmed; "" when none
  const std::string& annotation() const;
  SelectionCaptions selectionCaptions() const;
  PopupCaptions popupCaptions() const;
  CommandState state(Command command) const;
  bool goToEnabled(int tag) const;  // 0-5
  const ManagerSettings& settings() const { return m_settings; }
  // The header comment dialog's "Don't bother me": no header prompt from the
  // next print on; the next building of the window stores and shows it.
  void SuppressHeaderPrompt();
  bool categoryListShown() const { return m_family == store::ReportFamily::CaseManager; }
  const CaseManagerCategories& categories() const { return m_categories; }
  // The entry drawn on gray: the report that waits for its delayed run.
  bool isDelayedEntry(int index) const;
  const DelayedExecution& delayed() const { return m_delayed; }
  // Called now and then: when a delayed-run program this window started has
  // ended, the schedule is read again (it ran, or was replaced) and true
  // says that the list and status bar are to show it.
  bool DelayedRunEnded();
  DelayedRunProgram& delayedProgram() { return m_delayedProgram; }
  // Status bar: the selected report (and its delayed run), "WSID: " + id, the working date.
  std::string statusText() const;
  std::string workstationText() const;
  std::string workingDateText() const;
  // The hint of the workstation panel: the workstation's name.
  std::string workstationHint();
  // Button widths for a panel `width` pixels wide (Modify, Add, Copy, Print,
  // Mail Labels, Delete, Exit).
  static std::vector<int> ButtonWidths(int width);
  // Whether a button accepts a report dragged onto it: Delete and Mail Labels
  // only from the report list, Modify, Print and Copy from anywhere.
  static bool AcceptsDrop(Command button, bool fromReportList);

  // ---- Selection -------------------------------------------------------------------------
  void Select(int index);
  void SelectCategory(int index);
  // `FindAndHighLightReport`: selects the entry named `name` (first 14
  // characters, blanks or byte A0 hex alike); false when there is none.
  bool FindAndHighlightReport(const std::string& name);

  // ---- Commands (manager_commands.cpp) -----------------------------------------------------
  void Run(Command command);
  void Add();
  void Copy();
  void Delete();
  void Rename();
  void Annotate();
  // Modify: the dispatch that opens the designer on the selected report.
  void Modify() { DispatchModify(ModifyCall::User); }
  void Print();
  void ToggleOption(OptionToggle toggle);
  void SetFont(ReportFont font);
  void ToggleTamrixInterrupt();
  void RefreshPdfRegistry();
  void Help();
  void GoTo(int tag);
  void Exit() { GoTo(0); }
  // The Modify that a stacker call's modify action runs once the window is
  // idle; like Add to Stack it asks for no right (the family opened only
  // for a user with the design or the print right).
  bool pendingStackModify() const { return m_pendingStackModify; }
  void RunPendingStackModify();

  // ---- Maintenance and the delayed run (manager_options.cpp) ----------------------------------
  void DeleteTemporaryFiles();
  void ProcessAppendedReportFile();
  void ModifyEmailOptions();
  void EditMainMenuList();
  void ToggleMainMenuExecution();
  void ScheduleDelayedRun();
  void TurnOffDelayedPrinting();

  // ---- The import and export strip (manager_transfer.cpp) ---------------------------------------
  // The other workstations of the Import and Export menu.
  const std::vector<store::WorkstationItem>& importMenu() const { return m_importMenu; }
  // `ImportMenuClick`: the strip opens on the workstation of item `index`.
  void OpenWorkstation(std::size_t index);
  bool stripShown() const { return m_transfer.HasWorkstation(); }
  const store::WorkstationTransfer& transfer() const { return m_transfer; }
  store::WorkstationTransfer& transfer() { return m_transfer; }
  // The strip's list texts (the type digit in front for t and r).
  std::vector<std::string> otherListTexts();
  int otherSelectedIndex();
  void SelectOther(int index);
  TransferCaptions transferCaptions() const;
  void ClearStrip();
  void Import();
  void Export();
  void ViewOther();
  void PrintOther();

  bool closeRequested() const { return m_closeRequested; }
  bool endProgramRequested() const { return m_endProgram; }
  ManagerExit exitChoice() const { return {m_goToFamily}; }

  // ---- For the designer and the run -----------------------------------------------------------
  const session::Session& session() const { return m_session; }
  store::ReportSet& reportSet() { return *m_set; }
  store::ReportDefinition& definition() { return m_definition; }
  // The flags of the dispatch that runs now; every dispatch starts them afresh.
  store::OtherWorkstationFlags& dispatchFlags() { return m_dispatchFlags; }
  store::WorkstationConfig& config() { return m_config; }
  store::ManagerFileTable& files() { return m_files; }
  // "Tam&rix Interrupt" counts for one legacy run: true when it was checked,
  // and unchecked from now on.
  bool takeTamrixInterrupt();
  // The run ended the program's purpose (a main-menu or stacker run, Add to
  // Stack): the window closes and the program ends.
  void EndAfterRun();
  // `SetCaption`: the designer's caption for `reportName` (the selected
  // report when empty); sets CurrentReportName and, unless a report is being
  // added, the transaction type of the selected report (of the strip's
  // selected report when it is viewed).
  std::string SetCaption(const std::string& reportName = {});

 private:
  bool designAllowed(const std::string& what);
  bool printAllowed(const std::string& what);
  void applyStates();
  void refresh();
  void showHeaderPromptSuppressed();
  void keepSelection(int index);
  store::CatalogueDialogs catalogueDialogs();
  // The one way Modify reaches the designer, and the one way a run reaches
  // the processor launch; each starts its flags afresh and checks the right
  // its way in needs: the design right for the user's Modify, the print
  // right for a print; a stacker's modify call and Add to Stack need none.
  enum class ModifyCall { User, Stacker };
  void DispatchModify(ModifyCall call);
  void DispatchRun(const RunRequest& request);
  void finishStackModify(DesignResult result);
  std::string categoryCode() const;
  // A report's delayed run and main-menu line follow what became of it
  // (manager_options.cpp): a deleted report takes them with it, a renamed one
  // keeps them under its new name, and a new report starts with neither a
  // schedule left by a report of its name that is gone.
  void settleDeletedReport(const std::string& name);
  void settleRenamedReport(const std::string& oldName, const std::string& newName);
  void settleNewReport(const std::string& name);

  session::Session& m_session;
  store::WorkstationConfig& m_config;
  store::ManagerFileTable& m_files;
  store::ReportFamily m_family;
  OpeningMode m_mode;
  ManagerDialogs m_dialogs;
  DesignerHook m_designer;
  ModifyHook m_modify;
  ViewHook m_view;
  RunDispatch m_runDispatch;

  std::unique_ptr<store::ReportSet> m_set;
  store::ReportDefinition m_definition;
  store::OtherWorkstationFlags m_dispatchFlags;
  ManagerSettings m_settings;
  RegistryScheduleStore m_scheduleStore;
  DelayedRunProgram m_delayedProgram;
  DelayedExecution m_delayed;
  CaseManagerCategories m_categories;
  store::MainMenuList m_mainMenu;
  std::vector<store::WorkstationItem> m_importMenu;
  store::WorkstationTransfer m_transfer;
  ReportLists m_lists;
  std::string m_caption;
  std::map<Command, CommandState> m_states;
  std::optional<std::string> m_workstationName;
  int m_selectedIndex = -2;  // -2 until the first showing: select the first entry
  std::unique_ptr<platform::recordengine::ServerProbe> m_serverProbe;  // the quiet retry's look at the server
  int m_goToFamily = 0;
  bool m_closeRequested = false;
  bool m_endProgram = false;
  bool m_pendingStackModify = false;
};

}  // namespace vexo::manager
