// The record loop of the docket calendar family: walks the calendar file from
// the start and key path set-up chose, passes over the further records of a
// joined entry already taken (the docket index file), tests each entry's
// calendar fields and its case and client fields against the report's ranges,
// and prints it at once or writes it into the sort work file; at its end the
// report finisher prints the totals and the count line and delivers the
// output.
//
// The loop: positioned -> per record (join check, progress, field pass, case
// and client tests, print or sort, pump) -> at the end of the file or past
// the end key: finisher and closing step; on Exit: the closing step only; on
// a record failure: its message, the run ends, the closing step.
#pragma once

#include <string>

#include "kestrun/families/loop_output.h"
#include "kestrun/families/record_loop.h"
#include "kestrun/families/run_report.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families {

// The row being printed as the docket loop fills it while the run prints
// directly (implemented over the print engine's row buffer).
using DocketRowOutput = RecordRowOutput;

// RunDocketLoop. The calendar file stands
// on the first record of the report (ChooseCalendarStartKey).
void RunDocketLoop(LoopRun& run, DocketRowOutput& rows, RunWindow& window);

// The loop bound to an output, its row and a loop state, as the run's
// dispatch takes it.
LoopFunction DocketLoop(LoopOutput& output, DocketRowOutput& rows, LoopState& loop);

}  // namespace kestrun::families
