// The folders the workstation's reports print to. Beside the remembered print
// folder that the printing choices offer, every folder a print file went to is
// remembered, so that the manager's Delete All Temporary Files finds what
// runs killed there left beside their outputs.
#pragma once

#include <string>
#include <vector>

#include "vexos/store/workstation_config.h"

namespace vexo::printing {

// The Host value that lists them: the newest first, "|" between them.
inline constexpr char kPrintFoldersValue[] = "VEXO_PrintFolders";
// The most folders kept (the oldest go first): the next run into a folder
// also clears it.
inline constexpr std::size_t kRememberedPrintFolders = 32;

// `folder` becomes the remembered print folder (the choices' default) and the
// newest of the list; the list is only written when that changes it. A folder
// whose name holds "|" stays off the list.
void RememberPrintFolder(store::WorkstationConfig& config, const std::string& folder);

// The folders of the list, the remembered print folder among them.
std::vector<std::string> RememberedPrintFolders(store::WorkstationConfig& config);

}  // namespace vexo::printing
