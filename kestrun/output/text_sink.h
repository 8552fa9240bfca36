// The report text file sink (printed file, screen output, data export): each
// line goes to the file and, trailing blanks removed, to the window's preview.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_files/kept_main_report.h"
#include "kestrun/output/output_file.h"
#include "kestrun/output/output_sink.h"
#include "platform/text/text_encoding.h"

namespace kestrun::output {

// The report file is an OutputFile: written beside its target and put in
// place when Close succeeds, so the target holds its old content or the whole
// report, never a part: a run that fails, is stopped or killed leaves it as
// it was. The main report of a print with an addendum is kept for the second
// run instead (common/run_files/kept_main_report.h) when Close succeeds.
class TextSink : public OutputSink {
 public:
  // Opens `path` for appending (the old content, then this run's lines),
  // creating it when missing; with `recreate` the run's lines replace the old
  // content. Raises std::runtime_error naming the file when it cannot be
  // written (not a regular file, read-only, no room beside it, refused by
  // `judge` when it is opened or put in place) or another run keeps writing
  // it. `preview` may be null. Lines are the core's Windows-1252 text; the
  // file gets them in `encoding`.
  TextSink(std::string path, PreviewTarget* preview, bool recreate, const OutputFileWait& wait = {},
           platform::text::TextEncoding encoding = platform::text::TextEncoding::Windows1252,
           OutputFile::Judge judge = {});
  // The first run of a print with an addendum: Close keeps the report at
  // `place` for the second run. Lines are written in `encoding`.
  TextSink(vexo::common::KeptMainReportPlace place, PreviewTarget* preview, platform::text::TextEncoding encoding);
  ~TextSink() override;
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  SinkKind Kind() const override { return SinkKind::Text; }
  // EmitLineText: the line, then `blankLines` empty lines; the cursor moves
  // down by the lines written (its X is not used). A write error raises and ends the call.
  void EmitLine(const std::string& text, PageCursor& cursor, int blankLines) override;
  void NewPage() override {}
  // Adds bytes already in the file's encoding (the main report an addendum's
  // first run kept), not shown in the preview. A write error raises.
  void WriteBytes(std::string_view bytes) { write(bytes); }

  // Ends the report: the file takes its place under the target's name.
  // Raises when it cannot be written out (the target then keeps its old
  // content). Closing a closed sink does nothing.
  void Close();
  // Drops the report: the target keeps its old content.
  void Abandon();
  bool IsOpen() const { return m_file ? m_file->IsOpen() : m_keeping; }
  // The file written, or where the report is kept.
  const std::string& Path() const { return m_file ? m_file->Path() : m_keep->report; }

 private:
  void write(std::string_view bytes);
  void writeLine(const std::string& text);
  void showInPreview(const std::string& text);

  PreviewTarget* m_preview;
  platform::text::TextEncoding m_encoding;
  std::unique_ptr<OutputFile> m_file;  // null while the report is kept instead
  std::optional<vexo::common::KeptMainReportPlace> m_keep;
  std::string m_kept;      // the kept report's bytes so far
  bool m_keeping = false;  // open: neither kept nor dropped yet
};

// The lines of a report text file (line ends CR LF or LF) written in
// `encoding`, as core text, for the preview of the excluded-values pass. A
// missing file gives no lines.
std::vector<std::string> ReadReportLines(const std::string& path, platform::text::TextEncoding encoding);
// The same of a report's bytes.
std::vector<std::string> ReportLinesOf(std::string_view bytes, platform::text::TextEncoding encoding);

// The count of the last "<n> records printed." line near the end of a
// report text file (the main report an excluded-values pass follows); -1
// when there is none or the file cannot be read.
int LastPrintedCount(const std::string& path);
// The same of a report's bytes.
int LastPrintedCountOf(std::string_view bytes);

}  // namespace kestrun::output
