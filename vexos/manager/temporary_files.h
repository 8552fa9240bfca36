// The manager's "Delete All Temporary Files": the work files that report
// runs leave in the data folder, deleted unless still held by a running
// report processor or dated today (a sort work or docket index file whose
// run is gone is deleted whatever its date: runs hold those while they need
// them), and the staging and lock files of killed runs beside their outputs
// in every folder the reports print to.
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
// (common/abandoned_work_files.h), or it is a file the office keeps other
// than a run's work file (common/kept_files.h); the count of files deleted.
int DeleteTemporaryFiles(const std::string& dataFolder, const std::string& workstationId,
                         const common::Date& today, const common::FormatSettings& format);

// The staging files that report runs killed before their end left beside
// their outputs in `folders` (see platform/paths/staged_file.h), removed
// when no run writes them any more; a join such a run left unfinished is
// taken back first, unless a run is writing that output. The main reports
// kept for an addendum whose print has ended (common/addendum_pdf.h) and the
// writers' lock files nobody holds go too (platform/paths/files.h). The
// count removed.
int DeleteStagingLeftovers(const std::vector<std::string>& folders);

// `TVEXOF.DeleteAllScratchFiles1Click`: the above for today (the staging
// files in `outputFolders`, each folder once), then the information box with
// the count.
void DeleteAllScratchFiles(const std::string& dataFolder, const std::string& workstationId,
                           const common::FormatSettings& format, const std::vector<std::string>& outputFolders = {});

}  // namespace vexo::manager
