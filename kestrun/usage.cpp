/*
 * Answers --help and refused command lines before any run starts: AnswerUsage builds the usage
 * text, adding the window program's own paragraph when `program` is kWindowProgramName, and leaves
 * reading the arguments to the common AnswerUsage, passing it the no-run process status to use for
 * a refusal. A nonzero status is also reported as kExitNoRun through the process layer.
 */
#include "kestrun/usage.h"

#include "common/usage.h"
#include "kestrun/exit_codes.h"
#include "kestrun/process_run.h"
#include "platform/process/process.h"

namespace kestrun {
namespace {

// After "usage: <program>".
constexpr char kUsage[] =
    " RUN-LINE [OUTPUT | ADDRESS] [ADDRESS | @]\n"
    "Kestrun, the report processor, runs one report. The report manager (vexos), vexo-run-report\n"
    "and vexo-delayed-run start it with the command line they prepare: RUN-LINE names the report\n"
    "set, the Communication file, the output and the page format in fixed columns, every blank\n"
    "sent as the byte 0x84 (\",\" at its end asks for a page-count pass, \";PAGE;\" for the excluded\n"
    "values numbered on from PAGE); then the PDF file, or the output path or e-mail address given\n"
    "to the report manager; then an e-mail address, or \"@\" for the configured sender's.\n"
    "To run a stored report yourself, use vexo-run-report (vexo-run-report --help).\n"
    "The office's settings come from the registry file that VEXO_REGISTRY names (default\n"
    "~/.config/vexo/registry.ini).\n"
    "Exit status: 0 the report ran to its end (a page-count pass: its last page number); 254 no run\n"
    "(the command line or run line cannot be run), 253 the Communication file cannot be read,\n"
    "252 the set-up failed, 251 refused, 249 stopped, 248 the run failed, 247 the clean-up failed,\n"
    "246 not e-mailed, 255 an unexpected failure. The full code also goes to the file that\n"
    "VEXO_EXIT_CODE_FILE names.\n";

// What the window program is, after its usage line.
constexpr char kWindowProgram[] =
    "kestrun-window is Kestrun's window program: kestrun hands it the runs that show the processor's\n"
    "window or print on a device, with the same command line; run kestrun itself, which chooses.\n";

}  // namespace

std::optional<int> AnswerUsage(int argc, char** argv, const std::string& program) {
  std::string usage = "usage: " + program + kUsage;
  // The window program's paragraph goes right after the first newline, which ends the "usage:
  // <program> RUN-LINE ..." line, so it comes before the processor's description; kUsage always
  // holds a newline, so find never fails here.
  if (program == kWindowProgramName) usage.insert(usage.find('\n') + 1, kWindowProgram);
  const auto status =
      vexo::common::AnswerUsage(argc, argv, program.c_str(), usage.c_str(), ProcessStatus(kExitNoRun));
  // Whoever started the processor reads a refused command line's code.
  if (status && *status != 0) platform::process::reportExitCode(kExitNoRun);
  // An empty result means the command line is one to run, and the caller goes on to start it.
  return status;
}

}  // namespace kestrun
