/*
 * Writes report lines to a text file, a printer or a PDF document behind the LineWriter interface,
 * and works out the page metrics that printed output needs. SetUpPdfPage and SetUpPrinterPage read
 * the printer's device capabilities. From them they take a line height of one sixty-sixth of the
 * page and a page limit capped by the PageLen line count. They then fit Courier New to a line of
 * lineWidth characters, shrinking the font when the line is too wide. The writers' constructors
 * take the line height by which each write moves y. TextFileWriter ignores x, counts y in lines,
 * and writes into a staged file that close() commits.
 */
#include "vexos/casemanager/line_writers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/text/cp1252.h"
#include "platform/text/text_encoding.h"
#include "vexos/store/record_text.h"

namespace vexo::casemanager {
namespace {

using platform::com::Bstr;

constexpr char kFontName[] = "Courier New";
constexpr char kFontFile[] = "Cour.ttf";
constexpr double kSmallestFontPoints = 4.0;

// Converts the core's Windows-1252 text to UTF-16 and wraps it as a BSTR for the PDF interface
// calls.
Bstr wide(const std::string& text) { return Bstr(platform::text::cp1252ToUtf16(text)); }

// The loop runs extra+1 times: one step for the written line and one per empty line, so extra 2
// adds 3 line heights. A negative extra leaves y unchanged.
void advance(double& y, double lineHeight, int extra) {
  for (int n = 0; n <= extra; ++n) y += lineHeight;
}

// Windows' MulDiv: a * b / c rounded to the nearest.
int mulDiv(int a, int b, int c) {
  // A zero divisor gives -1, as MulDiv does, instead of dividing by zero.
  if (c == 0) return -1;
  // The product is taken in 64 bits so that dpi times points cannot overflow. Half the divisor is
  // added before the truncating division so the result rounds: mulDiv(300, 10, 72) is (3000 + 36)
  // / 72 = 42.
  const long long product = static_cast<long long>(a) * b;
  return static_cast<int>((product + (product >= 0 ? c / 2 : -c / 2)) / c);
}

// The limit is PageLen lines times the line height, rounded, but never past the page. With 60
// lines at 4.5 the limit is 270, or 250 on a page 250 high. A PageLen that is not a positive
// number uses the whole page.
double pageLimitOf(const std::string& pageLength, double lineHeight, double pageHeight) {
  const std::optional<int> lines = PageLengthLines(pageLength);
  if (!lines) return pageHeight;
  return std::min<double>(std::round(*lines * lineHeight), pageHeight);
}

double pdfFontHeight(vellum::IPDFDocument& document) {
  double height = 0;
  CheckPdfResult(document.get_FontHeight(&height));
  return height;
}

double pdfTextWidth(vellum::IPDFDocument& document, const std::string& text) {
  double width = 0;
  Bstr t = wide(text);
  CheckPdfResult(document.GetTextBoxWidth(t.in(), &width));
  return width;
}

}  // namespace

void CheckPdfResult(platform::com::HRESULT result) { platform::com::checkResult(result); }

// Zero, a negative number or text that is not a number gives nothing, so callers fall back to the
// full page.
std::optional<int> PageLengthLines(const std::string& pageLength) {
  const auto lines = store::NumberOfPiece(pageLength);
  if (!lines || *lines <= 0) return std::nullopt;
  return lines;
}

// ---- Text file -----------------------------------------------------------------------------------

TextFileWriter::TextFileWriter(std::string path, bool append, platform::text::TextEncoding encoding)
    : m_path(std::move(path)), m_encoding(encoding) {
  using platform::paths::StagedFile;
  using platform::paths::WriteLock;
  // An append takes the writers' lock before opening, without waiting, so two runs cannot append
  // to the same file at once. A replacing write takes no lock.
  std::string error;
  if (append) {
    m_lock = std::make_unique<WriteLock>(m_path, WriteLock::Wait::No);
    if (m_lock->busy()) {
      throw std::runtime_error("The file " + m_path +
                               " is being written by another report run.  Run this report again when that run has "
                               "ended.");
    }
    if (!m_lock->locked()) throw std::runtime_error("The file " + m_path + " could not be opened: " + m_lock->error());
  }
  // The staged file starts from the existing content for an append, or empty otherwise.
  if (!m_file.open(m_path, append ? StagedFile::Start::Append : StagedFile::Start::Empty, error)) {
    throw std::runtime_error("The file " + m_path + " could not be opened: " + error);
  }
}

void TextFileWriter::line(const std::string& text) {
  if (!m_file.isOpen()) throw std::runtime_error("The file " + m_path + " is closed.");
  std::string error;
  // Trailing blanks are trimmed before encoding, and CR LF is added after encoding in the target
  // encoding.
  if (!m_file.write(platform::text::encodeCoreText(store::TrimRight(text), m_encoding) + "\r\n", error))
    throw std::runtime_error("The file " + m_path + " could not be written: " + error);
}

// Here y counts lines, not distance, so a line height of 1 is used. The text line and each empty
// line move y by one.
void TextFileWriter::write(int extra, double, double& y, const std::string& text) {
  line(text);
  for (int n = 0; n < extra; ++n) line("");
  advance(y, 1.0, extra);
}

void TextFileWriter::close() {
  if (!m_file.isOpen()) return;
  std::string error;
  // The lock is released whether or not the commit succeeded, so a failed commit does not keep
  // other appends refused.
  const bool written = m_file.commit(error);
  m_lock.reset();
  if (!written) throw std::runtime_error("The file " + m_path + " could not be written: " + error);
}

// ---- Printer and PDF -------------------------------------------------------------------------------

void PrinterWriter::write(int extra, double x, double& y, const std::string& text) {
  // Printer coordinates are whole device pixels, so x and y are rounded to the nearest pixel.
  m_device.TextOut(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), text);
  advance(y, m_lineHeight, extra);
}

