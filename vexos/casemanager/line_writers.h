// The three line writers of a case manager report: the PDF document, the
// printer canvas and the report text file. Each writes one line at the left
// margin x and position y, then moves y down by its line and the extra
// empty lines asked for (the text writer writes those empty lines).
// Also the page metrics of printed output: the printer's page, the PDF
// document made on it, the line height, the page limit, the Courier New
// font fitted to the report line and the left margin.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/com/com.h"
#include "platform/paths/files.h"
#include "platform/paths/staged_file.h"
#include "platform/printer/printer_device.h"
#include "platform/text/text_encoding.h"
#include "vellumpress/ipdf_document.h"

namespace vexo::casemanager {

class LineWriter {
 public:
  virtual ~LineWriter() = default;
  virtual void write(int extra, double x, double& y, const std::string& text) = 0;
  // Starts a new page (the text file has none).
  virtual void newPage() {}
};

// The report text file, lines ended by CR LF: written beside the file and
// put in place by close(), replacing an existing file or, for an appended
// output, following its content (see platform/paths/staged_file.h); until
// then the file holds what it held, and a writer dropped unclosed leaves it
// so. Lines are the core's Windows-1252 text; the file gets them in
// `encoding`. Failures raise std::runtime_error naming the file. An append
// holds the file's writers' lock from the open to the close, and is refused
// at once when another writer holds it.
class TextFileWriter : public LineWriter {
 public:
  TextFileWriter(std::string path, bool append, platform::text::TextEncoding encoding);
  void write(int extra, double x, double& y, const std::string& text) override;
  void close();
  const std::string& path() const { return m_path; }

 private:
  void line(const std::string& text);
  std::string m_path;
  platform::text::TextEncoding m_encoding;
  std::unique_ptr<platform::paths::WriteLock> m_lock;  // an append's, to the close
  platform::paths::StagedFile m_file;
};

class PrinterWriter : public LineWriter {
 public:
  PrinterWriter(platform::printer::PrinterDevice& device, double lineHeight) : m_device(device), m_lineHeight(lineHeight) {}
  void write(int extra, double x, double& y, const std::string& text) override;
  void newPage() override { m_device.NewPage(); }

 private:
  platform::printer::PrinterDevice& m_device;
  double m_lineHeight;
};

class PdfWriter : public LineWriter {
 public:
  PdfWriter(vellum::IPDFDocument& document, double lineHeight) : m_document(document), m_lineHeight(lineHeight) {}
  void write(int extra, double x, double& y, const std::string& text) override;
  void newPage() override;

 private:
  vellum::IPDFDocument& m_document;
  double m_lineHeight;
};

// ---- Page metrics of printed output -----------------------------------------------------------
struct PrintedPage {
  double lineHeight = 0;  // pixels (printer) or millimetres (PDF)
  double pageLimit = 0;
  double topOffset = 0;   // PDF: the printer's unprintable top, in millimetres
  double x = 0;           // the left margin
};

using PdfDocumentPtr = platform::com::ComPtr<vellum::IPDFDocument>;

// The PDF document of `title` on the selected printer's page, with the font
// fitted to a line of `lineWidth` characters. `pageLength` is PageLen.
PrintedPage SetUpPdfPage(platform::printer::PrinterDevice& printer, vellum::IPDFDocument& document,
                         const std::string& title, bool portrait, const std::string& pageLength, int lineWidth);
// The printer's canvas font fitted the same way.
PrintedPage SetUpPrinterPage(platform::printer::PrinterDevice& printer, bool portrait, const std::string& pageLength,
                             int lineWidth);

// PageLen as a number of lines; nothing when it is not a number above 0.
std::optional<int> PageLengthLines(const std::string& pageLength);

// Raises std::runtime_error with the writer's message when `result` failed.
void CheckPdfResult(platform::com::HRESULT result);

}  // namespace vexo::casemanager
