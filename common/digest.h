// A 64-bit FNV-1a digest of bytes: what ties a file of a run to another
// (the prepared definition to its Communication file, a kept main report to
// its seal) and names a location's run folder without showing it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo::common {

std::uint64_t Digest(std::string_view bytes);
// The digest as sixteen lower-case hexadecimal digits.
std::string DigestText(std::string_view bytes);

}  // namespace vexo::common
