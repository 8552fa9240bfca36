// The designer's time conversions: a file time (four digits, hours and
// minutes, as the docket calendar stores a time range) to the text a user
// reads, and back.
#pragma once

#include <optional>
#include <string>

#include "common/format_settings.h"

namespace vexo::designer {

// "1430" -> " 2:30 PM" (right-aligned in 8 characters, the locale's time
// separator and AM/PM texts); a blank time gives "". Hours that are not a
// number show "Unable to translate time value." and give "".
std::string FileTimeToDisplay(const std::string& fileTime, const common::FormatSettings& settings = {});

// " 2:30 PM" or "14:30" -> "1430"; a blank text gives four blanks. Nothing
// when the text is not a time (or not below 23:60).
std::optional<std::string> DisplayTimeToFile(const std::string& text, const common::FormatSettings& settings = {});

}  // namespace vexo::designer
