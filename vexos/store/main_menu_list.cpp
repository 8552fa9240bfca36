/*
 * Keeps the workstation's main-menu report list file and an in-memory copy of it in step with
 * report commands, and provides an editor for the file. Each list line is the family digit from
 * MainMenuDigit followed by the trimmed report name. Each MainMenuList change rereads the file,
 * edits those lines, writes the file or deletes it, and only then replaces the copy.
 * MainMenuListEditor works on its own lines and touches the disk only in Save.
 * ViewModifyMainMenuList runs the editor and then reloads the manager's copy, so both end up
 * matching the file. Every read or write failure shows one shared message and returns Failed or
 * false.
 */
#include "vexos/store/main_menu_list.h"

#include <algorithm>
#include <filesystem>

#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/store/line_list_file.h"
#include "vexos/store/record_text.h"

namespace vexo::store {
namespace {

namespace ui = platform::ui;

// One message for every failure to read or write the list file, used by the manager and the editor
// alike.
const char kProblem[] =
    "A problem was encountered while attempting to complete this operation. Please exit this VEXO screen, then "
    "return and try your operation again.";

// For example, Cases and "  Smith " give "1Smith". There is no line for a family without a digit
// (the case manager), and every caller turns that into Unchanged.
std::optional<std::string> lineOf(ReportFamily family, const std::string& name) {
  const auto digit = MainMenuDigit(family);
  if (!digit) return std::nullopt;
  return std::string(1, *digit) + Trim(name);
}

// Reads the list file before a change; false (the message shown) when it
// cannot be read.
bool readForChange(const std::string& path, LineListRead& file) {
  // A missing file reads as an empty list, so only Failed stops a change; Enable then creates the
  // file by writing it.
  file = ReadLineList(path);
  if (file.status != LineListRead::Status::Failed) return true;
  ui::showError(kProblem);
  return false;
}

// Rewrites the list file, or deletes it when no line is left.
bool storeLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string error;
  // The write's error text is dropped because callers show the shared message instead. On removal,
  // a file that is already gone sets no error code, so it counts as success.
  if (!lines.empty()) return WriteLineList(path, lines, error);
  std::error_code removeError;
  std::filesystem::remove(path, removeError);
  return !removeError;
}

}  // namespace

// Items decodes these same digits back into family captions, so lines already on disk depend on
// them staying fixed.
std::optional<char> MainMenuDigit(ReportFamily family) {
  switch (family) {
    case ReportFamily::Cases: return '1';
    case ReportFamily::DocketCalendar: return '2';
    case ReportFamily::Transactions: return '3';
    case ReportFamily::RevenueAllocation: return '4';
    case ReportFamily::CaseManager: break;
  }
  return std::nullopt;
}

std::string MainMenuListPath(const std::string& dataFolder, const std::string& wsid) {
  return platform::paths::resolveCase(platform::paths::join(dataFolder, "VexoX." + wsid));
}

// ---- The manager's copy ----------------------------------------------------------------

MainMenuList::MainMenuList(std::string dataFolder, std::string wsid)
    : m_dataFolder(std::move(dataFolder)), m_wsid(std::move(wsid)) {}

std::string MainMenuList::Path() const { return MainMenuListPath(m_dataFolder, m_wsid); }

// The read status is ignored; the copy takes whatever lines were returned, which is none for a
// missing file.
void MainMenuList::Load() { m_lines = ReadLineList(Path()).lines; }

// Only the copy is consulted, so the answer reflects the last Load or change, not the file as it
// stands now.
bool MainMenuList::Lists(ReportFamily family, const std::string& name) const {
  const auto line = lineOf(family, name);
  return line && std::find(m_lines.begin(), m_lines.end(), *line) != m_lines.end();
}

std::string MainMenuList::MenuCaption(ReportFamily family, const std::string& name) const {
  return (Lists(family, name) ? "&Disable execution of " : "&Enable execution of ") + Trim(name) +
         " from main menu";
}

