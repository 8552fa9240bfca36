// The report text file sink (printed file, screen output, data export): each
// line goes to the file and, trailing blanks removed, to the window's preview.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "kestrun/output/output_sink.h"

namespace kestrun::output {

class TextSink : public OutputSink {
 public:
  // Opens `path` for appending, creating it when missing; with `recreate` an
  // existing file is deleted first. Raises std::runtime_error naming the file
  // when it cannot be opened. `preview` may be null.
  TextSink(std::string path, PreviewTarget* preview, bool recreate);
  ~TextSink() override;
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  SinkKind Kind() const override { return SinkKind::Text; }
  // EmitLineText: the line, then `blankLines` empty lines; y moves by the
  // lines written (x is not used). A write error raises and ends the call.
  void EmitLine(const std::string& text, double& y, double& x, int blankLines) override;
  void NewPage() override {}

  // Closes the file; raises when the data cannot be written out. Closing a
  // closed sink does nothing.
  void Close();
  bool IsOpen() const { return m_file != nullptr; }
  const std::string& Path() const { return m_path; }

 private:
  void writeLine(const std::string& text);
  void showInPreview(const std::string& text);

  std::string m_path;
  PreviewTarget* m_preview;
  std::FILE* m_file = nullptr;
};

// The lines of a report text file (line ends CR LF or LF), for the preview of
// the excluded-values pass. A missing file gives no lines.
std::vector<std::string> ReadReportLines(const std::string& path);

}  // namespace kestrun::output
