// The manager's "Delete All Temporary Files": the work files that report
// runs leave in the data folder, deleted unless dated today or still held by
// a running report processor.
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
// (without regard to case; a "?" never stands for a point) unless it is dated
// `today`, a running report holds it, or it is a file the office keeps other
// than a run's work file (common/kept_files.h); the count of files deleted.
int DeleteTemporaryFiles(const std::string& dataFolder, const std::string& workstationId,
                         const common::Date& today, const common::FormatSettings& format);

// `TVEXOF.DeleteAllScratchFiles1Click`: the above for today, then the
// information box with the count.
void DeleteAllScratchFiles(const std::string& dataFolder, const std::string& workstationId,
                           const common::FormatSettings& format);

}  // namespace vexo::manager
