// Sample reports of a demo office: for one workstation, a report set file of
// every family with a dozen or so reports a small law office would keep
// (client and case lists, a subtotalled fee report with a calculated field,
// fee, cost and trust journals, billing and payment registers, docket
// calendars, revenue allocation and a case manager summary), written through
// the same save as the report manager's, each per-cent column tied to its
// base as the designer's Save ties them.
#pragma once

#include <string>
#include <vector>

#include "common/date.h"
#include "vexos/store/report_definition.h"
#include "vexos/store/report_family.h"

namespace vexo::store {

struct DemoReport {
  ReportFamily family;
  std::string name;
  int type = -1;          // transaction type (t) or fees/costs (r); -1 otherwise
  std::string category;   // case manager category (m)
  std::string annotation;
  ReportDefinition definition;  // as a load gives it back
};

// The sample reports; their date ranges lie in the year of `workingDate`.
std::vector<DemoReport> DemoReports(const common::Date& workingDate);

// Writes the report set files of every family for workstation `wsid` into
// `dataFolder` (an existing set of that workstation is replaced), holding
// DemoReports(workingDate). The table layouts come from `programFolder`'s
// resources. Raises std::runtime_error naming the report that could not be
// written.
void WriteDemoReportSets(const std::string& dataFolder, const std::string& programFolder,
                         const std::string& wsid, const common::Date& workingDate);

}  // namespace vexo::store