MainMenuOutcome MainMenuList::Enable(ReportFamily family, const std::string& name) {
  const auto line = lineOf(family, name);
  if (!line) return MainMenuOutcome::Unchanged;
  const std::string path = Path();
  LineListRead file;
  if (!readForChange(path, file)) return MainMenuOutcome::Failed;
  // The limit is checked before the duplicate check, so with ten lines already, even a report the
  // file holds is refused.
  if (file.lines.size() >= kMainMenuListMax) {
    ui::showInformation(
        "Ten VEXO reports have already been chosen for this feature and this is the maximum allowed. However, you "
        "can remove one of more of the reports currently in the list by selecting 'Options/View or Modify list of "
        "report executable from main menu.' This will allow you to then add " + Trim(name) + ".");
    return MainMenuOutcome::Refused;
  }
  // A line the file already holds is not written twice.
  if (std::find(file.lines.begin(), file.lines.end(), *line) == file.lines.end()) {
    file.lines.push_back(*line);
    std::string error;
    if (!WriteLineList(path, file.lines, error)) {
      ui::showError(kProblem);
      return MainMenuOutcome::Failed;
    }
  }
  // The copy is brought up to date even when the file already held the line (for example, written
  // since Load). The search keeps the copy free of duplicates.
  if (std::find(m_lines.begin(), m_lines.end(), *line) == m_lines.end()) m_lines.push_back(*line);
  return MainMenuOutcome::Done;
}

MainMenuOutcome MainMenuList::Disable(ReportFamily family, const std::string& name) {
  const auto line = lineOf(family, name);
  if (!line) return MainMenuOutcome::Unchanged;
  // The success message follows only Done; a report the file does not hold returns Unchanged
  // silently.
  const MainMenuOutcome outcome = changeLine(*line, std::nullopt);
  if (outcome == MainMenuOutcome::Done)
    ui::showInformation(
        "The report you selected was successfully removed from the list of reports executable from the Quillcastor "
        "main menu.");
  return outcome;
}

MainMenuOutcome MainMenuList::Forget(ReportFamily family, const std::string& name) {
  const auto line = lineOf(family, name);
  // This is the same removal as Disable, but it shows nothing on success.
  return line ? changeLine(*line, std::nullopt) : MainMenuOutcome::Unchanged;
}

MainMenuOutcome MainMenuList::Rename(ReportFamily family, const std::string& oldName, const std::string& newName) {
  const auto line = lineOf(family, oldName);
  const auto renamed = lineOf(family, newName);
  // Names that trim to the same line leave nothing to rename.
  if (!line || !renamed || *line == *renamed) return MainMenuOutcome::Unchanged;
  return changeLine(*line, renamed);
}

MainMenuOutcome MainMenuList::changeLine(const std::string& line, const std::optional<std::string>& replacement) {
  const std::string path = Path();
  LineListRead file;
  if (!readForChange(path, file)) return MainMenuOutcome::Failed;
  // The first occurrence is overwritten in place when the new line is not listed yet, and the
  // erase below then drops the remaining copies of the old line. For example, ["1A","2B","1A"]
  // renamed from A to C becomes ["1C","2B","1A"] and then ["1C","2B"]. When the new line is listed
  // already, every old line simply goes.
  const auto at = std::find(file.lines.begin(), file.lines.end(), line);
  if (at == file.lines.end()) return MainMenuOutcome::Unchanged;
  const bool listedAlready =
      replacement && std::find(file.lines.begin(), file.lines.end(), *replacement) != file.lines.end();
  if (replacement && !listedAlready) *at = *replacement;
  // Every line of it goes: a file written by hand may hold one twice.
  file.lines.erase(std::remove(file.lines.begin(), file.lines.end(), line), file.lines.end());
  if (!storeLines(path, file.lines)) {
    ui::showError(kProblem);
    return MainMenuOutcome::Failed;
  }
  // The copy takes the file's lines, so changes made elsewhere since Load are picked up as well.
  m_lines = file.lines;
  return MainMenuOutcome::Done;
}

// ---- The editor ---------------------------------------------------------------------------

