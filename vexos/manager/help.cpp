#include "vexos/manager/help.h"

#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/ui/ui.h"

namespace vexo::manager {

std::optional<std::string> FindHelpFile(const std::string& programFolder) {
  return platform::paths::findExisting(platform::paths::join(programFolder, kHelpFileName));
}

void OpenHelp(const std::string& programFolder, const std::string& program) {
  const auto file = FindHelpFile(programFolder);
  if (!file) {
    platform::ui::showInformation("The help file " + platform::paths::join(programFolder, kHelpFileName) +
                                  " could not be found, so help cannot be shown.");
    return;
  }
  const std::string error = platform::process::openInDefaultProgram(*file, program);
  if (!error.empty()) platform::ui::showInformation("The help file " + *file + " could not be opened.\r\r" + error);
}

}  // namespace vexo::manager
