// The main report of a report with an addendum. Its first run cannot put the
// main report in place on its own (a file of the main report alone would
// look whole): it keeps the main report beside the output (a PDF document,
// or the lines of a text or data file), and the second run writes it with
// the addendum into the output in one step. A run that fails leaves the
// output as it was. Both programs name the kept report the same way.
//
// A print of such a report holds a lock from before its first run to the
// end of its second (the launcher takes it and hands it to both runs), so
// that two prints of one file take turns across both runs, and a kept main
// report whose print nobody holds any more is a leftover of a killed run.
#pragma once

#include <string>

namespace vexo::common {

// The main report that the first run keeps for the second: the hidden
// ".<name>.main" beside `pdfPath`.
std::string AddendumMainReportPath(const std::string& pdfPath);

// Removes the kept report of `pdfPath` (a link in its place is removed,
// never followed); quietly when there is none.
void RemoveAddendumMainReport(const std::string& pdfPath);

// The name whose writers' lock (platform/paths/files.h WriteLock) a print of
// `output` with an addendum holds across both runs: ".<name>.addendum"
// beside it (only its lock file is ever made).
std::string AddendumPrintLockName(const std::string& output);

// The variable by which the launcher hands both runs of such a print what
// stood at the output's name when the print began (platform/paths/
// staged_file.h placeText): the first run does not open the output, so the
// second holds the output to it as well as to its own check.
inline constexpr char kAddendumPrintSeenVariable[] = "VEXO_ADDENDUM_PRINT_SEEN";

// Removes the kept main reports in `folder` whose print has ended (nobody
// holds its lock): what a run killed before its end left. A link or anything
// but a plain file under such a name is left alone. The count removed.
int RemoveAbandonedAddendumMainReports(const std::string& folder);

}  // namespace vexo::common
