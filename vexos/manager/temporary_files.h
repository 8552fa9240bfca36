// The manager's "Delete All Temporary Files": the work files that report
// runs leave in the data folder, deleted unless still held by a running
// report processor or dated today (a sort work or docket index file whose
// run is gone is deleted whatever its date: runs hold those while they need
// them), and the files that killed runs of this user left beside their
// outputs, as the runs noted them (never a file judged by its name there).
#pragma once

#include <string>
#include <vector>

#include "common/date.h"
#include "common/format_settings.h"

namespace vexo::manager {

// The file's date (its last change, local time) as a short date text; ""
// when the file cannot be read.
std::string FileDateText(const std::string& path, const common::FormatSettings& format);

// `IsFileDated`: true when the file's date, as a short date text, equals `dateText`.
bool IsFileDated(const std::string& dateText, const std::string& path, const common::FormatSettings& format);

// The name patterns in the order they are cleaned: sort work files, report
// set file copies, this workstation's screen output and run files, docket
// index files. The workstation id stands for itself, never as a wildcard.
std::vector<std::string> TemporaryFilePatterns(const std::string& workstationId);

// Deletes every plain file of `dataFolder` whose name matches a pattern
// (without regard to case; a "?" never stands for a point) unless a running
// report holds it, it is dated `today` and is not an abandoned work file
// (common/run_files/abandoned_work_files.h), or it is a file the office keeps other
// than a run's work file (common/run_files/kept_files.h); the count of files deleted.
int DeleteTemporaryFiles(const std::string& dataFolder, const std::string& workstationId,
                         const common::Date& today, const common::FormatSettings& format);

// The files that report runs and settings writes of this user killed before
// their end left beside their outputs, exactly as they noted them
// (platform/paths/made_files.h). The count removed.
int DeleteStagingLeftovers();

// `TVEXOF.DeleteAllScratchFiles1Click`: the above for today, what killed
// runs and writes left, and the main reports of prints
// killed between their runs (common/run_files/kept_main_report.h) not dated today, then
// the information box with the count.
void DeleteAllScratchFiles(const std::string& dataFolder, const std::string& workstationId,
                           const common::FormatSettings& format);

}  // namespace vexo::manager
