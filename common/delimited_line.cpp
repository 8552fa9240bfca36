/*
 * Joins fields into one output line. Pipe and tab lines end every field with the separator, and
 * any other delimiter value gives a comma-joined line of quoted fields.
 */
#include "common/delimited_line.h"

namespace vexo::common {
namespace {

std::string cleaned(const std::string& text, char separator) {
  std::string out = text;
  for (char& c : out) {
    // A '\0' separator, as quoted passes, turns only line breaks into blanks.
    if (c == '\r' || c == '\n' || (separator != '\0' && c == separator)) c = ' ';
  }
  return out;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : cleaned(text, '\0')) {
    // Each inner quote is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string DelimitedLine(const std::vector<std::string>& fields, int delimiter) {
  std::string line;
  // The separator follows every field, so {"a","b"} gives "a|b|".
  if (delimiter == kPipeDelimiter || delimiter == kTabDelimiter) {
    const char separator = delimiter == kPipeDelimiter ? '|' : '\t';
    for (const std::string& field : fields) line += cleaned(field, separator) + separator;
    return line;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += quoted(fields[i]);
  }
  return line;
}

}  // namespace vexo::common
