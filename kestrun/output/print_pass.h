// The print pass of a sorted report: the sort work file read in key order,
// each work record turned back into a printable row by its columns' Tags
// (work_file_layout.h), rows of a subtotal-only report merged while their
// printed texts are equal, and at the end the totals, the count line and the
// end of the output (PDF saved, printed document ended, text file closed).
// Also the row operations the record loops use.
//
// A sorted report: records in the sort work file (SortToWorkFile set) ->
// RunPrintPass (SortToWorkFile clear while it runs) -> set again at the end.
// A report sorted on totals runs the pass twice: the first pass writes the
// second sort file (no totals, output left open, SortToWorkFile left clear),
// the finisher switches the work slot to that file and the second pass
// prints it and ends the output.
#pragma once

#include <cstdint>
#include <string>

#include "kestrun/output/print_context.h"
#include "kestrun/output/report_delivery.h"
#include "kestrun/setup/work_file_layout.h"

namespace kestrun::output {

// --- The pass --------------------------------------------------------------------------------

struct PrintPassOptions {
  bool CountFromZero = false;     // each merged row's count starts at 0 (the case loop asks)
  bool BlankBeforeCount = false;  // an empty line before the count line (the loop asks)
  double SavedY = 0;              // the first pass's starting y, restored for the second
};

// RunPrintPass: prints the sort work file of slot 101 in key order and ends
// the output (a first pass of a report sorted on totals writes the second
// sort file instead and leaves the output open). Exit pressed during the
// pass stops it after the current record: no totals, no count line. The
// closing steps (SortToWorkFile set again, the text file closed) run on
// every way out but a first pass.
void RunPrintPass(PrintContext& ctx, Delivery& delivery, PrintPassOptions& options, PageCursor& cursor);

// --- Loading a work record ---------------------------------------------------------------------

// LoadSortRecordIntoRow: fills RowBuffer (load mode 0) or LoadedRow (load
// mode 1, subtotal-only reports) from the current work record; `skip` is set
// when the record fails the description-term filter.
void LoadSortRecordIntoRow(PrintContext& ctx, bool& skip, int loadMode);
// TakeLoadedRow: the loaded row becomes the pending row (every line of each
// field, and in the second pass the hidden count cell).
void TakeLoadedRow(PrintContext& ctx);
// RowDiffersFromPending: a text field's cells differ between the loaded and
// the pending row (always for docket reports); sets the rate key when it does.
bool RowDiffersFromPending(PrintContext& ctx);
// SetRateKeyFromRow: the employee rate key of the pending row.
void SetRateKeyFromRow(PrintContext& ctx);
// UndoDescendingValue: the number behind a sort complement, at the stored
// width (a 45-character value: its first 15 characters). Raises
// std::runtime_error when the text is not a number.
std::string UndoDescendingValue(const std::string& stored);
// True when an amount field's work column holds the sort complement in the
// sort work file (sort fields do, except a budget sorted after the first slot).
using setup::StoredAsComplement;

// --- Row operations -----------------------------------------------------------------------------

// ClearRowBuffer: empties columns 1-26 of the row, lines 1-36 when the
// report has a notes or case description column, else up to LinesPerRecord.
void ClearRowBuffer(PrintContext& ctx);
// StartDirectRow: ClearRowBuffer when the run prints directly.
void StartDirectRow(PrintContext& ctx);
// TrimRowLines: LinesPerRecord becomes the last line before the first line
// that is blank in every column (row 0 RowBuffer, 1 LoadedRow).
void TrimRowLines(PrintContext& ctx, int which);
// WrapTextIntoColumn: spreads `text` over `lines` cells of `column` from
// `firstLine`, breaking at blanks, each cell at most the column width - 1.
void WrapTextIntoColumn(PrintContext& ctx, RowTable& row, const std::string& text, int column, int firstLine,
                        int lines);

// --- Lookups ---------------------------------------------------------------------------------------

// LookupGroupDescription: the description of a group code from the code
// table (G, then GI/GD, then GX records); "" when none.
std::string LookupGroupDescription(PrintContext& ctx, const std::string& code);
// LookupTransactionDescription: the description records of a sequence
// number joined; "Not Found" on any error but a file that cannot be read at
// all (engine status 2), which ends the run.
std::string LookupTransactionDescription(PrintContext& ctx, const std::string& sequence);

}  // namespace kestrun::output
