// Pages of a run: the page header and the page breaks.
#include "kestrun/output/page_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "common/date.h"
#include "kestrun/output/group_totals.h"
#include "kestrun/output/line_format.h"
#include "kestrun/output/output_sink.h"

namespace kestrun::output {
namespace {

// A negative or zero count gives an empty string, so a width sum that comes out below zero yields
// no blanks instead of a huge allocation.
std::string blanks(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ' '); }

// Strips leading and trailing spaces only; empty or all-space text gives "".
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Empty text counts as blank too.
bool isBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Without a sink this is false, so no text padding is done.
bool textOutput(const PrintContext& ctx) { return ctx.Sink && ctx.Sink->Kind() == SinkKind::Text; }

}  // namespace

void PrintPageHeader(PrintContext& ctx, PageCursor& cursor) {
  LineLayout& layout = ctx.Layout;
  // A page number handed over on the run line may stand at the top of its
  // range: the next page would have none.
  if (ctx.Page.PageNumber == std::numeric_limits<int>::max()) {
    throw std::runtime_error("The report cannot be numbered past page " + std::to_string(ctx.Page.PageNumber) + ".");
  }
  // The number is raised before the header prints, so the header shows the page it starts.
  ++ctx.Page.PageNumber;
  // The progress line says what the run does while its pages print (the
  // print pass of a sorted report reads no more records).
  if (ctx.Hooks.SetProgress) ctx.Hooks.SetProgress("Printing page " + std::to_string(ctx.Page.PageNumber));
  // The width for centring is fixed at the first header, so a later, narrower line width never
  // narrows the headers; the +2 widens it by two columns.
  if (layout.LineWidthAtFirstHeader == 0) layout.LineWidthAtFirstHeader = layout.LineWidth;
  const int width = std::max(layout.LineWidth, layout.LineWidthAtFirstHeader) + 2;
  const std::string& title = ctx.Run.Comm.ReportTitle;
  const std::string& caption = ctx.WindowCaption;
  const int titleLength = static_cast<int>(title.size());
  const int captionLength = static_cast<int>(caption.size());
  // Example: width 80, title 20 and caption 21 characters give (80-20-21-19)/2 = 10 blanks on each
  // side of the caption; the gap never drops below 3.
  const int pad = std::max((width - titleLength - captionLength - 19) / 2, 3);

  EmitLine(ctx, cursor,
           title + blanks(pad) + caption + blanks(pad) +
               vexo::common::DateToStr(ctx.Run.Line.RunDate, ctx.Run.Format) + "  Pg " +
               std::to_string(ctx.Page.PageNumber),
           0);

  const bool excluded = ctx.Run.Line.ExcludedValuesPass;
  const ReportFamily family = ctx.Family();
  if (family == ReportFamily::Transactions || family == ReportFamily::RevenueAllocation) {
    const std::string& subtitle = ctx.Run.Control.SubtitleText;
    // pad + titleLength is where the caption starts, and half the length difference centres the
    // subtitle under it: a 30-character caption and a 10-character subtitle give pad + titleLength
    // + 10.
    const int indent = pad + titleLength + (captionLength - static_cast<int>(subtitle.size())) / 2;
    EmitLine(ctx, cursor, blanks(indent) + subtitle, 0);
    if (excluded) {
      EmitLine(ctx, cursor, "", 0);
      const std::string text = "EXCLUDED VALUES";
      // The 15-character text ends 11 columns past the subtitle's indent; blanks() clamps a
      // negative indent to none.
      EmitLine(ctx, cursor, blanks(indent + 11 - static_cast<int>(text.size())) + text, 0);
    }
  } else if (excluded) {
    EmitLine(ctx, cursor, "", 0);
    // The 15-character text starts 5 columns left of the middle of the header width.
    EmitLine(ctx, cursor, blanks(width / 2 - 5) + "EXCLUDED VALUES", 0);
  }
}

void PadToPageEnd(PrintContext& ctx, PageCursor& cursor) {
  // Device pages end by themselves; a text page is filled to its length.
  if (!textOutput(ctx)) return;
  // The empty line plus `rest` blanks lands the cursor on PageLength: length 66 at Y 60 gives rest
  // 5, and 60 + 1 + 5 = 66. A cursor already at the last line still gets one empty line.
  const int rest = ctx.Page.PageLength - static_cast<int>(std::trunc(cursor.Y())) - 1;
  EmitLine(ctx, cursor, "", std::max(rest, 0));
}

namespace {

// Whether the heading lines kept in `layout` are those of its format and `grid`.
bool sameHeadings(const LineLayout& layout, const HeadingGridTable& grid) {
  // The kept headings are reused only when they hold every cell of the heading grid and were built
  // for the current line format.
  const std::size_t cells = static_cast<std::size_t>(kHeadingLines) * setup::kColumnCount;
  if (layout.HeadingCells.size() != cells || layout.HeadingFormat != layout.LineFormat) return false;
  // No cell of the grid was handed out for writing since the last comparison.
  if (layout.HeadingStamp == grid.writeStamp()) return true;
  // Cells are compared in the same line-by-column order in which they are stored below.
  std::size_t at = 0;
  for (int line = 1; line <= kHeadingLines; ++line) {
    for (int column = 1; column <= setup::kColumnCount; ++column) {
      if (layout.HeadingCells[at++] != grid.at(column, line)) return false;
    }
  }
  return true;
}

}  // namespace

