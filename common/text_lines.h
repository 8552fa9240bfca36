// The lines of the product's CR LF text files (the Communication file, the
// delimited exports), as both programs read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexo::common {

// The lines of `bytes` without their ends: "\n" ends a line and a "\r"
// before it is dropped; a last line without an end counts when it holds
// anything.
std::vector<std::string> SplitLines(std::string_view bytes);

}  // namespace vexo::common
