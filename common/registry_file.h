// The workstation's registry file as a user sets it up: what the programs
// say when it is not where they look, so that a set-up fault reads as one.
#pragma once

#include <optional>
#include <string>

namespace vexo::common {

// Nothing when the registry file `path` exists; otherwise a message that
// names it, says where it was looked for (VEXO_REGISTRY, or the default
// place when that is unset) and how to point the programs at the office's.
std::optional<std::string> MissingRegistryText(const std::string& path);

}  // namespace vexo::common
