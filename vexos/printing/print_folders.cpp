#include "vexos/printing/print_folders.h"

#include <algorithm>

#include "common/constants.h"

namespace vexo::printing {
namespace {

constexpr char kSeparator = '|';

std::vector<std::string> listed(const std::string& value) {
  std::vector<std::string> folders;
  std::size_t from = 0;
  while (from <= value.size()) {
    const std::size_t bar = std::min(value.find(kSeparator, from), value.size());
    if (bar > from) folders.push_back(value.substr(from, bar - from));
    from = bar + 1;
  }
  return folders;
}

}  // namespace

void RememberPrintFolder(store::WorkstationConfig& config, const std::string& folder) {
  config.WriteHostValue(common::kDefPrintToFilePathValue, folder);
  if (folder.empty() || folder.find(kSeparator) != std::string::npos) return;
  std::vector<std::string> folders = listed(config.ReadHostValue(kPrintFoldersValue));
  if (!folders.empty() && folders.front() == folder) return;
  folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
  folders.insert(folders.begin(), folder);
  if (folders.size() > kRememberedPrintFolders) folders.resize(kRememberedPrintFolders);
  std::string value;
  for (const std::string& each : folders) value += (value.empty() ? "" : "|") + each;
  config.WriteHostValue(kPrintFoldersValue, value);
}

std::vector<std::string> RememberedPrintFolders(store::WorkstationConfig& config) {
  std::vector<std::string> folders = listed(config.ReadHostValue(kPrintFoldersValue));
  const std::string remembered = config.ReadHostValue(common::kDefPrintToFilePathValue);
  if (!remembered.empty() && std::find(folders.begin(), folders.end(), remembered) == folders.end()) {
    folders.push_back(remembered);
  }
  return folders;
}

}  // namespace vexo::printing
