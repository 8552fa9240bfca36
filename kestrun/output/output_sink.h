// The line writer behind EmitLine: one interface, three thin sinks (printer,
// PDF document, report text file with its preview). The caller's page cursor
// holds the position Y (down the page) and X (where the line starts); the
// sink prints the text there and moves the cursor down by the line and the
// blank lines asked for (a negative count leaves it where it is, so the next
// line overprints).
#pragma once

#include <stdexcept>
#include <cstdint>
#include <string>
#include <vector>

#include "kestrun/output/page_cursor.h"
#include "platform/text/text_encoding.h"

namespace kestrun::output {

enum class SinkKind { Printer, Pdf, Text };

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual SinkKind Kind() const = 0;
  // TEmitLineProc: writes `text` at the cursor's (X, Y) and moves it down.
  virtual void EmitLine(const std::string& text, PageCursor& cursor, int blankLines) = 0;
  // The same for a line of the report's grid (column ruler and headings,
  // detail, subtotal and total lines and their rules), whose columns stand
  // under one another: a sink that sizes lines sets them all alike.
  virtual void EmitGridLine(const std::string& text, PageCursor& cursor, int blankLines) {
    EmitLine(text, cursor, blankLines);
  }
  // Starts a new page (the text sink has none: its pages are padded lines).
  virtual void NewPage() = 0;
};

// The window's preview of text output (a fixed-pitch memo). A line the
// preview cannot take raises PreviewLineRejected; any other failure is
// reported with its own text and output goes on.
class PreviewLineRejected : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PreviewTarget {
 public:
  virtual ~PreviewTarget() = default;
  virtual void AddLine(const std::string& text) = 0;
  virtual void DeleteLastLine() = 0;
  // Shows the lines of an existing report (the excluded-values pass).
  virtual void LoadLines(const std::vector<std::string>& lines) = 0;
  virtual void SetItalic() = 0;
  // The report text file, written in `encoding`, whose lines from byte
  // `offset` on are the preview's lines, one for one (a preview that keeps
  // only the newest lines reads older ones back from it).
  virtual void SetFile(const std::string& /*path*/, std::uint64_t /*offset*/,
                       platform::text::TextEncoding /*encoding*/) {}
};

}  // namespace kestrun::output
