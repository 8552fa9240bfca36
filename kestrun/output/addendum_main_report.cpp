// The main report an addendum's first run keeps.
#include "kestrun/output/addendum_main_report.h"

#include "kestrun/setup/run_line.h"
#include "platform/paths/paths.h"

namespace kestrun::output {

OutputFile::Judge KeptMainReportJudge(const setup::RunState& run) {
  constexpr const char* kWhat = "main report kept for the addendum";
  if (run.Line.ScreenOutput != 0) {
    return [](const std::string& path) {
      return setup::RunFolderFileRefusal(path, platform::paths::parentFolder(path), kWhat);
    };
  }
  return [program = run.Program](const std::string& path) { return setup::RunOwnFileRefusal(path, program, kWhat); };
}

}  // namespace kestrun::output
