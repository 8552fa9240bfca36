// The processor's exit codes. A run that did not produce its output never
// ends with 0: whoever started it (the report manager, a script, a delayed
// run) can tell success from failure by the status alone.
//
// The full 32-bit code is also written to the file named by
// VEXO_EXIT_CODE_FILE (platform/process), so that the report manager reads a
// page-count pass's last page number whole; the 8-bit process status is its
// low byte, as usual.
//
//   code   status  meaning
//      0       0   the report ran to its end (any run but a page-count pass)
//    n>=0   n%256  a page-count pass ran to its end; n is its last page number
//     -1     255   an unexpected failure
//     -2     254   no run: the command line or the run line cannot be run
//     -3     253   the Communication file cannot be opened or read
//     -4     252   the report's set-up failed (its message was shown)
//     -5     251   the run was refused (no e-mail settings and the user said No)
//     -7     249   the run was stopped (Exit, or the window closed) before its end
//     -8     248   the run failed while it read or printed the records
//     -9     247   the end-of-run clean-up failed
//    -10     246   the report was made but could not be e-mailed
#pragma once

#include <cstdint>

namespace kestrun {

inline constexpr std::int32_t kExitOk = 0;
inline constexpr std::int32_t kExitUnexpected = -1;
inline constexpr std::int32_t kExitNoRun = -2;
inline constexpr std::int32_t kExitCommFile = -3;
inline constexpr std::int32_t kExitSetupFailed = -4;
inline constexpr std::int32_t kExitRefused = -5;
inline constexpr std::int32_t kExitStopped = -7;
inline constexpr std::int32_t kExitRunFailed = -8;
inline constexpr std::int32_t kExitCleanupFailed = -9;
inline constexpr std::int32_t kExitNotDelivered = -10;

// The 8-bit process status of a 32-bit exit code.
inline int ProcessStatus(std::int32_t code) { return static_cast<int>(static_cast<std::uint32_t>(code) & 0xFFu); }

}  // namespace kestrun
