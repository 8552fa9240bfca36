#include "vexos/printing/print_folder_check.h"

#include <algorithm>
#include <filesystem>

#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/store/record_text.h"

namespace vexo::printing {
namespace {

constexpr char kEntrySeparator[] = "  |  ";

std::string comparable(const std::string& folder) {
  std::string normal = std::filesystem::path(store::Trim(folder)).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

bool sameFolder(const std::string& a, const std::string& b) {
  return platform::paths::equalsIgnoreCase(comparable(a), comparable(b));
}

}  // namespace

const std::vector<std::string>& PrintFolderCheck::dataPathList() {
  if (m_dataPaths) return *m_dataPaths;
  m_dataPaths.emplace();
  std::optional<std::vector<std::string>> names = m_config.ListHDataNames();
  if (!names) return *m_dataPaths;
  std::sort(names->begin(), names->end());
  for (const std::string& name : *names) {
    if (name.empty() || name[0] != 'D' || name.size() < 3) continue;
    const std::string folder = m_config.ReadHDataValue(std::string("H_") + name[2]);
    m_dataPaths->push_back(folder + kEntrySeparator + m_config.ReadHDataValue(name));
  }
  return *m_dataPaths;
}

bool PrintFolderCheck::allows(const std::string& folder) {
  bool refused = sameFolder(folder, m_programFolder);
  if (!refused) {
    for (const std::string& entry : dataPathList()) {
      if (sameFolder(entry.substr(0, entry.find('|')), folder)) {
        refused = true;
        break;
      }
    }
  }
  if (!refused) return true;
  platform::ui::showInformation("Please do NOT use the Quillcastor Program directory\r    " + m_programFolder +
                                "\r\ror ANY Quillcastor Data directory for reports.\r\rPlease choose another path.");
  return false;
}

}  // namespace vexo::printing
