// The command-line front of the run preparation: a stored report of a
// workstation's report set is loaded as for a Print, the report manager's
// run preparation runs on it with the request's answers in place of the
// header comment and printing choices dialogs, the launcher's lines complete
// the Communication file, and the processor command line is built. Used by
// vexo-run-report, the tests and the benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths/file_in_use.h"
#include "platform/paths/files.h"
#include "vexos/printing/print_choices.h"
#include "vexos/store/workstation_config.h"

namespace vexo::runfront {

enum class OutputKind { Printer, Pdf, Text, Screen, Delimited };
// The answer to "Print file already exists": refuse the run, put the run's
// report in the file's place once the run succeeds, or append to it.
enum class ExistingFile { Refuse, Replace, Append };

struct RunRequest {
  std::string DataFolder;
  char Family = 'C';           // C cases, D docket calendar, T transactions, W revenue allocation
  int ReportNumber = 0;
  std::string SetNumber;       // the workstation whose report set holds the report ("01")

  // The printing choices.
  OutputKind Output = OutputKind::Text;
  std::string OutputPath;      // the file; for Printer the printer's name (empty: the selected one)
  ExistingFile Existing = ExistingFile::Refuse;
  char Orientation = 'R';      // R portrait, C landscape, D the third choice
  int PageLength = 66;
  bool ExportHeaders = false;  // "Col headers" of a data file
  // The header comment.
  std::string HeaderComment;
  bool MailLabels = false;     // a Mail Labels print: the labels marker, no comment

  // What VEXOS was started with and what the launcher adds.
  std::string WorkDate;        // file date YYMMDD (YY = year - 1980); empty: today
  // VEXOS's fourth argument, an output address; "@" ticks the choices'
  // "Email" box instead (the configured sender).
  std::string EmailAddress;
  bool Unattended = false;     // "##" in columns 19-20, as the report stacker writes
  bool Delayed = false;        // "DELAYD" in columns 1-6
  bool PrepareOnly = false;    // prepared for a processor started later, by someone else
  bool PageCountPass = false;  // end mark ","
  std::optional<int> ExcludedValuesStartPage;  // end mark ";" + page + ";"
  std::optional<std::string> Title;            // the report's name as the run carries it
  // The answer to the launcher's question whether a report with per-cent
  // columns and a financial range prints its addendum (a second run).
  bool Addendum = false;
  // The product's system options in place of the stored ones (Sysop.qc).
  std::optional<bool> MonthFirstDates;
  std::optional<std::array<int, 3>> LabelTabs;

  // Where the programs' resources and the office's settings are.
  std::string ProgramFolder;   // empty: this program's folder
  std::string RegistryFile;    // empty: the VEXO_REGISTRY file (or the user's)
  std::string Processor;       // empty: the report processor in the program folder
  std::optional<std::vector<std::string>> Printers;  // the installed printers; default: the given source's
};

// The run cannot be prepared; the text says why (and what the preparation said).
class RunFrontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PreparedRun {
  std::string RunLine;          // with blanks, end mark included
  std::string CommFilePath;     // in the run folder (common/run_files/run_folder.h)
  std::string DataFolder;       // the office's, as the registry names it
  std::string CommFileText;     // the file's bytes as written
  // The version written: once the processor has freed the name, another run
  // may hold a file under it, which is never this run's to remove.
  platform::paths::FileStamp CommFileStamp;
  std::vector<std::string> Arguments;  // the processor's parameters (the run line as sent, with 0x84)
  std::string Program;                 // the processor
  std::string CommandText;             // program and parameters as a delayed run stores them
  std::string ReportName;              // line 1 of the Communication file
  printing::PrintChoices Choices;
  // The run's files held from their making (Communication file, prepared
  // definition, screen file): handed to the processor StartProcessor starts,
  // and held here until it has ended.
  std::vector<std::shared_ptr<platform::paths::InUseLock>> Holds;
};

// Prepares the run. `printers` lists the installed printers unless the
// request gives them (none: no printer). Raises RunFrontError; a failed or
// cancelled preparation leaves no Communication file.
PreparedRun PrepareRun(const RunRequest& request, store::PrinterSource* printers = nullptr);

// Starts `kestrun` with the prepared run, waits for it and gives its 32-bit
// exit code (the 8-bit status when it reported none). Raises when it cannot
// be started.
std::int32_t StartProcessor(const std::string& kestrun, const PreparedRun& run,
                            const std::vector<std::pair<std::string, std::string>>& environment = {});

// The files of a run that nothing will start again, once its processor has
// ended or could not be started: a delayed run and a page-count pass keep
// the Communication file with the definition beside it (and a page-count
// pass the main report, for its second run), which a pass started on its own
// hands to no one. They go, and so does the report file the printing
// choices made while it is still empty; a file of the user's stays.
void DropRunFiles(const PreparedRun& run);

// What a run through the report manager's own Print gave.
struct LaunchedRun {
  std::int32_t ExitCode = 0;               // the last run's (its 8-bit status when it reported none)
  std::optional<std::int32_t> PageCount;   // an addendum report: the first run's last page
  std::vector<std::string> Commands;       // each run's command as stored or started
};

// Runs the report as the report manager's Print (or Mail Labels) does: the
// manager opened on the family with the user's rights, the report selected,
// the run dispatch with its checks, the preparation (the request answering
// its dialogs and the addendum question) and the processor launch; the last
// run is waited for here. Raises RunFrontError when nothing was started.
LaunchedRun LaunchRun(const RunRequest& request, store::PrinterSource* printers = nullptr);

// Today as a file date.
std::string TodayFileDate();

}  // namespace vexo::runfront
