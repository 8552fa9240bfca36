// The main report that the first run of a report with an addendum keeps
// beside its output for the second run (common/addendum_pdf.h): a PDF
// document, or the lines of a text, data or screen file. The second run
// writes it and the addendum into the output in one step, so the output
// holds what it held or the whole report, never the main report alone. Its
// name is the program's own, so it is judged as the run's own file beside
// the output, never as a name a person typed.
#pragma once

#include <optional>
#include <string>

#include "kestrun/output/output_file.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::output {

// True in the first run of a report with an addendum to a file (PDF, text,
// data or screen file): it keeps the main report for the second run.
bool KeepsMainReportForAddendum(const setup::RunLineResults& line);
// True in the second run of such a report: the kept main report leads its
// output.
bool FollowsKeptMainReport(const setup::RunLineResults& line);

// The kept main report of the run's output.
std::string KeptMainReportPath(const setup::RunState& run);

// The judge of the kept main report of the run's output: its folder as the
// output's folder (the screen file's: the run's folder), the file a regular
// file with no other name, never a link.
OutputFile::Judge KeptMainReportJudge(const setup::RunState& run);

// The kept main report's bytes, for the second run; nothing when the main
// report printed nothing, and so kept nothing (no file, and no page: a data
// file has none). Raises std::runtime_error when it is not there after a
// main report of pages, or cannot be read: the run must not put the addendum
// in the output alone.
std::optional<std::string> ReadKeptMainReport(const setup::RunState& run);

}  // namespace kestrun::output
