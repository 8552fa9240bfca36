// The main report an addendum's first run keeps.
#include "kestrun/output/addendum_main_report.h"

namespace kestrun::output {
namespace {

// A file output: every output but the printer.
bool toAFile(const setup::RunLineResults& line) { return !line.DeviceOutput || line.PdfOutput; }

}  // namespace

bool KeepsMainReportForAddendum(const setup::RunLineResults& line) { return line.PageCountPass && toAFile(line); }

bool FollowsKeptMainReport(const setup::RunLineResults& line) { return line.ExcludedValuesPass && toAFile(line); }

vexo::common::KeptMainReportPlace MainReportPlace(const setup::RunState& run) {
  return vexo::common::KeptMainReportFor(run.Program.DataFolder, run.Line.CommFileName);
}

std::optional<std::string> KeptMainReportBytes(const setup::RunState& run) {
  if (!run.Control.KeptMainReport) return std::nullopt;
  return run.Control.KeptMainReport->Bytes();
}

}  // namespace kestrun::output
