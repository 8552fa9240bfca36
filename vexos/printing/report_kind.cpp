/*
 * Maps a report family to its report class, which picks the PRINT table row, and maps a class to
 * its two-letter kind code. The case manager shares the cases class but has no kind code.
 */
#include "vexos/printing/report_kind.h"

namespace vexo::printing {

using store::ReportFamily;

int ReportClassOf(ReportFamily family) {
  switch (family) {
    case ReportFamily::Transactions: return kTransactionsClass;
    case ReportFamily::DocketCalendar: return kDocketCalendarClass;
    case ReportFamily::RevenueAllocation: return kRevenueAllocationClass;
    // Cases and the case manager fall through to the cases class, 31.
    case ReportFamily::Cases:
    case ReportFamily::CaseManager: break;
  }
  return kCasesClass;
}

std::string ReportKindCode(ReportFamily family) {
  // The case manager is tested by family here, because by class it is 31, the same as cases.
  return family == ReportFamily::CaseManager ? std::string() : ReportKindCodeOfClass(ReportClassOf(family));
}

std::string ReportKindCodeOfClass(int reportClass) {
  switch (reportClass) {
    case kCasesClass: return "VC";
    case kTransactionsClass: return "VT";
    case kDocketCalendarClass: return "VD";
    case kRevenueAllocationClass: return "VW";
    default: return {};
  }
}

}  // namespace vexo::printing
