// The report text file sink.
#include "kestrun/output/text_sink.h"

#include <fstream>
#include <string>
#include <string_view>
#include <stdexcept>

#include "platform/ui/ui.h"

namespace kestrun::output {
namespace {

// The report files keep the line ends of the product's text files.
constexpr const char* kLineEnd = "\r\n";

std::string rightTrimmed(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

TextSink::TextSink(std::string path, PreviewTarget* preview, bool recreate, const OutputFileWait& wait,
                   platform::text::TextEncoding encoding, OutputFile::Judge judge)
    : m_preview(preview),
      m_encoding(encoding),
      m_file(std::make_unique<OutputFile>(std::move(path),
                                          recreate ? OutputFile::Start::Empty : OutputFile::Start::Append, wait,
                                          std::move(judge))) {}

TextSink::TextSink(vexo::common::KeptMainReportPlace place, PreviewTarget* preview,
                   platform::text::TextEncoding encoding)
    : m_preview(preview), m_encoding(encoding), m_keep(std::move(place)), m_keeping(true) {}

TextSink::~TextSink() = default;

void TextSink::Close() {
  if (m_file) {
    m_file->Commit();
    return;
  }
  if (!m_keeping) return;
  m_keeping = false;
  vexo::common::KeepMainReport(*m_keep, m_kept);
  m_kept.clear();
}

void TextSink::Abandon() {
  if (m_file) {
    m_file->Abandon();
    return;
  }
  m_keeping = false;
  m_kept.clear();
}

void TextSink::write(std::string_view bytes) {
  if (m_file) {
    m_file->Write(bytes);
    return;
  }
  if (!m_keeping) throw std::runtime_error("I/O error 103 writing " + m_keep->report + ": the report is not open");
  m_kept.append(bytes);
}

void TextSink::writeLine(const std::string& text) {
  // Windows-1252 files take the core text as it is, without a copy per line.
  if (m_encoding == platform::text::TextEncoding::Utf8) {
    write(platform::text::encodeCoreText(text, m_encoding));
  } else {
    write(text);
  }
  write(kLineEnd);
}

void TextSink::showInPreview(const std::string& text) {
  if (!m_preview) return;
  try {
    try {
      m_preview->AddLine(rightTrimmed(text));
    } catch (const PreviewLineRejected&) {
      // The memo takes text only up to a NUL: show that part.
      m_preview->DeleteLastLine();
      m_preview->AddLine(rightTrimmed(text.substr(0, text.find('\0'))));
    }
  } catch (const std::exception& e) {
    // The preview is a courtesy: the file is the report.
    platform::ui::showInformation(e.what());
  }
}

void TextSink::EmitLine(const std::string& text, PageCursor& cursor, int blankLines) {
  writeLine(text);
  showInPreview(text);
  for (int n = 0; n < blankLines; ++n) {
    writeLine("");
    showInPreview("");
  }
  // Y counts lines (-1 leaves it where it was, as the device sinks do).
  cursor.Down(blankLines + 1);
}

int LastPrintedCountOf(std::string_view bytes) {
  // The count line ends the report, followed at most by the blank lines
  // that fill its last page: the tail holds it. Both encodings of a report
  // file write it in ASCII.
  constexpr std::string_view kPrinted = " records printed.";
  std::size_t end = bytes.size();
  while (end > 0) {
    std::size_t begin = bytes.rfind('\n', end - 1);
    begin = begin == std::string_view::npos ? 0 : begin + 1;
    std::string_view line = bytes.substr(begin, end - begin);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.size() > kPrinted.size() && line.substr(line.size() - kPrinted.size()) == kPrinted) {
      const std::string_view digits = line.substr(0, line.size() - kPrinted.size());
      if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) return -1;
      return std::stoi(std::string(digits));
    }
    if (!line.empty()) return -1;  // the report ends with another line
    if (begin == 0) break;
    end = begin - 1;
  }
  return -1;
}

int LastPrintedCount(const std::string& path) {
  constexpr std::streamoff kTail = 64 * 1024;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return -1;
  const std::streamoff size = in.tellg();
  if (size <= 0) return -1;
  const std::streamoff from = size > kTail ? size - kTail : 0;
  in.seekg(from);
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  if (!in.read(tail.data(), static_cast<std::streamsize>(tail.size()))) return -1;
  return LastPrintedCountOf(tail);
}

std::vector<std::string> ReportLinesOf(std::string_view bytes, platform::text::TextEncoding encoding) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    std::string line(bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(platform::text::decodeToCoreText(line, encoding));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> ReadReportLines(const std::string& path, platform::text::TextEncoding encoding) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  if (!in) return lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(platform::text::decodeToCoreText(line, encoding));
  }
  return lines;
}

}  // namespace kestrun::output
