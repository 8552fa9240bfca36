// The main report that the first run of a print with an addendum keeps for
// the second run (common/run_files/kept_main_report.h), as the output sees it: a PDF
// document, or the bytes of a text, data or screen file. The second run
// writes it and the addendum into the output in one step, so the output
// holds what it held or the whole report, never the main report alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/run_files/kept_main_report.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::output {

// True in the first run of a report with an addendum to a file (PDF, text,
// data or screen file): it keeps the main report for the second run.
bool KeepsMainReportForAddendum(const setup::RunLineResults& line);
// True in the second run of such a report: the kept main report leads its
// output.
bool FollowsKeptMainReport(const setup::RunLineResults& line);

// Where the first run keeps the main report of its print. Raises
// std::runtime_error when the user's private run folder cannot be made.
vexo::common::KeptMainReportPlace MainReportPlace(const setup::RunState& run);

// The kept main report's bytes, for the second run (taken at its set-up);
// nothing when the main report printed nothing, and so kept nothing. Raises
// std::runtime_error when they cannot be read whole.
std::optional<std::string> KeptMainReportBytes(const setup::RunState& run);

}  // namespace kestrun::output
