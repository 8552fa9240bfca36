// The printer and PDF sinks.
#include "kestrun/output/device_sinks.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "kestrun/output/output_file.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/com/error_info.h"
#include "platform/text/cp1252.h"

namespace kestrun::output {

void AdvanceDeviceLine(PageCursor& cursor, double lineHeight, int blankLines) {
  // Added once per line, as the original positions were, so pages keep
  // their exact line positions.
  for (int n = 0; n <= blankLines; ++n) cursor.Down(lineHeight);
}

void CheckPdf(platform::com::HRESULT result) {
  try {
    platform::com::checkResult(result);
  } catch (const platform::com::ComError& e) {
    throw std::runtime_error(e.what());
  }
}

void PrinterSink::EmitLine(const std::string& text, PageCursor& cursor, int blankLines) {
  m_device.TextOut(static_cast<int>(std::nearbyint(cursor.X())), static_cast<int>(std::nearbyint(cursor.Y())), text);
  AdvanceDeviceLine(cursor, m_metrics.LineHeight, blankLines);
}

vellum::IPDFDocument& PdfSink::document() const {
  if (!m_document) throw std::runtime_error("The PDF document of the report has not been created.");
  return *m_document.get();
}

namespace {

// Where a rule that ends the line begins (a day separator's "=====" or a
// dashed one): `shown` when the line ends in no rule of three or more.
std::size_t trailingRuleStart(const std::string& text, std::size_t shown) {
  if (shown == 0 || (text[shown - 1] != '=' && text[shown - 1] != '-')) return shown;
  std::size_t start = shown;
  while (start > 0 && text[start - 1] == text[shown - 1]) --start;
  return shown - start >= 3 ? start : shown;
}

double textWidth(vellum::IPDFDocument& pdf, std::string_view text) {
  platform::com::Bstr wide(platform::text::cp1252ToUtf16(std::string(text)));
  double width = 0;
  CheckPdf(pdf.GetTextBoxWidth(wide.in(), &width));
  return width;
}

}  // namespace

double PdfRoomFrom(const PageMetrics& metrics, double x) {
  // The writer cuts the page's width down to whole points and places a line
  // at its own points per millimetre, written to hundredths of a point; the
  // widths it measures are true millimetres. The millionth keeps a width
  // that is whole points already from being rounded up.
  const double edge = std::floor(metrics.PdfPageWidth * vellum::kPointsPerMillimetre - 1e-6);
  const double start = x * vellum::kPointsPerMillimetre + 0.005;
  return (edge - start) * 25.4 / 72;
}

double LargestFontHeightWithin(vellum::IPDFDocument& pdf, std::string_view text, double room) {
  double height = 0;
  CheckPdf(pdf.get_FontHeight(&height));
  const double width = textWidth(pdf, text);
  // Thousandths of a point, as the writer keeps a font size: rounded down,
  // the text fits; a step down more where the sum of its widths does not.
  auto thousandths = static_cast<long long>(std::floor(height * room / width * 1000));
  thousandths = std::max(thousandths, 1LL);
  CheckPdf(pdf.put_FontHeight(static_cast<double>(thousandths) / 1000));
  while (thousandths > 1 && textWidth(pdf, text) > room) {
    --thousandths;
    CheckPdf(pdf.put_FontHeight(static_cast<double>(thousandths) / 1000));
  }
  CheckPdf(pdf.put_FontHeight(height));
  return static_cast<double>(thousandths) / 1000;
}

void PdfSink::draw(const std::string& text, const PageCursor& cursor, bool grid) {
  vellum::IPDFDocument& pdf = document();
  // Without its trailing blanks, which draw nothing: the writer wraps a line
  // whose blanks run past the page's width.
  const std::size_t end = text.find_last_not_of(' ');
  std::string shown = text.substr(0, end == std::string::npos ? 0 : end + 1);
  const bool gridFont = grid && m_metrics.PdfGridFontHeight > 0;
  const double charWidth = gridFont ? m_metrics.PdfGridCharWidth : m_metrics.PdfCharWidth;
  const double room = PdfRoomFrom(m_metrics, cursor.X());
  double reportHeight = 0;
  CheckPdf(pdf.get_FontHeight(&reportHeight));
  double height = gridFont ? m_metrics.PdfGridFontHeight : reportHeight;
  if (height != reportHeight) CheckPdf(pdf.put_FontHeight(height));
  // Most lines are no wider than the grid, which its font fits.
  if (charWidth > 0 && room > 0 && static_cast<double>(shown.size()) * charWidth > room * 0.95) {
    const double width = textWidth(pdf, shown);
    if (width > room) {
      // A rule at the end is cut at the page's edge, so the words before it
      // keep their font; the report font is fixed-pitch.
      const std::size_t rule = trailingRuleStart(shown, shown.size());
      std::size_t fits = 0;
      if (rule < shown.size()) {
        fits = std::min(shown.size(), static_cast<std::size_t>(room / (width / static_cast<double>(shown.size()))));
        while (fits >= rule + 3 && textWidth(pdf, std::string_view(shown).substr(0, fits)) > room) --fits;
      }
      if (rule < shown.size() && fits >= rule + 3) {
        shown.resize(fits);
      } else {
        // Any other line keeps all its text in a font just small enough.
        height = LargestFontHeightWithin(pdf, shown, room);
        CheckPdf(pdf.put_FontHeight(height));
      }
    }
  }
  platform::com::Bstr wide(platform::text::cp1252ToUtf16(shown));
  const platform::com::HRESULT drawn = pdf.TextOut(wide.in(), cursor.X(), cursor.Y());
  if (height != reportHeight) CheckPdf(pdf.put_FontHeight(reportHeight));
  CheckPdf(drawn);
}

void PdfSink::EmitLine(const std::string& text, PageCursor& cursor, int blankLines) {
  draw(text, cursor, false);
  AdvanceDeviceLine(cursor, m_metrics.LineHeight, blankLines);
}

void PdfSink::EmitGridLine(const std::string& text, PageCursor& cursor, int blankLines) {
  draw(text, cursor, true);
  AdvanceDeviceLine(cursor, m_metrics.LineHeight, blankLines);
}

void PdfSink::NewPage() { CheckPdf(document().AddPage()); }

void WriteRunOutputFile(PrintContext& ctx, const std::string& path, std::string_view bytes) {
  OutputFileWait wait;
  wait.Pump = ctx.Hooks.Pump;
  wait.Terminating = ctx.Hooks.Terminating;
  OutputFile file(path, OutputFile::Start::Empty, wait, RunOutputJudge(ctx.Run));
  file.Write(bytes);
  file.Commit();
}

namespace {

// The run's PDF document as the writer makes it; `what` names it in messages.
std::string pdfBytes(PrintContext& ctx, const std::string& what) {
  if (!ctx.PdfDocument) throw std::runtime_error("The PDF document of the report has not been created.");
  platform::com::Variant content;
  CheckPdf(ctx.PdfDocument->GetPDFContent(content.out()));
  if (!content.isByteArray()) throw std::runtime_error("The PDF writer gave no document for " + what + ".");
  const auto bytes = content.bytes();
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

void SavePdfDocument(PrintContext& ctx, const std::string& path) {
  // The writer makes the document's bytes; the run puts them in its file, as
  // it does a text report's.
  WriteRunOutputFile(ctx, path, pdfBytes(ctx, path));
}

void KeepPdfDocument(PrintContext& ctx, const vexo::common::KeptMainReportPlace& place) {
  vexo::common::KeepMainReport(place, pdfBytes(ctx, place.report));
}

}  // namespace kestrun::output
