// One line of a delimited data file as both programs write it: every field
// in double quotes (a double quote inside doubled) separated by commas, or
// each field followed by "|" or a tab. Line breaks inside a field, and the
// separator itself between separators, become blanks, so a field never
// splits its line.
#pragma once

#include <string>
#include <vector>

namespace vexo::common {

// Delimiters (ExportDelimiter).
inline constexpr int kPipeDelimiter = 0;
inline constexpr int kQuotedCommaDelimiter = 1;
inline constexpr int kTabDelimiter = 2;

// One line of fields in the delimiter ("" when there are none).
std::string DelimitedLine(const std::vector<std::string>& fields, int delimiter);

}  // namespace vexo::common
