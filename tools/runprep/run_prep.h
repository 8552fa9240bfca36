// Run preparation for the report processor, as the report manager does it:
// the run line and the Communication file of one report of a report set,
// and the processor command line that starts the run. Used by the tests,
// the demo job and the vexo-run-report tool until the report manager runs
// reports itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexo::runprep {

enum class OutputKind { Printer, Pdf, Text, Screen, Delimited };

struct RunRequest {
  std::string DataFolder;
  char Family = 'C';          // C cases, D docket calendar, T transactions, W revenue allocation
  int ReportNumber = 0;
  std::string SetNumber;       // the workstation id of the report set ("01")
  OutputKind Output = OutputKind::Text;
  std::string OutputPath;      // text, data or PDF file; the printer's name for Printer
  bool Unattended = false;     // "##" in columns 19-20
  bool Delayed = false;        // "DELAYD" in columns 1-6
  std::string WorkDate;        // file date YYMMDD (YY = year - 1980); empty: today
  int PageLength = 66;
  char Orientation = 'R';      // R portrait, C landscape, D dot matrix
  std::string HeaderComment;
  bool MailLabels = false;     // the header comment is the mailing-labels marker
  std::optional<std::string> Title;  // default: the report's name in the set's directory
  std::optional<int> Subtype;        // default: the type digit in the set's directory (T, W)
  std::string EmailAddress;    // "" none; "@" the configured sender
  bool PageCountPass = false;  // end mark ","
  std::optional<int> ExcludedValuesStartPage;  // end mark ";" + page + ";"
  // The product's system options: PrepareRun takes them from the office's
  // Sysop.qc, as the report manager does; a value given here takes the
  // place of the stored one.
  std::optional<bool> UniqueCaseSuffix;
  std::optional<bool> MonthFirstDates;
  std::optional<std::string> ExcludeZero;
  std::optional<std::array<int, 3>> LabelTabs;  // characters; 0: no column
  bool ExportHeaders = false;
  // Revenue allocation: revenue is allocated by billing employee.
  bool BillingEmployeeAllocation = false;
};

struct PreparedRun {
  std::string RunLine;          // with blanks, end mark included
  std::string CommFilePath;     // in the data folder
  std::string CommFileText;     // the file's bytes as written
  std::vector<std::string> Arguments;  // the processor's parameters (run line as sent, with 0x84)
  // What could not be read and was left out (the run goes on without it),
  // as the report manager would have shown it.
  std::vector<std::string> Warnings;
};

// Reads the report's definition, directory entry and annotation from its
// report set file and the office's system options, and writes the
// Communication file as the report manager writes it. Raises std::runtime_error naming what
// is missing or does not fit (an output path longer than the run line's 42
// characters that does not lie in the data folder, an unknown report).
PreparedRun PrepareRun(const RunRequest& request);

// The run line of a request, without the Communication file's name and end
// mark (columns 1-138), and the time name used for names.
std::string RunLineColumns(const RunRequest& request, const std::string& timeName, std::string& outputField);

// Starts `kestrun` with the prepared run, waits for it and gives its 32-bit
// exit code (the 8-bit status when it reported none). Raises when it cannot
// be started.
std::int32_t StartProcessor(const std::string& kestrun, const PreparedRun& run,
                            const std::vector<std::pair<std::string, std::string>>& environment = {});

// Today as a file date.
std::string TodayFileDate();

}  // namespace vexo::runprep
