// The detail-line layout: the format string that turns the 26 cell texts of
// a line into one printed line, the printed line width, the column-number
// ruler and the place of the paginating column (BuildLineFormat), and the
// formatter that applies such a format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kestrun/output/print_context.h"

namespace kestrun::output {

// Delphi's Format for text conversions: "%[-][width][.precision]s" takes the
// next text (precision cuts, width pads, "-" pads on the right), "%%" is a
// percent sign, anything else stands as written. Raises std::runtime_error
// for a conversion without a text or another conversion letter.
std::string FormatTexts(std::string_view format, const std::vector<std::string>& texts);

// The 26 cells of line `line` of a row, columns 1-26.
std::vector<std::string> LineCells(const RowTable& row, int line);
// FormatTexts(format, LineCells(row, line)) without copying the cells (the
// print pass formats every detail line), written over `out` (a line buffer the
// print pass reuses).
void FormatRowLineInto(std::string& out, std::string_view format, const RowTable& row, int line);
// The same for heading line `line` (1-18) of the column headings.
std::string FormatHeadingLine(std::string_view format, const HeadingGridTable& grid, int line);

// BuildLineFormat: rebuilds ctx.Layout (format, width, ruler, paginating
// column) from the column tables of the set-up and sizes the total cells.
// Columns shown as per-cent or notes columns take their widths here.
void BuildLineFormat(PrintContext& ctx);

// The width in characters of the widest grid line the layout makes: the
// column ruler, a heading or detail line (a financial-range column takes a
// place more than LineWidth counts).
int GridLineWidth(const LineLayout& layout);

// The paginate break letters.
bool IsPaginateLetter(char letter);

}  // namespace kestrun::output
