// The report class and the report-kind code of a report family: the class
// picks the row of the workstation's printing defaults, the kind code begins
// the run line's column 7 and names the Communication and screen files.
#pragma once

#include <string>

#include "vexos/store/report_family.h"

namespace vexo::printing {

inline constexpr int kCasesClass = 31;         // cases and case manager
inline constexpr int kTransactionsClass = 32;
inline constexpr int kDocketCalendarClass = 33;
inline constexpr int kRevenueAllocationClass = 34;

int ReportClassOf(store::ReportFamily family);
// "VC", "VT", "VD", "VW"; "" for the case manager, which Kestrun never runs.
std::string ReportKindCode(store::ReportFamily family);
// The kind code of a report class (the classes this system uses; "" for
// any other).
std::string ReportKindCodeOfClass(int reportClass);

}  // namespace vexo::printing