void PdfWriter::write(int extra, double x, double& y, const std::string& text) {
  Bstr t = wide(text);
  CheckPdfResult(m_document.TextOut(t.in(), x, y));
  advance(y, m_lineHeight, extra);
}

void PdfWriter::newPage() { CheckPdfResult(m_document.AddPage()); }

PrintedPage SetUpPdfPage(platform::printer::PrinterDevice& printer, vellum::IPDFDocument& document,
                         const std::string& title, bool portrait, const std::string& pageLength, int lineWidth) {
  const platform::printer::DeviceCaps caps = printer.Caps();
  // All four values are divisors or page sizes below, so any of them not being positive stops the
  // setup.
  if (caps.LogPixelsX <= 0 || caps.LogPixelsY <= 0 || caps.VertRes <= 0 || caps.HorzRes <= 0)
    throw std::runtime_error("The printer reports no page size.");
  // Pixels divided by pixels per inch, times 25.4, gives millimetres: 5100 px at 600 dpi is 8.5
  // in, or 215.9 mm.
  const double width = static_cast<double>(caps.HorzRes) / caps.LogPixelsX * 25.4;
  const double height = static_cast<double>(caps.VertRes) / caps.LogPixelsY * 25.4;
  PrintedPage page;
  // The printer's unprintable top, in whole millimetres, is added to the page limit so the limit
  // counts from the PDF page's top. For example, 100 px at 600 dpi rounds to 4 mm.
  page.topOffset = std::round(caps.PhysicalOffsetY * 25.4 / caps.LogPixelsY);
  Bstr name = wide("VEXO Case Manager Report:  " + title);
  CheckPdfResult(document.NewPDF(name.in()));
  CheckPdfResult(document.SetPageDimensions(width, height));
  CheckPdfResult(document.put_ParagraphWidth(width));
  page.lineHeight = height / 66;
  page.pageLimit = pageLimitOf(pageLength, page.lineHeight, height) + page.topOffset;

  Bstr fontName = wide(kFontName), fontFile = wide(kFontFile), reference;
  CheckPdfResult(document.AddFont(fontName.in(), fontFile.in(), reference.out()));
  // Without the font file the writer's own Courier keeps the report readable.
  if (platform::text::utf16ToCp1252(reference.view()).rfind("/F", 0) != 0) reference = Bstr(u"/F0");
  CheckPdfResult(document.put_FontName(reference.in()));
  // Font heights are in points (12 portrait, 10 landscape), so they are divided by 72 and
  // multiplied by 25.4 below to compare with the line height in millimetres.
  CheckPdfResult(document.put_FontHeight(portrait ? 12 : 10));
  // A font taller than 1.125 line heights drops by a single point, once. For example, 10 pt (3.53
  // mm) against a 3.0 mm line, whose limit is 3.375 mm, becomes 9 pt.
  if (pdfFontHeight(document) / 72 * 25.4 > 1.125 * page.lineHeight)
    CheckPdfResult(document.put_FontHeight(pdfFontHeight(document) - 1));

  double paragraph = 0;
  CheckPdfResult(document.get_ParagraphWidth(&paragraph));
  double a = pdfTextWidth(document, "A");
  // When the line fits, the margin is half the spare width, capped at five characters. With a
  // 215.9 mm paragraph, 'A' at 2.54 mm and 80 characters, the spare width is 12.7, so x is 6.35.
  if (paragraph >= a * lineWidth) {
    page.x = std::min((paragraph - a * lineWidth) / 2, 5 * a);
    return page;
  }
  // Smaller by half a point until the line fits (down to a readable size).
  double font = pdfFontHeight(document);
  // The font shrinks until the line fits or the next step would go below 4 points, so the line can
  // still overflow at 4 points. The margin is 0 either way.
  while (paragraph < a * lineWidth && font - 0.5 >= kSmallestFontPoints) {
    font -= 0.5;
    CheckPdfResult(document.put_FontHeight(font));
    a = pdfTextWidth(document, "A");
  }
  page.x = 0;
  return page;
}

