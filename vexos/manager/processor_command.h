// The processor command line of a prepared run: the report processor, the
// run line (with the two-run page-count marks), the PDF path, VEXOS's own
// fourth argument and "@" for a report to be e-mailed; and the same as the
// one text a delayed run stores.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexo::manager {

inline constexpr char kProcessorProgram[] = "kestrun";
inline constexpr char kDelayedRunDate[] = "DELAYD";

// The marks of a report with a percentage addendum (`PageCountHandoff`).
enum class PageCountMark { None, FirstRun, SecondRun };

// The report processor beside VEXOS.
std::string ProcessorProgram(const std::string& programFolder);

struct ProcessorCommandInput {
  std::string program;           // the report processor (ProcessorProgram)
  std::string runLine;           // as sent (blanks as 0x84)
  bool delayed = false;          // the run line's date becomes "DELAYD"; no page-count mark
  bool pdfOutput = false;        // the printing choices asked for a PDF file
  std::string pdfPath;
  bool stackerCall = false;      // VEXOS was started by the report stacker
  std::string fourthArgument;    // VEXOS's own fourth argument (an output path or an address)
  bool email = false;            // the printing choices asked for e-mail
  PageCountMark mark = PageCountMark::None;
  int pageNumber = 0;            // the first run's last page, for the second run
};

struct ProcessorCommand {
  std::vector<std::string> arguments;  // the program first
  std::string text;                    // words joined by blanks; the fourth argument and words with blanks quoted
  bool pdfOutput = false;              // also set by a stacker call's fourth argument naming a PDF file
  std::string pdfPath;
};

ProcessorCommand BuildProcessorCommand(const ProcessorCommandInput& input);

// Splits a stored command line (ProcessorCommand::text) into its words:
// blanks separate words, a part in double quotes keeps its blanks (the quotes
// are dropped). Nothing, with `error`, for a quote that is not closed.
std::optional<std::vector<std::string>> SplitCommandLine(const std::string& text, std::string& error);

}  // namespace vexo::manager
