/*
 * Builds the message shown when the registry file is absent: nothing when the path exists,
 * otherwise text naming the path, telling whether VEXO_REGISTRY was set and naming the two
 * variables to set.
 */
#include "common/registry_file.h"

#include "common/constants.h"
#include "platform/paths/paths.h"

namespace vexo::common {

std::optional<std::string> MissingRegistryText(const std::string& path) {
  if (platform::paths::exists(path)) return std::nullopt;
  // An empty value counts as unset.
  const bool named = !platform::paths::environment("VEXO_REGISTRY").empty();
  return "The registry file " + path + " is missing: this workstation's settings for the office cannot be read.\r\r" +
         (named ? "VEXO_REGISTRY names that file"
                : "VEXO_REGISTRY is not set, and that is where the programs look then") +
         ". Set VEXO_REGISTRY to the office's registry file and VEXO_WINDOWS_DIR to the folder of its " +
         std::string(kIniFileName) + ".";
}

}  // namespace vexo::common
