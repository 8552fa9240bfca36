/*
 * Reads and writes a text file of lines: ReadLineList splits the whole file at each LF, drops one
 * trailing CR per line and skips lines IsBlank accepts, while WriteLineList ends every line with
 * CRLF and writes the file atomically, so its output reads back line for line.
 */
#include "vexos/store/line_list_file.h"

#include "platform/paths/files.h"
#include "vexos/store/record_text.h"

namespace vexo::store {

LineListRead ReadLineList(const std::string& path) {
  namespace paths = platform::paths;
  const paths::FileRead file = paths::readWholeFile(path);
  LineListRead read;
  // A missing file is not an error: the read keeps its constructed status and has no lines.
  if (file.status == paths::FileRead::Status::Missing) return read;
  if (!file.ok()) {
    read.status = LineListRead::Status::Failed;
    read.error = file.error;
    return read;
  }
  read.status = LineListRead::Status::Ok;
  std::size_t start = 0;
  while (start < file.bytes.size()) {
    std::size_t end = file.bytes.find('\n', start);
    if (end == std::string::npos) end = file.bytes.size();
    std::string line = file.bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!IsBlank(line)) read.lines.push_back(line);
    // For "a\r\nb\r\n" this gives "a" then "b"; after the last LF, start equals the size and the
    // loop stops without an empty line.
    start = end + 1;
  }
  return read;
}

bool WriteLineList(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return platform::paths::writeFileAtomically(path, bytes, error);
}

}  // namespace vexo::store
