// The workstation names file of the program folder ("wsname.qc", layout
// WSNAME: one record per workstation id with its name) and the workstation
// items of the manager's Import and Export menu built from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vexos/store/report_family.h"

namespace vexo::store {

// One other workstation of the menu.
struct WorkstationItem {
  std::string wsid;  // two characters
  std::string name;  // up to 50 characters, trailing blanks removed
  // The menu item's caption: id, two blanks, name.
  std::string Caption() const { return wsid + "  " + name; }
  bool operator==(const WorkstationItem&) const = default;
};

// program folder + "/wsname.qc" (found whatever its case).
std::string WorkstationNamesPath(const std::string& programFolder);

// `BuildImportMenu`'s items: in the file's order of ids, every workstation
// but `ownWsid` whose report set of `family` exists in `dataFolder`. A names
// file that cannot be read gives no items (one that exists is named in an
// error box, WorkstationNamesUnreadableText), and so does an id that is not
// two characters a file name can carry. The layout comes from
// `programFolder`'s resources.
std::vector<WorkstationItem> BuildImportMenu(const std::string& namesFile, const std::string& programFolder,
                                             const std::string& dataFolder, ReportFamily family,
                                             const std::string& ownWsid);

// The error box of a names file that exists but cannot be read.
std::string WorkstationNamesUnreadableText(const std::string& namesFile, const std::string& reason);

// Writes `namesFile` holding `items` (a names file there already is left as it
// is, and false returned). The new file is written beside it and renamed into
// place, so a reader never sees half of it. Raises std::runtime_error when it
// cannot be written.
bool WriteWorkstationNamesIfMissing(const std::string& namesFile, const std::string& programFolder,
                                    const std::vector<WorkstationItem>& items);

// Every 15th workstation item starts a new menu column.
inline constexpr std::size_t kImportMenuColumnLength = 15;
bool StartsImportMenuColumn(std::size_t itemIndex);
// The item an arrow key moves to among `count` items laid out in those
// columns: `down` rows down (negative: up) within a column, `across`
// columns right (negative: left), kept in the last column's length.
// Nothing when the key leads out of the items.
std::optional<std::size_t> ImportMenuItemAfterKey(std::size_t itemIndex, std::size_t count, int down, int across);

// The workstation a menu item's caption names: characters 1-2 and 5-54.
WorkstationItem WorkstationOfCaption(const std::string& caption);

}  // namespace vexo::store
