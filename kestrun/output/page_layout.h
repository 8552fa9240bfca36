// Pages of a run: the page header at the top of every page and the page
// breaks (a new page, a record or a group that must not be split, a block of
// subtotal lines that needs room).
//
// Page states: the output is closed until PrintReportHeading opens it (page 0);
// each PrintPageHeader starts page PageNumber + 1; NewPage ends a page (text
// output pads it to its full length first) and prints the next page's header
// and column headings; CheckGroupFits and EnsureRoom decide when that happens.
#pragma once

#include "kestrun/output/print_context.h"

namespace kestrun::output {

// PrintPageHeader: counts the page and prints the title line (and the
// subtitle, and "EXCLUDED VALUES" in the excluded-values pass).
void PrintPageHeader(PrintContext& ctx, PageCursor& cursor);

// Pads a text page to its end: an empty line and as many blank lines as the
// page still holds. Nothing for device output.
void PadToPageEnd(PrintContext& ctx, PageCursor& cursor);

// PrintColumnHeadings: the column-number ruler (its numbers in parentheses),
// a blank line, the heading lines that are not blank, and a blank line.
// Nothing in a delimited export.
void PrintColumnHeadings(PrintContext& ctx, PageCursor& cursor);

// NewPage: ends the page and starts the next with its header and headings.
void NewPage(PrintContext& ctx, PageCursor& cursor);

// CheckGroupFits: before a record (not the first of the report) — starts a
// new page when the record does not fit or the paginating field changed
// (the cursor's rows since the separator count from 0 again).
void CheckGroupFits(PrintContext& ctx, PageCursor& cursor, bool paginate, int recordsPrinted);

// EnsureRoom: starts a new page unless `lines` more lines fit above the
// bottom reserve of four lines.
void EnsureRoom(PrintContext& ctx, PageCursor& cursor, int lines);

// The paginating field's trimmed value in a row ("" when none).
std::string PaginateValue(const PrintContext& ctx, const RowTable& row);

}  // namespace kestrun::output