PrintedPage SetUpPrinterPage(platform::printer::PrinterDevice& printer, bool portrait, const std::string& pageLength,
                             int lineWidth) {
  const platform::printer::DeviceCaps caps = printer.Caps();
  // LogPixelsX is not used for the printer canvas, so it is not checked.
  if (caps.LogPixelsY <= 0 || caps.VertRes <= 0 || caps.HorzRes <= 0)
    throw std::runtime_error("The printer reports no page size.");
  PrintedPage page;
  page.lineHeight = static_cast<double>(caps.VertRes) / 66;
  // No top offset is added here, unlike the PDF limit.
  page.pageLimit = pageLimitOf(pageLength, page.lineHeight, caps.VertRes);
  printer.SetFontName(kFontName);
  printer.SetFixedPitch();
  // The height in pixels is points times dpi over 72, capped at 1.125 line heights. At 600 dpi, 12
  // pt gives 100 px. With VertRes 6600 the line is 100 px, the cap is 113, and 100 stays.
  const int height = mulDiv(caps.LogPixelsY, portrait ? 12 : 10, 72);
  printer.SetFontHeight(std::min(height, static_cast<int>(std::lround(1.125 * page.lineHeight))));
  int a = printer.TextWidth("A");
  if (a * lineWidth <= caps.HorzRes) {
    // Integer division halves the spare pixels, and the result is capped at five character widths.
    page.x = std::min((caps.HorzRes - a * lineWidth) / 2, 5 * a);
    return page;
  }
  // The smallest height is 4 points in pixels, but at least 1: 33 px at 600 dpi.
  const int smallest = std::max(1, mulDiv(caps.LogPixelsY, static_cast<int>(kSmallestFontPoints), 72));
  // The loop steps down one pixel at a time from the device's current font height, re-measuring
  // 'A' each time.
  for (int font = printer.FontHeight(); a * lineWidth > caps.HorzRes && font > smallest;) {
    printer.SetFontHeight(--font);
    a = printer.TextWidth("A");
  }
  page.x = 0;
  return page;
}

}  // namespace vexo::casemanager
