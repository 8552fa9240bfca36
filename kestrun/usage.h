// What the processor and its window program answer before they start a
// run: their usage for --help, and a refusal of a command line that can be
// no processor command line.
#pragma once

#include <optional>
#include <string>

namespace kestrun {

// The process status to end with at once, after the usage was written:
// 0 for "--help" or "-h" (on standard output), the status of a run that
// cannot be made (kExitNoRun) for an option in the run line's place (on
// standard error). Nothing when the command line is one to run: a run line
// never begins with "-". `program`: "kestrun", or the window program's
// name (kWindowProgramName), whose usage says what it is.
std::optional<int> AnswerUsage(int argc, char** argv, const std::string& program = "kestrun");

}  // namespace kestrun
