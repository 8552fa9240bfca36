// What runs leave in their run folder (the data folder, or a server office's
// folder of the user's own) and the clean-up that takes it once nothing holds
// it, whatever its date.
//
// A run's files are held (platform/paths/file_in_use.h) for as long as the
// run needs them: its launcher holds its prepared definition, Communication
// file and screen file from their making and hands the holds to its
// processor, which holds them while it runs; the record engine holds a work
// file from its making, and the run itself from then on. So a file of a run
// that nothing holds belongs to a run that is gone (killed, or ended without
// its clean-up). The clean-up takes only the program's own names (a
// report-kind code and a four-character time name, the "stem" "VCAB12"; the
// set number; the program's extensions) and only what it can show is the
// program's: a work file of the record engine's own format, a work file the
// engine was making, an empty screen file, and a Communication file only
// beside the prepared definition the launcher made for it
// (common/run_files/prepared_definition.h): one without (a peer's) stays, as
// do the files a definition says are kept for later.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexo::common {

// The program's own names in a run folder.
enum class RunFileKind {
  CommunicationFile,   // stem + ".txt"
  PreparedDefinition,  // stem + ".def"
  WorkFile,            // stem + set + ".SRT", ".SR2" or ".IDX"
  WorkFileInMaking,    // "." + a work file's name + "." + process + "-" + serial + ".new" (the engine's)
  ScreenFile,          // stem + set, no extension
};
struct RunFileName {
  RunFileKind kind;
  std::string stem;  // "VCAB12"
};
// The kind and stem of `name`, or nothing when it is no name of the program's
// (letters of any case; a set number is two characters other than "." and
// blanks).
std::optional<RunFileName> RunFileNameOf(std::string_view name);

// True when a file of the run named by `stem` stands in `runFolder`: its
// Communication file, prepared definition, work files with any set number or
// work files in making (a screen file is no file of that run). A launcher
// claims a time name only while this is false.
bool RunStemInUse(const std::string& runFolder, std::string_view stem);

// What the clean-up is told from outside.
struct LeftRunFilesRules {
  // A run kept for a schedule (KeptFor::Schedule) whose Communication file
  // is `commFile` (its status given) goes when this says the schedule no
  // longer wants it (the stored schedule names another run, and the files
  // are the user's). Empty: such runs are always kept.
  std::function<bool(const std::string& commFile, const struct stat& status)> scheduleDropped;
};

// Removes what gone runs left in `runFolder` and nothing holds: work files,
// work files in making, empty screen files, and Communication files with
// their prepared definitions (a definition alone too) unless kept for later.
// The count of files removed.
int RemoveLeftRunFiles(const std::string& runFolder, const LeftRunFilesRules& rules = {});

}  // namespace vexo::common
