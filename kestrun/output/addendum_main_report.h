// The main report that the first run of a report with an addendum keeps
// beside its output for the second run (common/addendum_pdf.h). Its name is
// the program's own, so it is judged as the run's own file beside the output,
// never as a name a person typed.
#pragma once

#include "kestrun/output/output_file.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::output {

// The judge of the kept main report of the run's output: its folder as the
// output's folder (the screen file's: the run's folder), the file a regular
// file with no other name, never a link.
OutputFile::Judge KeptMainReportJudge(const setup::RunState& run);

}  // namespace kestrun::output
