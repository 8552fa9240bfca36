// The two device sinks: the printer canvas and the PDF writer. Both draw the
// line at the cursor's (X, Y) in their unit (printer pixels, millimetres) and
// move it down by the line height once per line written.
#pragma once

#include <string>
#include <string_view>

#include "common/run_files/kept_main_report.h"
#include "kestrun/output/output_file.h"
#include "kestrun/output/output_sink.h"
#include "kestrun/output/print_context.h"
#include "platform/printer/printer_device.h"

namespace kestrun::output {

// EmitLinePrinter.
class PrinterSink : public OutputSink {
 public:
  PrinterSink(PrinterDevice& device, const PageMetrics& metrics) : m_device(device), m_metrics(metrics) {}
  SinkKind Kind() const override { return SinkKind::Printer; }
  void EmitLine(const std::string& text, PageCursor& cursor, int blankLines) override;
  void NewPage() override { m_device.NewPage(); }

 private:
  PrinterDevice& m_device;
  const PageMetrics& m_metrics;
};

// EmitLinePdf. The document is the run's (created by the page set-up); every
// call checks the writer's result and raises its message on failure. A grid
// line (EmitGridLine) is set in the report's grid font, so that its columns
// stand under those of every other grid line; any other line in the report
// font. A line wider than the page beside the left margin keeps its one
// line: wrapped by the writer, its end would be drawn over the lines below
// it. A rule that ends it (a docket day separator) is cut at the page's
// edge; any other such line (a long Ranges line) is set in a font just small
// enough to fit. No glyph is drawn past the page's edge.
class PdfSink : public OutputSink {
 public:
  PdfSink(const platform::com::ComPtr<vellum::IPDFDocument>& document, const PageMetrics& metrics)
      : m_document(document), m_metrics(metrics) {}
  SinkKind Kind() const override { return SinkKind::Pdf; }
  void EmitLine(const std::string& text, PageCursor& cursor, int blankLines) override;
  void EmitGridLine(const std::string& text, PageCursor& cursor, int blankLines) override;
  void NewPage() override;

 private:
  vellum::IPDFDocument& document() const;
  // Draws the line at the cursor in the grid font or the report font; one
  // too wide for the page with its end rule cut or in a smaller font.
  void draw(const std::string& text, const PageCursor& cursor, bool grid);
  const platform::com::ComPtr<vellum::IPDFDocument>& m_document;
  const PageMetrics& m_metrics;
};

// The room (millimetres as GetTextBoxWidth measures) of a line that starts
// at `x` up to the right edge of the page as the writer draws it.
double PdfRoomFrom(const PageMetrics& metrics, double x);

// The largest font height, in thousandths of a point and at least one, at
// which `text` is no wider than `room`; the document's font height stays.
double LargestFontHeightWithin(vellum::IPDFDocument& pdf, std::string_view text, double room);

// Writes the run's PDF document to `path` (the finisher's save) as the run's
// OutputFile, judged as the run's output when it is opened and put in place;
// raises the writer's or the file's message when it fails (the file keeps
// what it held).
void SavePdfDocument(PrintContext& ctx, const std::string& path);
// The first run of a PDF report with an addendum: its document is kept for
// the second run at `place` (common/run_files/kept_main_report.h). Raises as above.
void KeepPdfDocument(PrintContext& ctx, const vexo::common::KeptMainReportPlace& place);

// Writes `bytes` as the whole of the run's file at `path`, judged as every
// output of the run is when it is opened and put in place; raises the file's
// message when it cannot (the file keeps what it held).
void WriteRunOutputFile(PrintContext& ctx, const std::string& path, std::string_view bytes);

// Moves the cursor as the device sinks do: a line height per line written.
void AdvanceDeviceLine(PageCursor& cursor, double lineHeight, int blankLines);

// Checks a PDF writer result: raises std::runtime_error with the writer's
// message when it failed.
void CheckPdf(platform::com::HRESULT result);

}  // namespace kestrun::output
