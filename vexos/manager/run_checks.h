// The checks a run passes before the designer prepares it: the mailing-label
// question, the rules that protect a report's financial figures (address
// types need client and case sorts) and the limits of the legacy engine.
// Each refusal or question goes through the UI service.
#pragma once

#include "vexos/store/report_definition.h"
#include "vexos/store/report_family.h"

namespace vexo::manager {

struct RunCheckRequest {
  store::ReportFamily family = store::ReportFamily::Cases;
  bool print = true;              // PrintRequested
  bool mailLabels = false;        // MailLabelsRequested
  bool useReportProcessor = true; // false: Legacy Print
  bool uniqueCaseSuffix = false;  // the system option
};

struct RunCheckResult {
  bool proceed = true;
  // A transactions report with a fee transaction field ("F06" or "X06"):
  // its definition is written back after the print is prepared.
  bool feeTransactionField = false;
};

// Steps 4-6 of the dispatch on the loaded definition. `proceed` false: the
// user was told (or answered No) and nothing else happens.
RunCheckResult CheckRun(const store::ReportDefinition& definition, const RunCheckRequest& request);

}  // namespace vexo::manager
