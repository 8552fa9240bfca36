// The sort work files, second sort files and docket index files that report
// runs killed before their end left in the run folder. A run marks each of
// these files as in use for as long as it needs it (platform/paths/
// file_in_use.h), so a file nobody marks belongs to no run any more,
// whatever its date: the next run and the manager's clean-up remove it.
#pragma once

#include <string>

namespace vexo::common {

// How long a work file a run has just made counts as that run's: the run
// marks it right after it makes it, and a clean-up must not take it between.
inline constexpr int kNewWorkFileSeconds = 60;

// True for the names of the work files a run marks as in use (".SRT",
// ".SR2", ".IDX", any letter case).
bool IsMarkedWorkFileName(const std::string& name);

// True when `path` is a plain file of that kind, no process marks it as in
// use, it is not one that a run has just made, and it is no file the office
// keeps (common/run_files/kept_files.h).
bool IsAbandonedWorkFile(const std::string& path);

// Removes every abandoned work file of `folder`; the count removed.
int RemoveAbandonedWorkFiles(const std::string& folder);

}  // namespace vexo::common
