// The manager's "Delete All Temporary Files": what runs left in the run
// folder (the data folder, or a server office's folder of the user's own)
// that nothing holds any more, whatever its date
// (common/run_files/left_run_files.h); the report set copies and screen
// outputs of the program's own names, held by nothing and not dated today; the case manager's sort file when nothing
// holds it; the main reports of prints killed between their runs, once
// nothing holds the print (its Communication file); and the files that
// killed runs of this user left beside their outputs, as the runs noted them.
// Never a file judged by its name or its date alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <chrono>

#include "common/date.h"
#include "common/format_settings.h"
#include "platform/paths/made_files.h"

namespace vexo::manager {

// The file's date (its last change, local time) as a short date text; ""
// when the file cannot be read.
std::string FileDateText(const std::string& path, const common::FormatSettings& format);

// `IsFileDated`: true when the file's date, as a short date text, equals `dateText`.
bool IsFileDated(const std::string& dateText, const std::string& path, const common::FormatSettings& format);

// The name patterns of the files that go by their date: report
// set copies of any set, this workstation's screen outputs (a screen file's
// own name besides: common/run_files/left_run_files.h). The workstation id
// stands for itself, never as a wildcard.
std::vector<std::string> TemporaryFilePatterns(const std::string& workstationId);

// The clean-up of the run folder `runFolder`: what gone runs left and nothing
// holds (a run kept for a schedule only when `scheduledCommand`, the stored
// delayed run's processor command, names another run and its files are the
// user's; with no schedule known, such runs stay), the files of the date
// patterns that nothing holds and that are not dated `today`, and the case
// manager's sort file of this workstation when nothing holds it. Never a
// file the office keeps (common/run_files/kept_files.h) other than a run's
// work file. The count of files deleted.
int DeleteTemporaryFiles(const std::string& runFolder, const std::string& workstationId,
                         const common::Date& today, const common::FormatSettings& format,
                         const std::optional<std::string>& scheduledCommand = std::nullopt);

// The files that report runs and settings writes of this user killed before
// their end left beside their outputs, exactly as they noted them
// (platform/paths/made_files.h): each noted folder is given `limit` to
// answer, and one that does not (a mount whose server is gone) is skipped
// and named in the result, its records kept. Files that appends killed
// halfway left longer are cut back to their old length first
// (platform/paths/append_note.h); they are not counted, since none goes.
platform::paths::LeftFilesSweep DeleteStagingLeftovers(
    std::chrono::milliseconds limit = platform::paths::kFolderAnswerLimit,
    const platform::paths::FolderOpener& opener = {});

// The warning of the folders a sweep skipped; "" when none was.
std::string SkippedFoldersText(const std::vector<std::string>& skipped);

// `TVEXOF.DeleteAllScratchFiles1Click`: the above for today in the office's
// run folder, what killed runs and writes left, and the main reports of
// prints that nothing holds any more (common/run_files/kept_main_report.h),
// then the information box with the count, and a warning naming the folders
// that did not answer. `scheduledCommand` as above.
// `answerLimit` and `opener` as for DeleteStagingLeftovers.
void DeleteAllScratchFiles(const std::string& dataFolder, const std::string& workstationId,
                           const common::FormatSettings& format,
                           const std::optional<std::string>& scheduledCommand = std::nullopt,
                           std::chrono::milliseconds answerLimit = platform::paths::kFolderAnswerLimit,
                           const platform::paths::FolderOpener& opener = {});

}  // namespace vexo::manager
