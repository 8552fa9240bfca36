/*
 * Builds the Import and Export menu of other workstations from the WSNAME table, creates that
 * names file when it is absent, and handles the menu's column layout and captions. BuildImportMenu
 * walks the table by index "1" and keeps only ids that are not the caller's own, are usable in a
 * file name, and have a report set file in the data folder. Navigation treats the items as filled
 * column by column, kImportMenuColumnLength to a column.
 */
#include "vexos/store/workstation_names.h"

#include <filesystem>
#include <stdexcept>

#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "platform/recordengine/whole_files.h"
#include "platform/recordengine/server_location.h"
#include "vexos/store/record_text.h"
#include "vexos/store/table_definition.h"
#include "vexos/store/titan_table.h"

namespace vexo::store {
namespace {

// The id names a report set file ("vcsdat" + id + ".qf"), so it must be two
// characters that keep the name inside the data folder.
bool usableWsid(const std::string& wsid) {
  // "A1" passes, while ".." or "a/" is refused, as are ids of any other length and ids IsBlank
  // judges blank.
  if (wsid.size() != 2 || IsBlank(wsid)) return false;
  for (char c : wsid)
    if (c == '/' || c == '\\' || c == '\0' || c == '.') return false;
  return true;
}

}  // namespace

std::string WorkstationNamesPath(const std::string& programFolder) {
  return platform::paths::resolveCase(platform::paths::join(programFolder, "wsname.qc"));
}

std::vector<WorkstationItem> BuildImportMenu(const std::string& namesFile, const std::string& programFolder,
                                             const std::string& dataFolder, ReportFamily family,
                                             const std::string& ownWsid) {
  std::vector<WorkstationItem> items;
  try {
    TitanTable table(LoadTableDefinition(programFolder, "WSNAME"));
    table.open(namesFile);
    table.setIndex("1");
    for (bool found = table.first(); found; found = table.next()) {
      const WorkstationItem item{table.field("Wsid"), TrimRight(table.field("WsidName"))};
      // An entry is checked against the caller's id and the id rules before its file is looked
      // for.
      if (item.wsid == ownWsid || !usableWsid(item.wsid)) continue;
      const std::string set = platform::paths::join(dataFolder, ReportSetFileName(family, item.wsid));
      // A server-located data folder is asked through the record engine, a local one through the
      // path lookup.
      const bool exists = platform::recordengine::isServerLocation(dataFolder)
                              ? platform::recordengine::recordFileExists(set)
                              : platform::paths::findExisting(set).has_value();
      if (exists) items.push_back(item);
    }
  } catch (const std::exception& e) {
    // A names file that cannot be opened or read leaves the menu without
    // items; one that is there but damaged is said, or the empty menu would
    // look like an office without other workstations.
    if (platform::paths::exists(namesFile)) {
      platform::ui::showError(WorkstationNamesUnreadableText(namesFile, e.what()));
    }
    // Items found before the failure are dropped too, so the menu is empty rather than partial.
    return {};
  }
  return items;
}

std::string WorkstationNamesUnreadableText(const std::string& namesFile, const std::string& reason) {
  return "The workstation names file " + namesFile +
         " cannot be read: the Import and Export menu lists no other workstations.\r\r" + reason;
}

bool WriteWorkstationNamesIfMissing(const std::string& namesFile, const std::string& programFolder,
                                    const std::vector<WorkstationItem>& items) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The error_code form does not throw. An existing file is left untouched and the call answers
  // false.
  if (fs::exists(namesFile, error)) return false;
  const TableDefinition definition = LoadTableDefinition(programFolder, "WSNAME");
  // Rows go to a ".new" file first, and only a complete file is renamed onto the final name.
  const std::string staged = namesFile + ".new";
  TitanTable::create(definition, staged, true);
  {
    TitanTable table(definition);
    table.open(staged);
    for (const WorkstationItem& item : items) table.insert({{"Wsid", item.wsid}, {"WsidName", item.name}});
  }
  fs::rename(staged, namesFile, error);
  // A failed rename removes the staged file and throws; exceptions from create or insert propagate
  // as they are.
  if (error) {
    fs::remove(staged, error);
    throw std::runtime_error("The workstation names file " + namesFile + " could not be written.");
  }
  return true;
}

bool StartsImportMenuColumn(std::size_t itemIndex) {
  // With column length L, items L, 2L and so on begin a new column. Item 0 begins the first
  // column, which needs no break, so it gives false.
  return itemIndex > 0 && itemIndex % kImportMenuColumnLength == 0;
}

// Example with column length L and L + 3 items: item 5 (column 0, row 5, where L > 5) moved right
// wants L + 5. That is past the last item, L + 2, and column 1 is the last column, so it lands on
// L + 2. Moving down off a column's end, left of column 0, or onto a missing item in any other way
// gives nothing, so no key wraps.
std::optional<std::size_t> ImportMenuItemAfterKey(std::size_t itemIndex, std::size_t count, int down, int across) {
  if (itemIndex >= count) return std::nullopt;
  const auto length = static_cast<long>(kImportMenuColumnLength);
  const long column = static_cast<long>(itemIndex) / length + across;
  const long row = static_cast<long>(itemIndex) % length + down;
  if (column < 0 || row < 0 || row >= length) return std::nullopt;
  const long wanted = column * length + row;
  const long last = static_cast<long>(count) - 1;
  // Right into a shorter last column lands on its last item.
  if (wanted > last) return across > 0 && column == last / length ? std::optional<std::size_t>(last) : std::nullopt;
  return static_cast<std::size_t>(wanted);
}

// The id is the text TextAt gives at 1, 2, and the name is the right-trimmed text at 5, 50.
WorkstationItem WorkstationOfCaption(const std::string& caption) {
  return {TextAt(caption, 1, 2), TrimRight(TextAt(caption, 5, 50))};
}

}  // namespace vexo::store
