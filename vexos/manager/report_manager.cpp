// The report manager's showing, list, selection and the state of its
// commands. The commands themselves are in manager_commands.cpp.
#include "vexos/manager/report_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/constants.h"
#include "platform/recordengine/server_location.h"
#include "platform/recordengine/server_waits.h"
#include "platform/ui/ui.h"
#include "vexos/manager/delayed_run_files.h"
#include "vexos/store/record_text.h"
#include "vexos/store/report_search.h"
#include "vexos/store/user_rights.h"

namespace vexo::manager {

using store::ReportFamily;
namespace ui = platform::ui;

// The delayed schedule is given the schedule store and a callback that starts the delayed-run
// program through this manager's m_delayedProgram, so the callback is only valid while the manager
// lives.
ReportManager::ReportManager(session::Session& session, store::WorkstationConfig& config,
                             store::ManagerFileTable& files, ReportFamily family, OpeningMode mode)
    : m_session(session),
      m_config(config),
      m_files(files),
      m_family(family),
      m_mode(std::move(mode)),
      m_scheduleStore(config),
      m_delayedProgram(config, session.startup.programFolder),
      m_delayed(m_scheduleStore, [this] { return m_delayedProgram.start(); },
                LocalTurnOffNotifier(config.registry()), session.format),
      m_mainMenu(session.startup.dataFolder, session.startup.workstationId),
      m_transfer(family, session.startup.dataFolder, session.startup.programFolder, session.startup.workstationId,
                 session.format) {
  const auto& startup = m_session.startup;
  // The data folder is captured by value, so removing a delayed run's files does not read the
  // session again later.
  m_delayed.setRunFilesRemover(
      [dataFolder = startup.dataFolder](const std::string& command) { RemoveDelayedRunFiles(command, dataFolder); });
  // The report set is created in the constructor, and the destructor and most methods assume m_set
  // is never null.
  m_set = std::make_unique<store::ReportSet>(m_family, startup.dataFolder, startup.programFolder,
                                             startup.workstationId, m_session.format);
}

ReportManager::~ReportManager() { m_set->Close(); }

// The index counts from 1 and follows the order of the family enum; applyStates enables main-menu
// list editing only for indexes up to 4.
int ReportManager::familyIndex() const { return static_cast<int>(m_family) + 1; }

int ReportManager::listColumns() const { return m_family == ReportFamily::CaseManager ? 4 : 5; }

// ---- Showing -----------------------------------------------------------------------------

ReportManager::ShowOutcome ReportManager::Show() {
  const auto& startup = m_session.startup;
  // The settings are re-read on every Show. A suppressed header prompt in them only turns the
  // session flag on, never off.
  m_settings = LoadManagerSettings(m_config, startup.useBillingEmployee);
  if (m_settings.suppressHeaderPrompt) m_session.startup.suppressHeaderPrompt = true;
  // The schedule is loaded before the list is built, so isDelayedEntry and statusText see it from
  // the first selection.
  m_delayed.load();
  m_caption = ManagerCaption(m_family, m_mode.stackerCall,
                             m_session.stacker ? m_session.stacker->stackFileName : std::string());
  // The categories are read for every family (and shown for the case
  // manager), so their e-mail codes are known wherever a report is run.
  m_categories = LoadCaseManagerCategories(m_files, startup.caseManagerFolder, m_mode.caseManagerCategory);
  // applyStates must run before the state(Command::ImportExport) check below, because state reads
  // the map it fills.
  applyStates();
  m_mainMenu.Load();

  // The category code has to be set before Open, so that a case manager set opens only the
  // selected category's reports.
  if (m_family == ReportFamily::CaseManager) m_set->CaseManagerTemplateId = categoryCode();
  m_set->Options.OmitDblSlashText = m_settings.omitDoubleSlashText;
  // A missing template leaves the program running with the window not shown, while a set that
  // cannot be opened ends the program.
  switch (m_set->Open()) {
    case store::OpenResult::TemplateMissing: return ShowOutcome::NotShown;
    case store::OpenResult::Unopenable: m_endProgram = true; return ShowOutcome::EndProgram;
    case store::OpenResult::Opened: break;
  }
  m_lists = BuildReportLists(*m_set);
  const int first = m_lists.listTexts.empty() ? -1 : 0;
  // -2 marks a first showing: it selects the first report, or -1 for an empty list. A later Show
  // keeps the index it had.
  m_selectedIndex = m_selectedIndex == -2 ? first : m_selectedIndex;

  // A stack entry to modify opens in the designer once the window is idle.
  m_pendingStackModify = m_mode.stackerCall && m_mode.stackAction == 'M';
  Select(m_selectedIndex);
  // The import menu is built only when ImportExport is enabled, which means outside a stacker
  // call.
  if (state(Command::ImportExport).enabled)
    m_importMenu = store::BuildImportMenu(store::WorkstationNamesPath(startup.programFolder), startup.programFolder,
                                          startup.dataFolder, m_family, startup.workstationId);
  showHeaderPromptSuppressed();

  // In a stacker call the stack's report must be found, or the program ends after an error. With
  // action 'X' the report runs and the program ends without the window being shown.
  if (m_mode.stackerCall) {
    const std::string name = m_session.stacker ? m_session.stacker->stackReportName : std::string();
    if (!FindAndHighlightReport(name)) {
      ui::showError(store::StackReportNotFoundText(name));
      m_endProgram = true;
      return ShowOutcome::EndProgram;
    }
    if (m_mode.stackAction == 'X') {
      DispatchRun({RunKind::StackerExecute});
      m_endProgram = true;
      return ShowOutcome::EndProgram;
    }
  }
  if (m_mode.mainMenuExecution) {
    const std::string name = m_session.commandLine.mainMenuReportName;
    if (!FindAndHighlightReport(name)) {
      ui::showError(store::MainMenuReportNotFoundText(name));
      m_endProgram = true;
      return ShowOutcome::EndProgram;
    }
    // `FindAndHighLightAndExecuteReport`: the report runs at once, and the
    // program ends after it (EndAfterRun), whatever became of the run.
    DispatchRun({RunKind::MainMenuExecution});
    m_endProgram = true;
    return ShowOutcome::EndProgram;
  }
  return ShowOutcome::Shown;
}

// The set's lists are rebuilt first, then this manager's copies. keepSelection then clamps the old
// index into the new list.
void ReportManager::Rebuild() {
  m_set->BuildLists();
  // A set that cannot be read just now (its database server gone) is said
  // to be so, not shown as an empty list; the next rebuild that can read it
  // (RetryUnreadList) shows the list again.
  if (!m_set->ListsComplete()) ui::showError(m_set->ListsProblemText());
  refresh();
  keepSelection(m_selectedIndex);
  showHeaderPromptSuppressed();
}

bool ReportManager::ListUnread() const { return m_set && m_set->ListsUnread(); }

// An unread annotation is reported only while the list itself could be read, so the two states
// never show together.
bool ReportManager::AnnotationUnread() const { return m_set && !m_set->ListsUnread() && m_set->AnnotationUnread(); }

// This is meant to be polled. For a server location, the first call only starts a probe, later
// calls wait until it finishes, and a retry happens only if the server answered. Other folders
// retry on every call. The probe is dropped as soon as nothing is unread.
bool ReportManager::RetryUnreadListQuietly() {
  if (!ListUnread() && !AnnotationUnread()) {
    m_serverProbe.reset();
    return false;
  }
  const std::string& folder = m_session.startup.dataFolder;
  if (platform::recordengine::isServerLocation(folder)) {
    if (!m_serverProbe) {
      m_serverProbe = std::make_unique<platform::recordengine::ServerProbe>(folder);
      return false;
    }
    if (!m_serverProbe->done()) return false;
    const bool answered = m_serverProbe->answered();
    m_serverProbe.reset();
    if (!answered) return false;
  }
  return RetryUnreadList();
}

bool ReportManager::RetryUnreadList() {
  // Selecting the same report again makes the set re-read its annotation; the call reports success
  // only if that read now worked.
  if (AnnotationUnread()) {
    Select(selectedIndex());
    return !AnnotationUnread();
  }
  if (!ListUnread()) return false;
  m_set->BuildLists();
  // The server may still be unreachable; in that case the list stays marked unread and nothing is
  // refreshed.
  if (m_set->ListsUnread()) return false;
  refresh();
  const std::string selected = m_set->TakeSelectedBeforeUnread();
  // The report selected before the read failed is found again by name; if there was none, or it
  // has gone, the clamped old index is used instead.
  if (selected.empty() || !FindAndHighlightReport(selected)) keepSelection(m_selectedIndex);
  return true;
}

// The program's one flag, whichever way it was set (the menu item, the
// header comment dialog's "Don't bother me", the Host value), is stored and
// shown by the menu item at every building of the window.
void ReportManager::showHeaderPromptSuppressed() {
  // The setting is marked only when writing the config value succeeded, so a failed write leaves
  // the menu item unchecked.
  if (m_session.startup.suppressHeaderPrompt && m_config.WriteConfigValue(common::kSupressHeaderPromptValue, "Y"))
    m_settings.suppressHeaderPrompt = true;
}

void ReportManager::SuppressHeaderPrompt() { m_session.startup.suppressHeaderPrompt = true; }

std::string ReportManager::categoryCode() const { return SelectedCategoryCode(m_categories, m_categories.selected); }

void ReportManager::refresh() { m_lists = BuildReportLists(*m_set); }

// Example: with 5 entries, index 7 selects 4 and index -1 selects 0; an empty list selects -1.
void ReportManager::keepSelection(int index) {
  const int count = static_cast<int>(m_lists.listTexts.size());
  Select(count == 0 ? -1 : std::clamp(index, 0, count - 1));
}

// ---- Command states ---------------------------------------------------------------------------

void ReportManager::applyStates() {
  // The map is rebuilt from scratch on each call. The helper's visible flag defaults to true, so
  // only commands that pass a third argument can be hidden.
  m_states.clear();
  const bool stacker = m_mode.stackerCall;
  const bool cases = m_family == ReportFamily::Cases;
  const bool design = m_session.rights.granted(store::DesignRightOf(m_family));
  const bool print = m_session.rights.granted(store::PrintRightOf(m_family));
  auto set = [this](Command command, bool enabled, bool visible = true) { m_states[command] = {enabled, visible}; };

  set(Command::LegacyPrint, print && m_family != ReportFamily::CaseManager, m_family != ReportFamily::CaseManager);
  set(Command::MainMenuListEdit, familyIndex() <= 4 && m_family != ReportFamily::CaseManager);
  set(Command::MainMenuExecutionToggle, m_family != ReportFamily::CaseManager);
  set(Command::ProcessAppendedReport, m_family == ReportFamily::Transactions && !stacker);
  set(Command::MailLabels, cases && !stacker && print);
  set(Command::ImportExport, !stacker);
  set(Command::Print, !stacker && print, !stacker);
  set(Command::Copy, !stacker && design, !stacker);
  set(Command::Delete, !stacker && design);
  set(Command::AddToStack, stacker, stacker);
  set(Command::Add, design);
  set(Command::Modify, design);
  set(Command::DelayedExecution, !stacker && print);
}

CommandState ReportManager::state(Command command) const {
  const bool print = m_session.rights.granted(store::PrintRightOf(m_family));
  // Strip and delayed-printing commands are worked out live from the current selections. Every
  // other command comes from m_states, and one missing there gets a default CommandState.
  switch (command) {
    // What the strip and the popup offer follows the selections.
    case Command::StripClear: return {stripShown()};
    case Command::StripImport:
    case Command::StripView: return {m_transfer.SelectedOther() != nullptr};
    case Command::StripPrint: return {m_transfer.SelectedOther() != nullptr && print};
    case Command::StripExport: return {m_transfer.HasWorkstation() && m_set->Selected() != nullptr};
    // Turning off delayed printing is enabled only when the selected report has a schedule.
    case Command::TurnOffDelayedPrinting: return {isDelayedEntry(selectedIndex())};
    default: break;
  }
  const auto found = m_states.find(command);
  return found == m_states.end() ? CommandState{} : found->second;
}

bool ReportManager::goToEnabled(int tag) const {
  // The menu item for the family already open is the only one disabled.
  return tag != session::MenuTagOf(m_family);
}

// ---- Selection ----------------------------------------------------------------------------------

int ReportManager::selectedIndex() const { return m_set->SelectedIndex(); }

std::string ReportManager::selectedName() const {
  const int index = selectedIndex();
  // An index outside the list (including -1 for no selection) gives an empty name.
  if (index < 0 || index >= static_cast<int>(m_lists.listTexts.size())) return {};
  return store::TrimRight(EntryName(m_lists.listTexts[static_cast<std::size_t>(index)], m_family));
}

const std::string& ReportManager::annotation() const { return m_set->ReportAnnotation; }

void ReportManager::Select(int index) {
  m_set->Select(index);
  m_selectedIndex = m_set->SelectedIndex();
}

void ReportManager::SelectCategory(int index) {
  if (index < 0 || index >= static_cast<int>(m_categories.names.size())) return;
  m_categories.selected = index;
  m_set->CaseManagerTemplateId = categoryCode();
  Rebuild();
  // The strip lists the same category of the other workstation.
  if (stripShown()) m_transfer.LoadWorkstationReports(categoryCode());
}

bool ReportManager::FindAndHighlightReport(const std::string& name) {
  const auto found = store::FindAndHighLightReport(*m_set, name);
  if (found) Select(static_cast<int>(*found));
  return found.has_value();
}

SelectionCaptions ReportManager::selectionCaptions() const { return CaptionsForSelection(selectedName()); }

PopupCaptions ReportManager::popupCaptions() const {
  const std::string name = selectedName();
  return {"&Modify " + name, DelayedExecutionCaption(name), TurnOffDelayedCaption(name),
          m_mainMenu.MenuCaption(m_family, name)};
}

bool ReportManager::isDelayedEntry(int index) const {
  if (index < 0 || index >= static_cast<int>(m_lists.listTexts.size())) return false;
  // The schedule is matched on the family and the 14-character name exactly as the list text holds
  // it.
  return m_delayed.isScheduled(m_family,
                               EntryName(m_lists.listTexts[static_cast<std::size_t>(index)], m_family));
}

std::string ReportManager::statusText() const {
  if (ListUnread()) {
    // The reason's first words say what is wrong ("the database server
    // cannot be reached"); its details are in the box the rebuild showed.
    const std::string& reason = m_set->ListsReason();
    // With no colon, find returns npos and the whole reason becomes the cause. Example: "the
    // database server cannot be reached: timeout" gives "the database server cannot be reached".
    const std::string cause = reason.substr(0, reason.find(':'));
    return "The report list cannot be read at this time" + (cause.empty() ? std::string() : ": " + cause) +
           ". It is shown again as soon as it can be read.";
  }
  const std::string name = selectedName();
  if (AnnotationUnread()) {
    // Its cause where the reason opens with one ("the database server cannot
    // be reached: ..."); Annotate's box gives the whole reason.
    const std::string& reason = m_set->AnnotationReason();
    const std::size_t colon = reason.find(':');
    std::string text = store::UnreadAnnotationText(name);
    // The last character of the unread text is replaced by ": cause." when the reason has a colon;
    // otherwise the text is left as it is.
    if (colon != std::string::npos) text.replace(text.size() - 1, 1, ": " + reason.substr(0, colon) + ".");
    return text + " It is shown as soon as it can be read.";
  }
  // No selection gives an empty status; otherwise the delayed schedule's text for that report is
  // shown.
  return name.empty() ? name : m_delayed.statusText(m_family, name);
}

bool ReportManager::DelayedRunEnded() {
  if (!m_delayedProgram.ended()) return false;
  // The schedule is read again once the delayed-run program has ended, so the list and status
  // reflect it.
  m_delayed.load();
  return true;
}

std::string ReportManager::workstationText() const { return "WSID: " + m_session.startup.workstationId; }

std::string ReportManager::workingDateText() const { return m_session.workingDate.display; }

std::string ReportManager::workstationHint() {
  // The workstation name is looked up only once and then kept in the optional.
  if (!m_workstationName)
    m_workstationName = LookupWorkstationName(m_files, m_session.startup.programFolder, m_session.startup.workstationId);
  return *m_workstationName;
}

std::vector<int> ReportManager::ButtonWidths(int width) {
  // The seven shares add up to 0.988. For a width of 1000 they give 134, 122, 137, 141, 189, 149
  // and 116, which total 988.
  static constexpr double kShares[] = {0.134, 0.122, 0.137, 0.141, 0.189, 0.149, 0.116};
  std::vector<int> widths;
  for (double share : kShares) widths.push_back(static_cast<int>(std::lround(width * share)));
  return widths;
}

bool ReportManager::AcceptsDrop(Command button, bool fromReportList) {
  // Delete and MailLabels accept only a drag from the report list; Modify, Print and Copy accept
  // any drag; every other button refuses.
  switch (button) {
    case Command::Delete:
    case Command::MailLabels: return fromReportList;
    case Command::Modify:
    case Command::Print:
    case Command::Copy: return true;
    default: return false;
  }
}

std::string ReportManager::SetCaption(const std::string& reportName) {
  // A view-only design takes the type selected on the other workstation. Adding a report keeps the
  // type already set. Otherwise the selected list text's type digit is used, or -1 for families
  // without one or when nothing is selected.
  if (m_dispatchFlags.DesignViewOnly)
    m_set->TransactionType = m_transfer.SelectedOtherType();
  else if (!m_set->AddingReport)
    m_set->TransactionType = store::FamilyHasTypeDigit(m_family) && selectedIndex() >= 0
                                 ? EntryTypeDigit(m_lists.listTexts[static_cast<std::size_t>(selectedIndex())], m_family)
                                 : -1;
  // An empty name falls back to the selected report's name.
  m_set->CurrentReportName = reportName.empty() ? selectedName() : reportName;
  // The selected category is clamped into range, so an out-of-range selection still names a
  // category; with no categories the name is empty.
  const std::string category =
      m_categories.names.empty() ? std::string() : m_categories.names[static_cast<std::size_t>(
                                                       std::clamp<int>(m_categories.selected, 0,
                                                                       static_cast<int>(m_categories.names.size()) - 1))];
  return DesignerCaption(m_caption, m_family, category, m_set->TransactionType, m_mode.stackerCall,
                         m_set->CurrentReportName);
}

}  // namespace vexo::manager
