// The end of a cases or revenue allocation run (FinishClientCaseReport):
// the print pass of a sorted run (twice for a report sorted on totals) or,
// for a run printed directly, the last subtotals and totals and the count
// line; then the end of the output and its delivery (e-mail, or the viewer
// for screen output).
#pragma once

#include "kestrun/families/loop_output.h"
#include "kestrun/output/print_context.h"
#include "kestrun/output/report_delivery.h"

namespace kestrun::output {

// FinishClientCaseReport. A run that produced no record shows "This report
// did not produce any data. ..." unless a heading was printed. A run printed
// directly ends like a sorted one: totals, the count of the records printed,
// the end of the output, its delivery. A failure of the e-mail hand-over
// calls delivery.NotDelivered.
void FinishClientCaseReport(PrintContext& ctx, Delivery& delivery, families::LoopState& loop, PageCursor& cursor);

// Switches the work slot to the second sort file for the second pass of a
// report sorted on totals.
void OpenSecondSortFile(setup::RunState& state);

}  // namespace kestrun::output
