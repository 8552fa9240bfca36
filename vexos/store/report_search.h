// The search for the report that the report stacker or the product's main
// menu names (`FindAndHighLightReport`, `FindAndHighLightAndExecuteReport`):
// which entry of the report list to select. What follows a miss (the error
// box and the end of the program) and a find (the selection, Print) is the
// caller's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vexos/store/report_set.h"

namespace vexo::store {

// The index of the first list text whose name (characters 1-14, or 2-15 when
// a type digit stands in front), trimmed, equals the trimmed first 14
// characters of `requestedName`, taken as it stands or with every byte A0 hex
// read as a blank; nothing when no entry matches.
std::optional<std::size_t> FindNamedReport(const std::vector<std::string>& listTexts, bool typeDigitInFront,
                                           const std::string& requestedName);

// The same search over the set's report list as it is shown.
std::optional<std::size_t> FindAndHighLightReport(const ReportSet& set, const std::string& requestedName);

// The error texts of a miss: "Unable to find the stack report <name>." and
// "Unable to find the report <name>.", the name as searched with bytes FF hex
// shown as blanks.
std::string StackReportNotFoundText(const std::string& requestedName);
std::string MainMenuReportNotFoundText(const std::string& requestedName);

}  // namespace vexo::store