void PrintColumnHeadings(PrintContext& ctx, PageCursor& cursor) {
  if (ctx.Run.Line.DelimitedExport) return;
  LineLayout& layout = ctx.Layout;
  // Each number's first " n " in the ruler becomes "(n)", keeping its length so the columns stay
  // under one another; this is done once per layout.
  if (!layout.RulerNumbered) {
    for (int number = 1; number <= setup::kColumnCount; ++number) {
      std::string digits = std::to_string(number);
      const std::string between = " " + digits + " ";
      const auto at = layout.ColumnRuler.find(between);
      if (at != std::string::npos) layout.ColumnRuler.replace(at, between.size(), "(" + digits + ")");
    }
    layout.RulerNumbered = true;
  }
  EmitGridLine(ctx, cursor, layout.ColumnRuler, 1);
  // Heading lines are rebuilt only when the grid or format changed; blank heading lines are
  // dropped, so fewer than kHeadingLines may print.
  if (!sameHeadings(layout, ctx.HeadingGrid)) {
    layout.HeadingFormat = layout.LineFormat;
    layout.HeadingCells.clear();
    for (int line = 1; line <= kHeadingLines; ++line) {
      for (int column = 1; column <= setup::kColumnCount; ++column) {
        layout.HeadingCells.push_back(std::as_const(ctx.HeadingGrid).at(column, line));
      }
    }
    layout.HeadingLines.clear();
    for (int line = 1; line <= kHeadingLines; ++line) {
      std::string text = FormatHeadingLine(layout.LineFormat, ctx.HeadingGrid, line);
      if (!isBlank(text)) layout.HeadingLines.push_back(std::move(text));
    }
  }
  // The stamp is taken after any rebuild so the next page can skip the cell comparison when
  // nothing was written meanwhile.
  layout.HeadingStamp = ctx.HeadingGrid.writeStamp();
  for (const std::string& text : layout.HeadingLines) EmitGridLine(ctx, cursor, text, 0);
  EmitLine(ctx, cursor, "", 0);
}

void NewPage(PrintContext& ctx, PageCursor& cursor) {
  const bool pdf = ctx.Sink && ctx.Sink->Kind() == SinkKind::Pdf;
  // PDF pages start at the top margin, printer and text pages at 0; the text sink gets no NewPage,
  // since its pages end by the padding done before.
  cursor.MoveTo(pdf ? ctx.Metrics.TopMargin : 0);
  if (ctx.Sink && ctx.Sink->Kind() != SinkKind::Text) ctx.Sink->NewPage();
  if (!ctx.Run.Comm.MailLabels) {
    PrintPageHeader(ctx, cursor);
    ctx.GroupValueShown = false;
    EmitLine(ctx, cursor, "", 0);
    PrintColumnHeadings(ctx, cursor);
  } else {
    // Mail labels get no header: one empty line and one blank line.
    EmitLine(ctx, cursor, "", 1);
  }
}

std::string PaginateValue(const PrintContext& ctx, const RowTable& row) {
  const setup::CellPosition& cell = ctx.Setup().PaginateCell;
  // A negative column or line means no paginate cell; every row then gives "", so no group break
  // is ever seen.
  if (cell.Column < 0 || cell.Line < 0) return "";
  return trimmed(row.at(cell.Column, cell.Line));
}

void CheckGroupFits(PrintContext& ctx, PageCursor& cursor, bool paginate, int recordsPrinted) {
  const double lineHeight = ctx.Metrics.LineHeight;
  const double pageLength = ctx.Page.PageLength;
  const bool changed = paginate && recordsPrinted > 1 &&
                       PaginateValue(ctx, ctx.PreviousRow) != PaginateValue(ctx, ctx.RowBuffer);
  // Lines kept free at the page foot: with pagination and two subtotal levels, 2 × (2 + 1 + 2) =
  // 10.
  const int reserve = 2 * (2 + (paginate ? 1 : 0) + ctx.Setup().SubtotalLevelCount);
  const bool fits = cursor.Y() + ctx.LinesPerRecord * lineHeight <= pageLength - reserve * lineHeight;
  if (!fits || changed) {
    if (ctx.Totals.SubtotalsPending) PrintSubtotalLine(ctx, cursor, 1, false);
    if (changed) {
      while (cursor.Y() < pageLength - 7 * lineHeight) EmitLine(ctx, cursor, "", 0);
      EmitLine(ctx, cursor, "Total records this group:  " + std::to_string(recordsPrinted - ctx.GroupRecordMark), 0);
      PadToPageEnd(ctx, cursor);
      ctx.GroupRecordMark = recordsPrinted;
      ctx.GroupValueShown = false;
    } else {
      PadToPageEnd(ctx, cursor);
    }
    NewPage(ctx, cursor);
    // The new page starts the five-row separator count again.
    cursor.SeparatorPrinted();
  } else if (paginate) {
    ctx.GroupValueShown = true;
  }
}

void EnsureRoom(PrintContext& ctx, PageCursor& cursor, int lines) {
  const double lineHeight = ctx.Metrics.LineHeight;
  // Four lines are kept free at the foot; the page breaks only when `lines` would reach into them.
  if (cursor.Y() + lines * lineHeight <= ctx.Page.PageLength - 4 * lineHeight) return;
  PadToPageEnd(ctx, cursor);
  NewPage(ctx, cursor);
}

}  // namespace kestrun::output
