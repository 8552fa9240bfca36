#include "common/constants.h"

#include <algorithm>

namespace vexo::common {

std::optional<char> FirstInvalidFileNameChar(std::string_view name) {
  for (char c : name)
    if (std::find(InvalidFileNameChars.begin(), InvalidFileNameChars.end(), c) != InvalidFileNameChars.end())
      return c;
  return std::nullopt;
}

}  // namespace vexo::common
