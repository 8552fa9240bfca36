// Fonts and page set-up of printer and PDF output: the page measured from
// the current printer, the PDF document started on it, the line height, page
// length and top margin, the report font shrunk until a detail line fits the
// width, the left margin, and the TrueType file made available to the printer.
#pragma once

#include <string>

#include "kestrun/output/print_context.h"

namespace kestrun::output {

// The report font's names: printer and PDF font name, PDF font file.
struct ReportFontNames {
  std::string FontName;
  std::string PdfFile;
};
ReportFontNames ReportFontOfChoice(setup::ReportFontKind choice);

// The smallest font the fitting loops go down to, in points.
inline constexpr double kSmallestFontPoints = 4.0;

// SetupPageMetrics: the whole set-up (needs ctx.Device; for PDF output it
// creates ctx.PdfDocument). Every PDF writer call is checked and raises the
// writer's message.
void SetupPageMetrics(PrintContext& ctx, bool portrait, bool pdf, PageCursor& cursor);

// ComputePageLength: lines per page times the line height, at most the
// printer's page height.
void ComputePageLength(PrintContext& ctx, int pageHeightPixels);
void SetupFonts(PrintContext& ctx, bool portrait, bool pdf);
// FitFontToWidth: the font fitted to the report line (or the label row); the
// cursor's X becomes the left margin.
void FitFontToWidth(PrintContext& ctx, bool pdf, PageCursor& cursor);

// FitGridFont (PDF): the font of the report's grid lines, for a grid that
// starts at `x`: the report font where the widest grid line ends inside the
// page, else the largest smaller size at which it does (PageMetrics).
void FitGridFont(PrintContext& ctx, double x);

// ProvideReportFont: finds the TrueType file of the chosen font in the fonts
// folder (or the program folder, copying it into the fonts folder), makes it
// available to the printer and names the printer font.
void ProvideReportFont(PrintContext& ctx);

}  // namespace kestrun::output
