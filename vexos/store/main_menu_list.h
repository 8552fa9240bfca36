// The main-menu report list: up to ten reports of the workstation that the
// product's main menu runs directly, kept in a text file in the data folder
// (one line per report: the family digit and the name), the manager's copy
// of it (`MainMenuList`), adding and removing the selected report, and the
// list's editor (`TMMExecF`) without its window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexos/store/report_family.h"

namespace vexo::store {

inline constexpr std::size_t kMainMenuListMax = 10;

// The family digit of the list: 1 cases, 2 docket calendar, 3 transactions,
// 4 revenue allocation; nothing for the case manager, which the list never holds.
std::optional<char> MainMenuDigit(ReportFamily family);
// data folder + "/VexoX." + WSID (found whatever its case).
std::string MainMenuListPath(const std::string& dataFolder, const std::string& wsid);

enum class MainMenuOutcome {
  Done,       // the file and the copy changed
  Unchanged,  // nothing to do (a report that was not listed)
  Refused,    // ten reports listed already; the message was shown
  Failed,     // the file could not be read or written; the message was shown
};

class MainMenuList {
 public:
  MainMenuList(std::string dataFolder, std::string wsid);

  std::string Path() const;
  // Reads the file's lines (the manager's FormShow); none when it is missing.
  void Load();
  const std::vector<std::string>& Lines() const { return m_lines; }

  // True when a line is the family digit followed by exactly the trimmed name.
  bool Lists(ReportFamily family, const std::string& name) const;
  // The caption of the menu item for the selected report:
  // "&Disable execution of <name> from main menu" for a listed report,
  // "&Enable execution of <name> from main menu" otherwise.
  std::string MenuCaption(ReportFamily family, const std::string& name) const;

  // `Enableexecutionfrommainmenu1Click` for a report not listed: appends its
  // line to the file (made when missing) and to the copy; refused when the
  // file holds ten reports already. `name` is the report's name as its
  // directory entry gives it (trimmed here).
  MainMenuOutcome Enable(ReportFamily family, const std::string& name);
  // The same command for a listed report: removes its line from the file
  // (deleted when no line is left) and from the copy, and says so.
  MainMenuOutcome Disable(ReportFamily family, const std::string& name);

  // The report was deleted: its line goes as Disable removes it, without a
  // word (the main menu would otherwise offer a report that is not there).
  MainMenuOutcome Forget(ReportFamily family, const std::string& name);
  // The report was renamed: its line names it anew, in the same place (or
  // goes, when the file lists the new name already).
  MainMenuOutcome Rename(ReportFamily family, const std::string& oldName, const std::string& newName);

 private:
  // Replaces the line `line` of the file by `replacement` (none: removes
  // it); Unchanged when the file does not hold it.
  MainMenuOutcome changeLine(const std::string& line, const std::optional<std::string>& replacement);

  std::string m_dataFolder;
  std::string m_wsid;
  std::vector<std::string> m_lines;
};

// `TMMExecF`: the list file's entries in their order, one selected; removing
// and moving entries changes nothing on disk until Save.
class MainMenuListEditor {
 public:
  explicit MainMenuListEditor(std::string path);

  // FormShow: reads the file and selects the first entry. False (with the
  // message shown) when the file cannot be read.
  bool Load();
  // The entries as shown: name + "  (VEXO Cases)", "  (VEXO Docket Calendar)",
  // "  (VEXO Transactions)" or "  (VEXO Revenue Allocation)".
  std::vector<std::string> Items() const;
  int Selected() const { return m_selected; }
  void Select(int index);

  // Remove Item: drops the selected entry (remembered as its line) and
  // selects the one that took its place.
  void Remove();
  // Move Item Up / Down: one place, never beyond the ends; stays selected.
  void MoveUp();
  void MoveDown();

  bool Changed() const { return m_changed; }
  // The lines removed so far (family digit + name).
  const std::vector<std::string>& Removed() const { return m_removed; }

  // Save: when something changed, rewrites the file in the shown order, or
  // deletes it when no entry is left. True when the dialog may close; a file
  // that cannot be written is reported and the dialog stays.
  bool Save();
  // Cancel: with changes, asks "Cancel the changes you have made?" (Yes/No).
  // True when the dialog may close (nothing is saved).
  bool Cancel();

 private:
  std::string m_path;
  std::vector<std::string> m_lines;
  std::vector<std::string> m_removed;
  int m_selected = -1;
  bool m_changed = false;
};

// `mainmenuExec1Click`: without a list file says there is nothing to do;
// otherwise loads the editor and shows it (`showEditor` returns when it
// closes). The manager's copy is read again afterwards, so it holds what the
// file holds whether the editor saved or not.
void ViewModifyMainMenuList(MainMenuList& list, const std::function<void(MainMenuListEditor&)>& showEditor);

}  // namespace vexo::store
