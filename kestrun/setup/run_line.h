// The processor command line and its run line: the fixed-column text that
// names the report set, the Communication file, the output and the page
// format, with the two-run end marks and the e-mail request.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/date.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

// Reads one of the product's registry values: a Host value, or with
// `fromAlias` a value of the data alias. Gives "" when the value is missing.
using SettingReader = std::function<std::string(const std::string& name, bool fromAlias)>;

// The run line cannot be run (too short, not a number where one is needed,
// a name that leaves its folder, an unknown family). The text says why.
class RunLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The byte the run line travels with in place of each blank.
inline constexpr char kRunLineBlank = static_cast<char>(0x84);
// Columns the processor needs at the least: everything up to the first
// character of the Communication file's name.
inline constexpr int kMinimumRunLineLength = 139;
inline constexpr char kScreenOutputText[] = "NONE (PRINTING TO SCREEN)";
inline constexpr char kDeveloperCopyName[] = "vcdel2.txt";

enum class ParseOutcome {
  Run,        // the run line was read; set-up goes on
  NoRunLine,  // the developer test path: a file was copied, nothing runs
  Refused,    // the user would not go on without e-mail: the application ends
};

// Every byte 0x84 turned back into a blank.
std::string DecodeRunLine(std::string_view parameter);

// True when the processor's first parameter is an unattended run line ("##"
// in columns 19-20), also one that cannot be run otherwise: nobody is there
// to answer a dialog or press Exit.
bool IsUnattendedRunLine(std::string_view parameter1);

// True when the processor's parameters ask for printer or PDF output (a
// printing device), as ParseRunLine decides it: before anything else is read.
bool AsksForPrintingDevice(std::string_view parameter1, std::string_view parameter2);

// Decodes state.Arguments into state.Line, state.Email and the page seeds
// (state.Page), using state.Program for the data folder and the developer
// setting and `today` for a delayed run. The run date of a file date that
// does not exist falls back with its message (through the UI service).
// Raises RunLineError for a run line that cannot be run; one refused for its
// family, set, page length or run folder still names its Communication file
// and the print or PDF file it names (where a run could write it) in
// state.Line, for the run's end to remove them.
ParseOutcome ParseRunLine(RunState& state, const SettingReader& readSetting,
                          const vexo::common::Date& today);

// Reads VEXO_Email and VEXO_AutoEmailFrom: true when at least one e-mail
// method is enabled.
bool ReadEmailSettings(EmailSettings& email, const SettingReader& readSetting);

// The delimiter of a delimited export by the registry value QuotePipe:
// "Pipe" 0, "Tab" 2, anything else 1 (quoted comma).
int ExportDelimiterOf(const std::string& quotePipe);

// An output path taken from the run line or the command line: a full Linux
// path without "." or ".." parts, or a relative one that is then placed
// inside the data folder. Windows drive names, files the programs keep (see
// common/run_files/kept_files.h), anything but a regular file or a new name (a
// folder, a named pipe, a device, a link that leads nowhere) and the places
// the printing choices refuse (common/run_files/output_places.h: the program folder,
// the data folder itself, the home folder's hidden settings; links
// resolved) are refused. Raises RunLineError. With `seen`, what stands at
// the path is looked at on both sides of its judgement and given there (a
// change meanwhile is refused), for the run to hold its file to.
std::string CheckedOutputPath(const std::string& name, const ProgramSettings& program, const char* what,
                              platform::paths::PlaceSeen* seen = nullptr);

// The same judgement of an output file as it stands now, when the run opens it
// and puts it in place: why `path` may not be written, or nothing.
std::optional<std::string> OutputFileRefusal(const std::string& path, const ProgramSettings& program,
                                             const char* what);
// The judgement of a file of the run's own folder (the screen file): inside
// `runFolder`, not a link, not a file the programs keep, a regular file or a
// new name.
std::optional<std::string> RunFolderFileRefusal(const std::string& path, const std::string& runFolder,
                                                const char* what);

// True when `path` is one of the developer test files (the Communication
// file or a work file named like the configured developer test file), which
// the processor keeps. Always false while the developer setting is off.
bool IsDeveloperFile(const ProgramSettings& program, const std::string& path);

}  // namespace kestrun::setup
