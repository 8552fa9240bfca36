// The print engine: one call per report record, already loaded into the row
// buffer, turns it into printed output (or into a delimited line, a second
// sort file record or a mailing label) at the page cursor; the call at the
// end of the report prints the last subtotals and the totals.
//
// A record passes through: prepared (notes, amount cells, break level; line 1
// only) -> selected (address, RowPrintable) -> printed line by line, or
// rejected (a range failed) or dropped (zero row) -> handed over as the
// previous row (CarryRowForward).
#pragma once

#include <string>

#include "kestrun/output/print_context.h"

namespace kestrun::output {

// PrintRecord: the record in the row buffer, printed at `cursor`, which
// moves on and counts its rows since the last separator line; paginate:
// PaginateOnBreak. Any failure is reported ("Unable to process report data
// for printing. ...") and asks the application to end.
void PrintRecord(PrintContext& ctx, PageCursor& cursor, bool paginate);

// PrintReportEnd: the end-of-report call (the cursor Ending), the last
// subtotals and the total line (whose count column shows `recordCount`), the
// cursor Ended; nothing in a delimited export (Ended too). When no record was
// printed it shows "This report did not produce any data. ..." and the cursor
// stays Ending, as it does when the run is ending. Failures as PrintRecord's.
void PrintReportEnd(PrintContext& ctx, PageCursor& cursor, int recordCount, bool paginate);

// True when the trimmed text holds a digit 1-9.
bool HasNonZeroDigit(const std::string& text);

// The amount cells of the row in their printed form, as a record prints them:
// sets `nonZero` for a printed non-zero amount and `rejected` when a numeric
// range fails.
void ConvertAmountCells(PrintContext& ctx, bool& nonZero, bool& rejected);

// The day separator line of a docket report sorted by date, when the record
// starts a new day.
void PrintDaySeparator(PrintContext& ctx, PageCursor& cursor);

}  // namespace kestrun::output
