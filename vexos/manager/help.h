// The manager's Help command: the user guide that ships with the program
// (HTML among its resources), opened in the desktop's browser.
#pragma once

#include <optional>
#include <string>

namespace vexo::manager {

// The guide's first page, relative to the program folder.
inline constexpr char kHelpGuidePath[] = "resources/guide/index.html";

// The guide's first page below the program folder (any case), or nothing.
std::optional<std::string> FindHelpFile(const std::string& programFolder);

// Opens the guide with `program` (empty: the desktop's default program)
// through the process's file opener, without waiting. A missing guide, a
// program that cannot be started, or an opener that finds nothing to open
// the guide with (said once it has ended, platform::process::reportFailedOpens)
// is said in an information box.
void OpenHelp(const std::string& programFolder, const std::string& program = {});

}  // namespace vexo::manager
