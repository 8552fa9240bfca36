// The docket calendar loop joined to the print engine: the row it fills
// while the run prints directly is the engine's row buffer.
#pragma once

#include "kestrun/families/docket_loop.h"
#include "kestrun/families/loop_output.h"
#include "kestrun/families/run_report.h"
#include "kestrun/output/print_context.h"
#include "kestrun/output/row_buffer_rows.h"

namespace kestrun::output {

using DocketRows = RowBufferRows<families::DocketRowOutput>;

// RunDocketLoop on `ctx`'s row buffer, with `output` for printing and the end
// of the report.
families::LoopFunction DocketLoopOn(PrintContext& ctx, families::LoopOutput& output, families::LoopState& loop);

}  // namespace kestrun::output
