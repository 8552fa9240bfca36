// Preview lines: memory for the newest, the report file for the rest.
#include "kestrun/preview_pages.h"

#include <algorithm>
#include <stdio.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kestrun {
namespace {

constexpr std::size_t kMarkEvery = 256;

// A file line as the preview shows it: without its line end and trailing blanks.
void previewForm(std::string& line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
}

}  // namespace

PreviewPages::PreviewPages(std::size_t keptLines) : m_keptLines(std::max<std::size_t>(keptLines, 1)) {}

void PreviewPages::SetFile(const std::string& path, std::uint64_t offset, platform::text::TextEncoding encoding) {
  m_path = path;
  m_encoding = encoding;
  m_marks.assign(1, offset);
}

void PreviewPages::Append(const std::string& line) {
  m_kept.push_back(line);
  // The dropped line is still counted in m_count, so the kept lines are m_count - m_kept.size()
  // onward.
  if (m_kept.size() > m_keptLines) m_kept.pop_front();
  ++m_count;
}

std::vector<std::string> PreviewPages::Lines(std::size_t first, std::size_t count) {
  std::vector<std::string> out;
  if (first >= m_count) return out;
  count = std::min(count, m_count - first);
  const std::size_t firstKept = m_count - m_kept.size();
  if (first < firstKept) readFromFile(first, std::min(count, firstKept - first), out);
  out.resize(std::min(count, firstKept > first ? firstKept - first : 0));
  for (std::size_t n = std::max(first, firstKept); n < first + count; ++n) out.push_back(m_kept[n - firstKept]);
  return out;
}

void PreviewPages::readFromFile(std::size_t first, std::size_t count, std::vector<std::string>& out) {
  if (m_path.empty() || m_marks.empty()) return;
  std::FILE* file = std::fopen(m_path.c_str(), "rb");
  if (file == nullptr) return;
  // Start at the last mark at or before `first`.
  const std::size_t mark = std::min(first / kMarkEvery, m_marks.size() - 1);
  std::size_t line = mark * kMarkEvery;
  if (std::fseek(file, static_cast<long>(m_marks[mark]), SEEK_SET) != 0) {
    std::fclose(file);
    return;
  }
  char* buffer = nullptr;
  std::size_t capacity = 0;
  while (line < first + count) {
    // The offset is taken before the line is read, and only for the next unrecorded multiple of
    // kMarkEvery, so marks stay in line order.
    if (line % kMarkEvery == 0 && line / kMarkEvery == m_marks.size()) {
      m_marks.push_back(static_cast<std::uint64_t>(std::ftell(file)));
    }
    const ssize_t length = ::getline(&buffer, &capacity, file);
    // A last line without its newline may still be being written, so it is neither shown nor
    // counted.
    if (length <= 0 || buffer[length - 1] != '\n') break;  // the file ends here (for now)
    if (line >= first) {
      std::string text(buffer, static_cast<std::size_t>(length));
      previewForm(text);
      out.push_back(platform::text::decodeToCoreText(text, m_encoding));
    }
    ++line;
  }
  std::free(buffer);
  std::fclose(file);
}

}  // namespace kestrun
