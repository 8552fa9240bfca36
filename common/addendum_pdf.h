// The PDF file of a report with an addendum. Its first run cannot put the
// main report in place on its own (a file of the main report alone would
// look whole): it keeps the main report's document beside the output, and
// the second run writes that document with the addendum's pages into the
// output in one step. A run that fails leaves the output as it was. Both
// programs name the kept document the same way.
#pragma once

#include <string>

namespace vexo::common {

// The main report's document that the first run keeps for the second: the
// hidden ".<name>.main" beside `pdfPath`.
std::string AddendumMainReportPath(const std::string& pdfPath);

// Removes the kept document of `pdfPath` (a link in its place is removed,
// never followed); quietly when there is none.
void RemoveAddendumMainReport(const std::string& pdfPath);

}  // namespace vexo::common