MainMenuListEditor::MainMenuListEditor(std::string path) : m_path(std::move(path)) {}

// Each successful Load discards earlier edits: the removed lines, the changed flag and the
// selection are all reset.
bool MainMenuListEditor::Load() {
  const LineListRead file = ReadLineList(m_path);
  if (file.status == LineListRead::Status::Failed) {
    ui::showError(kProblem);
    return false;
  }
  m_lines = file.lines;
  m_removed.clear();
  m_changed = false;
  m_selected = m_lines.empty() ? -1 : 0;
  return true;
}

std::vector<std::string> MainMenuListEditor::Items() const {
  std::vector<std::string> items;
  for (const std::string& line : m_lines) {
    const char digit = line.empty() ? ' ' : line[0];
    // For example, "3Fees" is shown as "Fees" followed by the transactions caption; an empty line
    // has no digit and shows unchanged.
    const char* family = digit == '1'   ? "  (VEXO Cases)"
                         : digit == '2' ? "  (VEXO Docket Calendar)"
                         : digit == '3' ? "  (VEXO Transactions)"
                         : digit == '4' ? "  (VEXO Revenue Allocation)"
                                        : nullptr;
    // A line of no known family is shown as it stands and kept as it is.
    items.push_back(family ? line.substr(1) + family : line);
  }
  return items;
}

void MainMenuListEditor::Select(int index) {
  // Any index outside the list clears the selection to -1, after which Remove, MoveUp and MoveDown
  // do nothing.
  m_selected = index >= 0 && index < static_cast<int>(m_lines.size()) ? index : -1;
}

// The index stays where it was, so the entry that moved up becomes selected. For example, with
// three lines and index 2 selected, removal leaves two lines with index 1 selected. Removing the
// only line leaves -1.
void MainMenuListEditor::Remove() {
  if (m_selected < 0) return;
  m_removed.push_back(m_lines[static_cast<std::size_t>(m_selected)]);
  m_lines.erase(m_lines.begin() + m_selected);
  m_changed = true;
  if (m_selected >= static_cast<int>(m_lines.size())) m_selected = static_cast<int>(m_lines.size()) - 1;
}

void MainMenuListEditor::MoveUp() {
  // Nothing happens and the changed flag stays unset when the first entry or no entry is selected.
  if (m_selected <= 0) return;
  std::swap(m_lines[static_cast<std::size_t>(m_selected)], m_lines[static_cast<std::size_t>(m_selected - 1)]);
  --m_selected;
  m_changed = true;
}

void MainMenuListEditor::MoveDown() {
  // Nothing happens when no entry is selected or the last one is selected.
  if (m_selected < 0 || m_selected + 1 >= static_cast<int>(m_lines.size())) return;
  std::swap(m_lines[static_cast<std::size_t>(m_selected)], m_lines[static_cast<std::size_t>(m_selected + 1)]);
  ++m_selected;
  m_changed = true;
}

bool MainMenuListEditor::Save() {
  // An unchanged list is not rewritten, so its file keeps its exact contents. A list emptied by
  // Remove deletes the file through storeLines.
  if (!m_changed) return true;
  if (!storeLines(m_path, m_lines)) {
    ui::showError(kProblem);
    return false;
  }
  m_changed = false;
  return true;
}

// With no changes the dialog closes at once; otherwise it closes only on Yes. The edited lines are
// never written back either way.
bool MainMenuListEditor::Cancel() { return !m_changed || ui::askYesNo("Cancel the changes you have made?"); }

void ViewModifyMainMenuList(MainMenuList& list, const std::function<void(MainMenuListEditor&)>& showEditor) {
  // With no file there is nothing to edit, so the editor is not created.
  if (!platform::paths::exists(list.Path())) {
    ui::showInformation("No reports currently selected for main menu execution. Nothing to do!");
    return;
  }
  MainMenuListEditor editor(list.Path());
  // The manager's copy is reloaded even when the editor failed to load.
  if (editor.Load()) showEditor(editor);
  list.Load();
}

}  // namespace vexo::store
