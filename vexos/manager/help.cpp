/*
 * Finds the user guide below the program folder and opens it in another program, showing each
 * failure in an information box.
 */
#include "vexos/manager/help.h"

#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/ui/ui.h"

namespace vexo::manager {

std::optional<std::string> FindHelpFile(const std::string& programFolder) {
  return platform::paths::findExisting(platform::paths::join(programFolder, kHelpGuidePath));
}

void OpenHelp(const std::string& programFolder, const std::string& program) {
  const auto file = FindHelpFile(programFolder);
  if (!file) {
    platform::ui::showInformation("The user guide " + platform::paths::join(programFolder, kHelpGuidePath) +
                                  " could not be found, so help cannot be shown.");
    return;
  }
  // The found path is captured by value, so the opener can call `say` for a failure it reports
  // later.
  const auto say = [guide = *file](const std::string& why) {
    platform::ui::showInformation("The user guide " + guide + " could not be opened.\r\r" + why);
  };
  const std::string error = platform::process::openInDefaultProgram(*file, program, say);
  // A non-empty returned string is a failure known at once.
  if (!error.empty()) say(error);
}

}  // namespace vexo::manager
