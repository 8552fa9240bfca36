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

}  // namespace

bool PdfSink::emitFitted(const std::string& text, const PageCursor& cursor) {
  const double room = m_metrics.PdfPageWidth - cursor.X();
  const std::size_t end = text.find_last_not_of(' ');
  std::size_t shown = end == std::string::npos ? 0 : end + 1;
  // Most lines are no wider than the report line, which the font fits.
  if (m_metrics.PdfCharWidth <= 0 || room <= 0 || static_cast<double>(shown) * m_metrics.PdfCharWidth <= room * 0.95) {
    return false;
  }
  vellum::IPDFDocument& pdf = document();
  auto widthOf = [&pdf](const std::string& part) {
    platform::com::Bstr wide(platform::text::cp1252ToUtf16(part));
    double width = 0;
    CheckPdf(pdf.GetTextBoxWidth(wide.in(), &width));
    return width;
  };
  double width = widthOf(text.substr(0, shown));
  if (width <= room) return false;
  // A rule at the end is cut at the page's edge, so the words before it keep
  // the report's font; the report font is fixed-pitch.
  const std::size_t rule = trailingRuleStart(text, shown);
  if (rule < shown) {
    std::size_t fits = std::min(shown, static_cast<std::size_t>(room / (width / static_cast<double>(shown))));
    while (fits >= rule + 3 && widthOf(text.substr(0, fits)) > room) --fits;
    if (fits >= rule + 3) {
      platform::com::Bstr cut(platform::text::cp1252ToUtf16(text.substr(0, fits)));
      CheckPdf(pdf.TextOut(cut.in(), cursor.X(), cursor.Y()));
      return true;
    }
  }
  // Any other line keeps all its text in a font just small enough to fit.
  platform::com::Bstr visible(platform::text::cp1252ToUtf16(text.substr(0, shown)));
  double height = 0;
  CheckPdf(pdf.get_FontHeight(&height));
  // The writer keeps three decimals of a font size: rounded down, the line fits.
  CheckPdf(pdf.put_FontHeight(std::floor(height * room / width * 1000) / 1000));
  const platform::com::HRESULT drawn = pdf.TextOut(visible.in(), cursor.X(), cursor.Y());
  CheckPdf(pdf.put_FontHeight(height));
  CheckPdf(drawn);
  return true;
}

void PdfSink::EmitLine(const std::string& text, PageCursor& cursor, int blankLines) {
  if (!emitFitted(text, cursor)) {
    platform::com::Bstr wide(platform::text::cp1252ToUtf16(text));
    CheckPdf(document().TextOut(wide.in(), cursor.X(), cursor.Y()));
  }
  AdvanceDeviceLine(cursor, m_metrics.LineHeight, blankLines);
}

void PdfSink::NewPage() { CheckPdf(document().AddPage()); }

void WriteRunOutputFile(PrintContext& ctx, const std::string& path, std::string_view bytes, OutputFile::Judge judge) {
  OutputFileWait wait;
  wait.Pump = ctx.Hooks.Pump;
  wait.Terminating = ctx.Hooks.Terminating;
  OutputFile file(path, OutputFile::Start::Empty, wait, std::move(judge));
  file.Write(bytes);
  file.Commit();
}

void WriteRunOutputFile(PrintContext& ctx, const std::string& path, std::string_view bytes) {
  WriteRunOutputFile(ctx, path, bytes, RunOutputJudge(ctx.Run));
}

void SavePdfDocument(PrintContext& ctx, const std::string& path, OutputFile::Judge judge) {
  if (!ctx.PdfDocument) throw std::runtime_error("The PDF document of the report has not been created.");
  // The writer makes the document's bytes; the run puts them in its file, as
  // it does a text report's.
  platform::com::Variant content;
  CheckPdf(ctx.PdfDocument->GetPDFContent(content.out()));
  if (!content.isByteArray()) throw std::runtime_error("The PDF writer gave no document for " + path + ".");
  const auto bytes = content.bytes();
  WriteRunOutputFile(ctx, path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                     std::move(judge));
}

void SavePdfDocument(PrintContext& ctx, const std::string& path) {
  SavePdfDocument(ctx, path, RunOutputJudge(ctx.Run));
}

}  // namespace kestrun::output
