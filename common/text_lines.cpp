/*
 * Splits CR LF or bare LF text into lines by finding each "\n", copying what lies before it and
 * dropping one "\r" at its end.
 */
#include "common/text_lines.h"

namespace vexo::common {

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string line(bytes.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // Moving past the newline means a final "\n" adds no empty line: "a\r\n" gives only "a".
    start = end + 1;
  }
  return lines;
}

}  // namespace vexo::common
