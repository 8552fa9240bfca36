#include "vexos/manager/temporary_files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <future>
#include <stdexcept>

#include "common/run_files/kept_files.h"
#include "common/run_files/left_run_files.h"
#include "common/run_files/kept_main_report.h"
#include "common/run_files/run_folder.h"
#include "platform/paths/append_note.h"
#include "platform/paths/file_in_use.h"
#include "platform/paths/made_files.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/manager/delayed_run_files.h"

namespace vexo::manager {

namespace {

constexpr char kCaseManagerSortStem[] = "RVCM1";

// `text` with the pattern characters escaped, so it matches only itself.
std::string literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// `name` matches `pattern` as the system's name patterns match: without
// regard to case, and a "?" stands for one character other than a point, so
// "V?????01" names eight characters without an extension (never "VexoX.01").
bool nameMatches(const std::string& pattern, const std::string& name) {
  std::string glob;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      glob += pattern.substr(i++, 2);
    } else if (pattern[i] == '?') {
      glob += "[!.]";
    } else {
      glob += pattern[i];
    }
  }
  return ::fnmatch(glob.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

// A file the office keeps (a record file, report set, settings or stack
// file, the main-menu list...) is never a run's leftover, whatever its name.
bool isRunFile(const std::string& path) {
  const auto kind = common::KeptFileKind(path);
  return !kind || *kind == common::kWorkFileKind;
}

// The names of the plain files in `folder` (links and folders are never work
// files of a run, and deleting one could reach elsewhere).
std::vector<std::string> plainFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st;
    const std::string name = entry->d_name;
    if (::lstat(platform::paths::join(folder, name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace

std::string FileDateText(const std::string& path, const common::FormatSettings& format) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  std::tm local{};
  const std::time_t changed = st.st_mtim.tv_sec;
  if (!::localtime_r(&changed, &local)) return {};
  return common::DateToStr({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, format);
}

bool IsFileDated(const std::string& dateText, const std::string& path, const common::FormatSettings& format) {
  const std::string date = FileDateText(path, format);
  return !date.empty() && date == dateText;
}

std::vector<std::string> TemporaryFilePatterns(const std::string& workstationId) {
  return {"vcsdat??.tmp", "vdcdat??.tmp", "vtrdat??.tmp", "vradat??.tmp", "vcmdat??.tmp",
          "V?????" + literal(workstationId)};
}

int DeleteTemporaryFiles(const std::string& runFolder, const std::string& workstationId,
                         const common::Date& today, const common::FormatSettings& format,
                         const std::optional<std::string>& scheduledCommand) {
  common::LeftRunFilesRules rules;
  if (scheduledCommand) {
    // A run kept for a schedule goes once the stored schedule names another
    // run (it was turned off or replaced, and its files stayed): only the
    // user's own, since another user's schedule is not known here.
    const std::string scheduled = DelayedRunCommFileName(*scheduledCommand);
    rules.scheduleDropped = [scheduled](const std::string& commFile, const struct stat& st) {
      return st.st_uid == ::geteuid() && platform::paths::fileName(commFile) != scheduled;
    };
  }
  int count = common::RemoveLeftRunFiles(runFolder, rules);

  const std::string todayText = common::DateToStr(today, format);
  for (const std::string& pattern : TemporaryFilePatterns(workstationId)) {
    for (const std::string& name : plainFiles(runFolder)) {
      if (!nameMatches(pattern, name)) continue;
      const std::string path = platform::paths::join(runFolder, name);
      if (!isRunFile(path)) continue;
      // A screen output is one of the program's own names; a report set copy
      // of today, or a screen output, may belong to a run still going.
      const auto own = common::RunFileNameOf(name);
      const bool screen = pattern.front() == 'V';
      if (screen && (!own || own->kind != common::RunFileKind::ScreenFile)) continue;
      if (IsFileDated(todayText, path, format)) continue;
      count += platform::paths::removeUnheld(path) == platform::paths::Removal::Removed;
    }
  }
  // The case manager's sort file, which the report manager makes anew for
  // each such report: a handle on it holds its shared-memory file.
  for (const std::string& name : plainFiles(runFolder)) {
    if (!platform::paths::equalsIgnoreCase(name, kCaseManagerSortStem + workstationId + ".SRT")) continue;
    const std::string path = platform::paths::join(runFolder, name);
    if (platform::paths::isInUse(path + "-shm")) continue;
    count += platform::paths::removeUnheld(path, [](int, const struct stat& st) { return st.st_nlink == 1; }) ==
             platform::paths::Removal::Removed;
  }
  return count;
}

platform::paths::LeftFilesSweep DeleteStagingLeftovers(std::chrono::milliseconds limit,
                                                       const platform::paths::FolderOpener& opener) {
  // The lock files of writers killed while they held them go too: they are
  // the user's own, and nothing holds them.
  platform::paths::removeLocksLeftByEndedWriters();
  // Files that appends killed halfway left longer are cut back to their old
  // length, in the same time: they are not counted, since none goes.
  // Both looks run at once, so folders that do not answer cost one limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto cuts = std::async(std::launch::async,
                         [deadline, opener] { return platform::paths::cutBackAppendsLeftInEveryFolder(deadline, opener); });
  platform::paths::LeftFilesSweep sweep = platform::paths::sweepFilesLeftByEndedWriters(limit, opener);
  for (const std::string& folder : cuts.get()) {
    if (std::find(sweep.skipped.begin(), sweep.skipped.end(), folder) == sweep.skipped.end()) {
      sweep.skipped.push_back(folder);
    }
  }
  return sweep;
}

std::string SkippedFoldersText(const std::vector<std::string>& skipped) {
  std::string text;
  for (const std::string& folder : skipped) {
    if (!text.empty()) text += "\r";
    text += "The folder " + folder + " did not answer; what runs left there was not removed.";
  }
  return text;
}

void DeleteAllScratchFiles(const std::string& dataFolder, const std::string& workstationId,
                           const common::FormatSettings& format, const std::optional<std::string>& scheduledCommand,
                           std::chrono::milliseconds answerLimit, const platform::paths::FolderOpener& opener) {
  // The run's files lie in the run folder: the data folder, or a local
  // folder for a server office (one that cannot be made holds nothing).
  int count = 0;
  std::string runFolder;
  try {
    runFolder = common::RunFolder(dataFolder);
    count = DeleteTemporaryFiles(runFolder, workstationId, common::Date::today(), format, scheduledCommand);
  } catch (const std::runtime_error&) {
  }
  // The main reports that prints killed between their runs kept in the
  // user's private run folder: a print under way holds its Communication
  // file from its first run to its second.
  count += common::ClearKeptMainReports(dataFolder, [&runFolder](const std::string& path) {
    const std::string stem = platform::paths::fileName(path).substr(0, platform::paths::fileName(path).rfind('.'));
    return !runFolder.empty() && platform::paths::isInUse(platform::paths::join(runFolder, stem + ".txt"));
  });
  const platform::paths::LeftFilesSweep sweep = DeleteStagingLeftovers(answerLimit, opener);
  count += sweep.removed;
  platform::ui::showInformation(std::to_string(count) + " temporary VEXO report files have been successfully deleted.");
  if (!sweep.skipped.empty()) platform::ui::showWarning(SkippedFoldersText(sweep.skipped));
}

}  // namespace vexo::manager
