// What the launcher appends to a prepared run's Communication file: the
// report number, the range and printed field lines matched from the
// definition's field entries and the field specs, the report type and the
// run options. Also tells the launcher whether the report has per-cent
// columns and a financial range (the addendum question).
#pragma once

#include <string>
#include <vector>

#include "vexos/designer/field_specs.h"
#include "vexos/session/session.h"
#include "vexos/store/report_family.h"

namespace vexo::manager {

struct CommFileFieldsInput {
  store::ReportFamily family = store::ReportFamily::Cases;
  std::string reportNumber;                 // LoadedReportNumber ("%3s")
  std::vector<std::string> fieldEntries;    // DefinitionFieldEntries, in record order
  designer::FieldSpecTable fieldSpecs;
  int reportType = -1;                      // transactions and revenue allocation: the report's type
  session::SystemOptions options;
  bool columnHeaders = false;               // the data export begins with a header line
};

struct CommFileFields {
  std::vector<std::string> lines;  // line 3 on
  bool perCentColumns = false;
  bool financialRange = false;
};

// The lines from line 3 on. Raises std::runtime_error naming the fault when
// the definition has more range or printed fields than the file carries.
CommFileFields CommFileFieldLines(const CommFileFieldsInput& input);

// Appends `lines` (each ended by CR LF) to the file. False with `error`
// naming the file and the reason.
bool AppendCommFileLines(const std::string& path, const std::vector<std::string>& lines, std::string& error);

}  // namespace vexo::manager
