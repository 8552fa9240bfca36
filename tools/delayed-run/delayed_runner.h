// The stand-in for the product's delayed-run program: it reads the schedule
// the report manager stored, starts the report processor at the set time and
// stops when the manager turns the schedule off.
//
// The stored command comes from a settings file, so it is trusted with
// nothing: it is split without a shell, it must name the processor that
// stands beside this program, its run line must be a delayed one, and only
// that processor is ever started, from an argument vector.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "vexos/manager/processor_command.h"

namespace vexo::delayedrun {

// Exit statuses of the program.
inline constexpr int kRanOrTurnedOff = 0;  // the report ran to its end, nothing was scheduled, or it was turned off
inline constexpr int kRefused = 2;         // the schedule cannot be read or is not one this program runs
inline constexpr int kNotStarted = 3;      // the processor could not be started
// Otherwise: the processor's own status (kestrun/exit_codes.h).

using manager::SplitCommandLine;

// The argument vector to start for the stored command: `processor` followed
// by the stored arguments. Refused (nothing, with `error`) unless the stored
// program is the same file as `processor`, the run line begins "DELAYD"
// (blanks sent as byte 0x84) and at most three more arguments follow it.
std::optional<std::vector<std::string>> CheckedProcessorCommand(const std::string& stored,
                                                                const std::string& processor, std::string& error);

struct RunnerOptions {
  std::string registryPath;  // the settings file (VEXO_REGISTRY)
  std::string processor;     // the report processor beside this program
  // How often the schedule is read again while waiting (a turn-off whose
  // notice was missed, a changed time).
  std::chrono::milliseconds recheck{1000};
};

// Tells any earlier program serving the same settings to close, waits for
// the scheduled time, starts the processor and waits for it. The exit status
// above; what happens is told on `log`.
int RunDelayedReport(const RunnerOptions& options, std::ostream& log);

}  // namespace vexo::delayedrun
