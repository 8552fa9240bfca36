// Fonts and page set-up of printer and PDF output.
#include "kestrun/output/page_setup.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "kestrun/output/device_sinks.h"
#include "kestrun/output/exact_math.h"
#include "kestrun/output/line_format.h"
#include "kestrun/output/mailing_labels.h"
#include "platform/printer/printer_device.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/text/cp1252.h"
#include "platform/ui/ui.h"

namespace kestrun::output {
namespace {

namespace fs = std::filesystem;
using platform::com::Bstr;

// Every printer call goes through here, so a run without a device stops with this message instead
// of reaching a null pointer.
PrinterDevice& deviceOf(PrintContext& ctx) {
  if (!ctx.Device) throw std::runtime_error("No printer is available for this report.");
  return *ctx.Device;
}

// The PDF document exists only after SetupPageMetrics has created it, so a PDF call made before
// that raises this message.
vellum::IPDFDocument& documentOf(PrintContext& ctx) {
  if (!ctx.PdfDocument) throw std::runtime_error("The PDF document of the report has not been created.");
  return *ctx.PdfDocument.get();
}

// The report's text is held in Windows-1252 and the PDF writer takes UTF-16 strings, so every text
// handed to the writer is converted here.
Bstr wide(const std::string& text) { return Bstr(platform::text::cp1252ToUtf16(text)); }

// Windows' MulDiv: a * b / c rounded to the nearest.
int mulDiv(int a, int b, int c) {
  // A zero divisor gives -1, as MulDiv does. The 128-bit product cannot overflow; for example
  // mulDiv(600, 12, 72) gives 7200 / 72 = 100.
  if (c == 0) return -1;
  return static_cast<int>(DivideHalfAway(static_cast<Int128>(a) * b, c));
}

// Reads the writer's current font height in points. Callers read it again after each
// put_FontHeight rather than keeping a copy.
double pdfFontHeight(PrintContext& ctx) {
  double height = 0;
  CheckPdf(documentOf(ctx).get_FontHeight(&height));
  return height;
}

// Since the report font is fixed-pitch, the width of "A" is the width of every character.
double pdfTextWidth(PrintContext& ctx, const std::string& text) {
  double width = 0;
  Bstr t = wide(text);
  CheckPdf(documentOf(ctx).GetTextBoxWidth(t.in(), &width));
  return width;
}

// A printer cuts the line at the page's edge; a PDF sets the report's grid
// in a smaller font still (FitGridFont), so nothing of it is lost.
void reportLineTooWide(const PrintContext& ctx, bool pdf) {
  // The wording depends on the output: a printer clips the line, while a PDF shrinks the grid font
  // instead.
  platform::ui::showWarning("The report line of " + std::to_string(ctx.Layout.LineWidth) +
                            " characters does not fit the width of the page, even in the smallest font.  " +
                            (pdf ? "It is set in smaller type to fit." : "Its right end will be cut off."));
}

// The error_code overload makes a missing or unreadable path return false instead of throwing.
bool isFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The addendum's document goes on from the main report's, which its first
// run kept for it, so that the output holds both as one document. Before
// NewPDF: the writer numbers the new document after it. The writer opens the
// very file the run took at its set-up (common/run_files/kept_main_report.h), whatever
// stands under its name now.
void continueMainReport(PrintContext& ctx) {
  // A main report that printed no page kept no document.
  if (ctx.Page.PageNumber <= 0) return;
  // Both a missing kept report and a page count that does not match stop the addendum, so it is
  // never appended to the wrong document.
  const std::optional<vexo::common::KeptMainReport>& kept = ctx.Run.Control.KeptMainReport;
  if (!kept) {
    throw std::runtime_error("The main report's PDF document, which its first run keeps for the addendum, is not "
                             "there.  Please print the report again.");
  }
  // The writer reopens the kept file under its open name and answers with that file's page count
  // in `pages`.
  platform::com::Variant pages;
  CheckPdf(documentOf(ctx).SendCmd(platform::com::Variant(u"ContinueFile"),
                                   platform::com::Variant(platform::com::utf8ToUtf16(kept->OpenName())),
                                   platform::com::Variant(), platform::com::Variant(), platform::com::Variant(),
                                   platform::com::Variant(), pages.out()));
  const auto count = pages.asDouble();
  // The count must equal the last page of the main report, for example 7 and 7. A missing count
  // also fails.
  if (!count || *count != ctx.Page.PageNumber) {
    throw std::runtime_error("The main report's PDF document " + kept->Path() + " holds " +
                             std::to_string(static_cast<long long>(count.value_or(0))) +
                             " pages where the main report ended on page " + std::to_string(ctx.Page.PageNumber) +
                             ".  Please print the report again.");
  }
}

}  // namespace

ReportFontNames ReportFontOfChoice(setup::ReportFontKind choice) {
  switch (choice) {
    case setup::ReportFontKind::Consolas: return {"Consolas", "ConsolaB.ttf"};
    case setup::ReportFontKind::UbuntuMono: return {"Ubuntu Mono", "UbuntuMono-B.ttf"};
    // CourierNew, and any value not listed above, falls to Courier New.
    default: return {"Courier New", "Cour.ttf"};
  }
}

void ComputePageLength(PrintContext& ctx, int pageHeightPixels) {
  try {
    // For example, 66 lines times a line height of 50 gives 3300, which is clipped to a page
    // height of 3200. If the rounding throws, the full page height is used.
    const std::int64_t length = RoundToInt(ctx.Page.LinesPerPage * ctx.Metrics.LineHeight);
    ctx.Page.PageLength = static_cast<int>(std::min<std::int64_t>(length, pageHeightPixels));
  } catch (const std::exception&) {
    ctx.Page.PageLength = pageHeightPixels;
  }
}

void SetupFonts(PrintContext& ctx, bool portrait, bool pdf) {
  const ReportFontNames font = ReportFontOfChoice(ctx.Run.Control.ReportFont);
  if (!pdf) {
    PrinterDevice& device = deviceOf(ctx);
    device.SetFontName(font.FontName);
    device.SetFixedPitch();
    // The printer font is 12 points in portrait and 10 in landscape, converted to device pixels:
    // at 600 dpi, 12 points is 100 pixels.
    int height = mulDiv(device.Caps().LogPixelsY, portrait ? 12 : 10, 72);
    // The font height is capped at 1.125 line heights; a line height of 50 caps it at 56, so the
    // font is set to 56 rather than 100.
    const auto most = static_cast<int>(RoundToInt(ctx.Metrics.LineHeight * 1.125));
    device.SetFontHeight(std::min(height, most));
    return;
  }
  vellum::IPDFDocument& document = documentOf(ctx);
  Bstr name = wide(font.FontName);
  Bstr file = wide(font.PdfFile);
  Bstr result;
  CheckPdf(document.AddFont(name.in(), file.in(), result.out()));
  const std::string reference = platform::text::utf16ToCp1252(result.view());
  // AddFont answers with a "/F…" reference when it succeeds. Any other answer is treated as the
  // writer's reason and shown in the warning.
  if (reference.rfind("/F", 0) == 0) {
    Bstr ref = wide(reference);
    CheckPdf(document.put_FontName(ref.in()));
  } else {
    // The writer's own Courier keeps the report readable; its answer is no font name.
    platform::ui::showWarning("The report font " + font.FontName + " (" + font.PdfFile +
                              ") cannot be used for the PDF file: " + reference +
                              ".\r\rThe report is written in Courier.");
    Bstr courier(u"/F0");
    CheckPdf(document.put_FontName(courier.in()));
  }
  CheckPdf(document.put_FontHeight(portrait ? 12 : 10));
  // Points are converted to millimetres (/72 × 25.4) and compared with the same 1.125-line cap. A
  // 12 pt font (4.23 mm) against a 4.5 mm line (5.06 mm cap) stays unchanged. Only one point is
  // ever taken off.
  if (pdfFontHeight(ctx) / 72 * 25.4 > ctx.Metrics.LineHeight * 1.125) {
    CheckPdf(document.put_FontHeight(pdfFontHeight(ctx) - 1));
  }
}

void FitFontToWidth(PrintContext& ctx, bool pdf, PageCursor& cursor) {
  const bool labels = ctx.Run.Comm.MailLabels;
  // A labels run has no report line: its line is the row of label columns,
  // which must fit the page as a report line must (and wraps the annotation).
  if (labels) ctx.Layout.LineWidth = LabelLineWidth(ctx.Run.Comm);
  const int lineWidth = ctx.Layout.LineWidth;
  if (!pdf) {
    PrinterDevice& device = deviceOf(ctx);
    const DeviceCaps caps = device.Caps();
    // The room is the printable width less 100 pixels.
    const int room = caps.HorzRes - 100;
    int a = device.TextWidth("A");
    const int need = a * lineWidth;
    if (room >= need) {
      // The left margin is half of the spare room, but at most five characters. For example, room
      // 4700 and need 4000 give 350, capped at 5 × 50 = 250. A labels run keeps its current X.
      if (!labels) cursor.SetX(std::min((room - need) / 2, 5 * a));
    } else {
      cursor.SetX(0);
      const int smallest = std::max(1, mulDiv(caps.LogPixelsY, static_cast<int>(kSmallestFontPoints), 72));
      int height = device.FontHeight();
      // The font shrinks one pixel at a time, re-measuring "A" each step, until the line fits or
      // the 4-point floor in pixels (at least 1) is reached.
      while (a * lineWidth > room && height > smallest) {
        device.SetFontHeight(--height);
        a = device.TextWidth("A");
      }
      if (a * lineWidth > room) reportLineTooWide(ctx, false);
    }
    if (labels) {
      // The label columns, held in characters, become pixels of the fitted font.
      for (double& tab : ctx.LabelTabs) tab *= a;
      EmitLine(ctx, cursor, "", 0);
      cursor.SetX(0);
    }
    // The line height is derived back from the fitted font as the inverse of the 1.125 cap: 56 /
    // 1.125 = 49.8, which rounds to 50.
    ctx.Metrics.LineHeight = static_cast<double>(RoundToInt(device.FontHeight() / 1.125));
    return;
  }
  vellum::IPDFDocument& document = documentOf(ctx);
  double pageWidth = 0;
  // SetupPageMetrics set the paragraph width to the page width in millimetres, so this reads the
  // page width back.
  CheckPdf(document.get_ParagraphWidth(&pageWidth));
  double a = pdfTextWidth(ctx, "A");
  double need = a * lineWidth;
  if (pageWidth >= need) {
    cursor.SetX(std::min((pageWidth - need) / 2, 5 * a));
  } else {
    cursor.SetX(0);
    double height = pdfFontHeight(ctx);
    // The PDF font shrinks in half-point steps and never goes below kSmallestFontPoints; starting
    // from 10, it stops at 4.0 at the latest.
    while (pageWidth < need && height - 0.5 >= kSmallestFontPoints) {
      height -= 0.5;
      CheckPdf(document.put_FontHeight(height));
      a = pdfTextWidth(ctx, "A");
      need = a * lineWidth;
    }
    if (pageWidth < need) reportLineTooWide(ctx, true);
  }
  const bool portrait = ctx.Run.Line.OrientationCode == 'R' || ctx.Run.Comm.MailLabels;
  // Consolas in portrait (orientation 'R' or labels) is set half a point smaller, after the
  // fitting.
  if (portrait && ctx.Run.Control.ReportFont == setup::ReportFontKind::Consolas) {
    CheckPdf(document.put_FontHeight(pdfFontHeight(ctx) - 0.5));
  }
  // The margin is rounded half-even to whole millimetres before it is stored and used as the
  // grid's starting X.
  cursor.SetX(RoundHalfEven(cursor.X()));
  ctx.Metrics.PdfPageWidth = pageWidth;
  ctx.Metrics.PdfCharWidth = pdfTextWidth(ctx, "A");
  FitGridFont(ctx, cursor.X());
}

void FitGridFont(PrintContext& ctx, double x) {
  PageMetrics& metrics = ctx.Metrics;
  // The grid font starts as the report font. It stays that way when there is no grid line
  // (labels), no room, or the widest grid line fits.
  const double reportHeight = pdfFontHeight(ctx);
  metrics.PdfGridFontHeight = reportHeight;
  metrics.PdfGridCharWidth = metrics.PdfCharWidth;
  const int chars = ctx.Run.Comm.MailLabels ? 0 : GridLineWidth(ctx.Layout);
  const double room = PdfRoomFrom(metrics, x);
  if (chars <= 0 || room <= 0) return;
  // Fixed-pitch: a line of the widest grid line's length in any letter is as wide.
  const std::string widest(static_cast<std::size_t>(chars), 'A');
  if (pdfTextWidth(ctx, widest) <= room) return;
  vellum::IPDFDocument& document = documentOf(ctx);
  // The largest height that fits is set only long enough to measure the grid's character width;
  // then the report height is restored, so the report font remains current.
  metrics.PdfGridFontHeight = LargestFontHeightWithin(document, widest, room);
  CheckPdf(document.put_FontHeight(metrics.PdfGridFontHeight));
  metrics.PdfGridCharWidth = pdfTextWidth(ctx, "A");
  CheckPdf(document.put_FontHeight(reportHeight));
}

void SetupPageMetrics(PrintContext& ctx, bool portrait, bool pdf, PageCursor& cursor) {
  const DeviceCaps caps = deviceOf(ctx).Caps();
  // Every later division uses these values, so a printer that reports zeros stops the run here.
  if (caps.LogPixelsX <= 0 || caps.LogPixelsY <= 0 || caps.VertRes <= 0 || caps.HorzRes <= 0) {
    throw std::runtime_error("The printer reports no page size.");
  }
  double pageHeight = caps.VertRes;
  double pageWidth = 0;
  if (pdf) {
    // The PDF page is measured in millimetres; for example 6600 pixels at 600 dpi is 11 inches, or
    // 279.4 mm.
    pageHeight = static_cast<double>(caps.VertRes) / caps.LogPixelsY * 25.4;
    pageWidth = static_cast<double>(caps.HorzRes) / caps.LogPixelsX * 25.4;
    // The physical offset becomes the top margin, for example 100 pixels at 600 dpi gives 4.23,
    // rounded to 4 mm.
    ctx.Metrics.TopMargin = RoundHalfEven(25.4 * caps.PhysicalOffsetY / caps.LogPixelsY);
    ctx.PdfDocument = ctx.CreatePdfDocument();
    if (!ctx.PdfDocument) throw std::runtime_error("The PDF writer could not be created.");
    // This must run before NewPDF so that the writer numbers the addendum's pages after the main
    // report's.
    if (ctx.Run.Line.ExcludedValuesPass) continueMainReport(ctx);
    Bstr title = wide("VEXO Case Manager Report:  " + ctx.Run.Comm.ReportTitle);
    CheckPdf(ctx.PdfDocument->NewPDF(title.in()));
    CheckPdf(ctx.PdfDocument->SetPageDimensions(pageWidth, pageHeight));
    CheckPdf(ctx.PdfDocument->put_ParagraphWidth(pageWidth));
  }
  // The page is divided into 66 lines: 279.4 / 66 = 4.23 mm.
  ctx.Metrics.LineHeight = pageHeight / 66;
  // With no physical offset, the top margin becomes one line height.
  if (ctx.Metrics.TopMargin < 0.01) ctx.Metrics.TopMargin = ctx.Metrics.LineHeight;
  const double baseLineHeight = ctx.Metrics.LineHeight;
  ComputePageLength(ctx, caps.VertRes);
  // In a PDF the first line starts below the top margin, so the margin is added to the page
  // length.
  if (pdf) ctx.Page.PageLength += static_cast<int>(RoundToInt(ctx.Metrics.TopMargin));
  // Fonts must be set before fitting, because FitFontToWidth measures the font SetupFonts chose
  // and may then change the printer's LineHeight.
  SetupFonts(ctx, portrait, pdf);
  FitFontToWidth(ctx, pdf, cursor);
  // For a printer at 66 lines per page, if the fitted line height would leave room for a 67th
  // line, the original 1/66 height is restored. For example, a page of 6600 with a fitted height
  // of 90 gives 90 × 67 = 6030, so 100 is used again.
  if (!pdf && ctx.Page.LinesPerPage == 66 && ctx.Metrics.LineHeight * 67 < pageHeight) {
    ctx.Metrics.LineHeight = baseLineHeight;
  }
}

void ProvideReportFont(PrintContext& ctx) {
  PrinterDevice& device = deviceOf(ctx);
  const setup::ReportFontKind choice = ctx.Run.Control.ReportFont;
  ctx.ReportFontFile.clear();
  // Orientation 'D' and Courier New need no font file; they go straight to the name assignment
  // below.
  if (ctx.Run.Line.OrientationCode != 'D' && choice != setup::ReportFontKind::CourierNew) {
    const fs::path program = ctx.Run.Program.ProgramFolder;
    const fs::path fonts = program / "QCFonts";
    std::error_code ec;
    fs::create_directories(fonts, ec);  // the search runs even when this fails
    // For Consolas the bold file is tried first, then the regular one; for Ubuntu Mono only the
    // bold file is tried.
    const std::vector<std::string> names = choice == setup::ReportFontKind::Consolas
                                               ? std::vector<std::string>{"ConsolaB.ttf", "Consola.ttf"}
                                               : std::vector<std::string>{"UbuntuMono-B.ttf"};
    for (const std::string& name : names) {
      // A copy already in the fonts folder wins. Otherwise the program folder's file is used and
      // copied into the fonts folder, with copy errors ignored and existing files kept.
      if (isFile(fonts / name)) {
        ctx.ReportFontFile = (fonts / name).string();
        break;
      }
      if (isFile(program / name)) {
        fs::copy_file(program / name, fonts / name, fs::copy_options::skip_existing, ec);
        ctx.ReportFontFile = (program / name).string();
        break;
      }
    }
  }
  // If no file was found, the printer falls back to Courier New, whichever font was chosen.
  if (!ctx.ReportFontFile.empty()) {
    device.AddFontFile(ctx.ReportFontFile);  // a refusal leaves the name to the font system
    device.SetFontName(choice == setup::ReportFontKind::Consolas ? "Consolas" : "Ubuntu Mono");
  } else {
    device.SetFontName("Courier New");
  }
  device.SetFixedPitch();
}

}  // namespace kestrun::output
