// The report text file sink.
#include "kestrun/output/text_sink.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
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

std::runtime_error ioError(const std::string& what, const std::string& path, int err) {
  return std::runtime_error("I/O error " + std::to_string(err) + " " + what + " " + path + ": " +
                            std::strerror(err));
}

}  // namespace

TextSink::TextSink(std::string path, PreviewTarget* preview, bool recreate)
    : m_path(std::move(path)), m_preview(preview) {
  if (recreate && std::remove(m_path.c_str()) != 0 && errno != ENOENT) {
    throw ioError("deleting", m_path, errno);
  }
  m_file = std::fopen(m_path.c_str(), "ab");
  if (!m_file) throw ioError("opening", m_path, errno);
}

TextSink::~TextSink() {
  if (m_file) std::fclose(m_file);
}

void TextSink::Close() {
  if (!m_file) return;
  std::FILE* file = m_file;
  m_file = nullptr;
  if (std::fclose(file) != 0) throw ioError("closing", m_path, errno);
}

void TextSink::writeLine(const std::string& text) {
  if (!m_file) throw std::runtime_error("I/O error 103 writing " + m_path + ": the file is not open");
  const std::size_t end = std::strlen(kLineEnd);
  if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size() ||
      std::fwrite(kLineEnd, 1, end, m_file) != end) {
    throw ioError("writing", m_path, errno);
  }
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

void TextSink::EmitLine(const std::string& text, double& y, double& /*x*/, int blankLines) {
  writeLine(text);
  showInPreview(text);
  for (int n = 0; n < blankLines; ++n) {
    writeLine("");
    showInPreview("");
  }
  // Y counts lines (-1 leaves it where it was, as the device sinks do).
  y += blankLines + 1;
}

std::vector<std::string> ReadReportLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  if (!in) return lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace kestrun::output
