// vexo-delayed-run: runs the workstation's delayed report at its time.
//
// The report manager stores the schedule in the settings (VEXO_REGISTRY) and
// starts this program without arguments; turning the schedule off tells it
// to close (vexos/manager/delayed_run_notice.h). It only ever starts the
// report processor "kestrun" that stands in its own folder.
//
// Exit status: 0 the report ran to its end, nothing was scheduled, or the
// schedule was turned off; 2 the settings file is missing or cannot be read,
// or the schedule is refused; 3 the processor could not be started;
// otherwise the processor's own status.
#include <cstdio>
#include <iostream>

#include "common/registry_file.h"
#include "common/usage.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tools/delayed-run/delayed_runner.h"

namespace {

constexpr char kUsage[] =
    "usage: vexo-delayed-run\n"
    "Runs the delayed report that the report manager stored in the settings (the registry file\n"
    "that VEXO_REGISTRY names, default ~/.config/vexo/registry.ini) at its time; the report\n"
    "manager starts it. Exit status: 0 the report ran, nothing was scheduled, or the schedule\n"
    "was turned off; 2 the settings file is missing or cannot be read, or the schedule is\n"
    "refused; 3 the processor could not be started; otherwise the processor's status.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace vexo::delayedrun;
  if (const auto status = vexo::common::AnswerUsage(argc, argv, "vexo-delayed-run", kUsage, kRefused)) return *status;
  if (argc > 1) {
    std::fprintf(stderr, "vexo-delayed-run: it takes no arguments, not \"%s\"\n%s", argv[1], kUsage);
    return kRefused;
  }
  RunnerOptions options;
  options.registryPath = platform::registry::Registry::defaultPath();
  // Without the settings file no schedule can be read: that is a set-up to
  // mend, not "nothing scheduled".
  if (const auto missing = vexo::common::MissingRegistryText(options.registryPath)) {
    platform::ui::showError(*missing);
    return kRefused;
  }
  options.processor = platform::paths::join(platform::paths::programFolder(), "kestrun");
  return RunDelayedReport(options, std::cerr);
}
