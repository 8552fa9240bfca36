// The lines of the text preview: the newest ones kept in memory, the older
// ones read back from the report text file when the user pages back, so the
// preview's memory stays the same whatever the length of the report.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/text/text_encoding.h"

namespace kestrun {

class PreviewPages {
 public:
  // Keeps the newest `keptLines` lines (at least one) in memory.
  explicit PreviewPages(std::size_t keptLines);

  // The report text file the lines are written to, in `encoding`: from byte
  // `offset` on, each line of the file is one preview line (trailing blanks
  // removed).
  void SetFile(const std::string& path, std::uint64_t offset,
               platform::text::TextEncoding encoding = platform::text::TextEncoding::Windows1252);
  // A line as the preview shows it.
  void Append(const std::string& line);
  // Lines appended so far.
  std::size_t LineCount() const { return m_count; }
  // Lines first .. first + count - 1 (fewer at the end): kept lines from
  // memory, older ones from the file; a line the file does not hold (yet)
  // is empty.
  std::vector<std::string> Lines(std::size_t first, std::size_t count);

 private:
  // Reads file lines first .. first + count - 1 into `out`.
  void readFromFile(std::size_t first, std::size_t count, std::vector<std::string>& out);

  std::size_t m_keptLines;
  std::deque<std::string> m_kept;
  std::size_t m_count = 0;
  std::string m_path;
  platform::text::TextEncoding m_encoding = platform::text::TextEncoding::Windows1252;
  // Byte offsets in the file of lines 0, kMarkEvery, 2 * kMarkEvery, ... as
  // far as the file has been read.
  std::vector<std::uint64_t> m_marks;
};

}  // namespace kestrun
