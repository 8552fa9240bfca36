// vexo-delayed-run: runs the workstation's delayed report at its time.
//
// The report manager stores the schedule in the settings (VEXO_REGISTRY) and
// starts this program without arguments; turning the schedule off tells it
// to close (vexos/manager/delayed_run_notice.h). It only ever starts the
// report processor "kestrun" that stands in its own folder.
//
// Exit status: 0 the report ran to its end, nothing was scheduled, or the
// schedule was turned off; 2 the schedule cannot be read or is refused; 3 the
// processor could not be started; otherwise the processor's own status.
#include <iostream>

#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "tools/delayed-run/delayed_runner.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    std::cerr << "usage: vexo-delayed-run\n"
                 "Runs the delayed report stored in the settings (VEXO_REGISTRY) at its time.\n";
    return std::string(argv[1]) == "--help" ? 0 : vexo::delayedrun::kRefused;
  }
  vexo::delayedrun::RunnerOptions options;
  options.registryPath = platform::registry::Registry::defaultPath();
  options.processor = platform::paths::join(platform::paths::programFolder(), "kestrun");
  return vexo::delayedrun::RunDelayedReport(options, std::cerr);
}
