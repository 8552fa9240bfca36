#include "vexos/printing/print_folders.h"

#include <algorithm>

#include "common/constants.h"

namespace vexo::printing {
namespace {

constexpr char kSeparator = '|';
// Tries at writing the list while other prints change it.
constexpr int kListWriteAttempts = 100;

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
  // A registry that could not be written now (said by the write) is not
  // waited for a second time for the list.
  if (!config.WriteHostValue(common::kDefPrintToFilePathValue, folder)) return;
  if (folder.empty() || folder.find(kSeparator) != std::string::npos) return;
  // Another workstation's print may add its folder meanwhile: the list is
  // written only while it still holds what it was read as, else read again.
  platform::registry::Registry& registry = config.registry();
  for (int attempt = 0; attempt < kListWriteAttempts; ++attempt) {
    const std::string before = registry.readString(common::kHostKey, kPrintFoldersValue).value_or(std::string());
    std::vector<std::string> folders = listed(before);
    if (!folders.empty() && folders.front() == folder) return;
    folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
    folders.insert(folders.begin(), folder);
    if (folders.size() > kRememberedPrintFolders) folders.resize(kRememberedPrintFolders);
    std::string value;
    for (const std::string& each : folders) value += (value.empty() ? "" : "|") + each;
    bool written = false;
    // A registry that cannot be written was said by the write above; the
    // list only helps Delete All Temporary Files.
    if (!registry.writeStringsIfStill(common::kHostKey, {{kPrintFoldersValue, before}}, {{kPrintFoldersValue, value}},
                                      written) ||
        written) {
      return;
    }
  }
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
