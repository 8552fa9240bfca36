// The manager's Help command: the product's help file, opened in the
// desktop's default program.
#pragma once

#include <optional>
#include <string>

namespace vexo::manager {

inline constexpr char kHelpFileName[] = "qcwhelp.chm";

// The help file beside the program (any case), or nothing.
std::optional<std::string> FindHelpFile(const std::string& programFolder);

// Opens the help file with `program` (empty: the desktop's default program),
// started from an argument vector without waiting. A missing help file, or a
// program that cannot be started, is said in an information box.
void OpenHelp(const std::string& programFolder, const std::string& program = {});

}  // namespace vexo::manager
