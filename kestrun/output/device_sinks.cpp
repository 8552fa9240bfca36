// The printer and PDF sinks.
#include "kestrun/output/device_sinks.h"

#include <cmath>
#include <stdexcept>

#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/text/cp1252.h"

namespace kestrun::output {

void AdvanceDeviceLine(double& y, double lineHeight, int blankLines) {
  // Added once per line, as the original positions were, so pages keep
  // their exact line positions.
  for (int n = 0; n <= blankLines; ++n) y += lineHeight;
}

void CheckPdf(platform::com::HRESULT result) {
  try {
    platform::com::checkResult(result);
  } catch (const platform::com::ComError& e) {
    throw std::runtime_error(e.what());
  }
}

void PrinterSink::EmitLine(const std::string& text, double& y, double& x, int blankLines) {
  m_device.TextOut(static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y)), text);
  AdvanceDeviceLine(y, m_metrics.LineHeight, blankLines);
}

vellum::IPDFDocument& PdfSink::document() const {
  if (!m_document) throw std::runtime_error("The PDF document of the report has not been created.");
  return *m_document.get();
}

void PdfSink::EmitLine(const std::string& text, double& y, double& x, int blankLines) {
  platform::com::Bstr wide(platform::text::cp1252ToUtf16(text));
  CheckPdf(document().TextOut(wide.in(), x, y));
  AdvanceDeviceLine(y, m_metrics.LineHeight, blankLines);
}

void PdfSink::NewPage() { CheckPdf(document().AddPage()); }

void SavePdfDocument(PrintContext& ctx, const std::string& path) {
  if (!ctx.PdfDocument) throw std::runtime_error("The PDF document of the report has not been created.");
  platform::com::Bstr file(platform::com::utf8ToUtf16(path));
  CheckPdf(ctx.PdfDocument->SavePDF(file.in()));
}

}  // namespace kestrun::output
