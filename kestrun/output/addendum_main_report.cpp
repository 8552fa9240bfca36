// The main report an addendum's first run keeps.
#include "kestrun/output/addendum_main_report.h"

#include <stdexcept>

#include "common/addendum_pdf.h"
#include "kestrun/setup/run_line.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"

namespace kestrun::output {
namespace {

// A file output: every output but the printer.
bool toAFile(const setup::RunLineResults& line) { return !line.DeviceOutput || line.PdfOutput; }

}  // namespace

bool KeepsMainReportForAddendum(const setup::RunLineResults& line) { return line.PageCountPass && toAFile(line); }

bool FollowsKeptMainReport(const setup::RunLineResults& line) { return line.ExcludedValuesPass && toAFile(line); }

std::string KeptMainReportPath(const setup::RunState& run) {
  return vexo::common::AddendumMainReportPath(run.Line.OutputFileName);
}

OutputFile::Judge KeptMainReportJudge(const setup::RunState& run) {
  constexpr const char* kWhat = "main report kept for the addendum";
  // Named by the program, after the run line's check: nothing of it was seen
  // then, so it is judged at the open and at the rename alone.
  OutputFile::Judge judge;
  if (run.Line.ScreenOutput != 0) {
    judge.Refusal = [](const std::string& path) {
      return setup::RunFolderFileRefusal(path, platform::paths::parentFolder(path), kWhat);
    };
    return judge;
  }
  judge.Refusal = [program = run.Program](const std::string& path) {
    return setup::RunOwnFileRefusal(path, program, kWhat);
  };
  return judge;
}

std::optional<std::string> ReadKeptMainReport(const setup::RunState& run) {
  const std::string kept = KeptMainReportPath(run);
  // The run's own file: a link or a named pipe put in its place is neither
  // followed nor waited on.
  const platform::paths::FileRead read = platform::paths::readOwnFile(kept);
  if (read.ok()) return read.bytes;
  if (read.status == platform::paths::FileRead::Status::Missing && run.Page.PageNumber <= 0) return std::nullopt;
  throw std::runtime_error("The main report, which its first run keeps for the addendum (" + kept + "), " +
                           (read.status == platform::paths::FileRead::Status::Missing
                                ? std::string("is not there.")
                                : "cannot be read" + (read.error.empty() ? std::string(".") : ": " + read.error)) +
                           "  Please print the report again.");
}

}  // namespace kestrun::output
