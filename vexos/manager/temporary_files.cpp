#include "vexos/manager/temporary_files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include "common/run_files/abandoned_work_files.h"
#include "common/run_files/kept_files.h"
#include "common/run_files/kept_main_report.h"
#include "common/run_files/run_folder.h"
#include "platform/paths/file_in_use.h"
#include "platform/paths/made_files.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"

namespace vexo::manager {

namespace {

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
  return {"*.srt", "v??dat??.tmp", "V?????" + literal(workstationId), "VD*.idx"};
}

int DeleteTemporaryFiles(const std::string& dataFolder, const std::string& workstationId,
                         const common::Date& today, const common::FormatSettings& format) {
  const std::string todayText = common::DateToStr(today, format);
  int count = 0;
  for (const std::string& pattern : TemporaryFilePatterns(workstationId)) {
    for (const std::string& name : plainFiles(dataFolder)) {
      if (!nameMatches(pattern, name)) continue;
      const std::string path = platform::paths::join(dataFolder, name);
      if (!isRunFile(path)) continue;
      // A file that a running processor holds belongs to it. A work file
      // that runs hold for as long as they need it, held by none, is a gone
      // run's, whatever its date; any other file of today may belong to a run
      // that is still going.
      if (platform::paths::isInUse(path)) continue;
      if (common::IsMarkedWorkFileName(name) ? !common::IsAbandonedWorkFile(path)
                                             : IsFileDated(todayText, path, format)) {
        continue;
      }
      if (::unlink(path.c_str()) == 0) ++count;
    }
  }
  return count;
}

int DeleteStagingLeftovers() { return platform::paths::removeFilesLeftByEndedWriters(); }

void DeleteAllScratchFiles(const std::string& dataFolder, const std::string& workstationId,
                           const common::FormatSettings& format) {
  // The work files lie in the run folder: the data folder, or a local
  // folder for a server office (one that cannot be made holds nothing).
  int count = 0;
  try {
    count = DeleteTemporaryFiles(common::RunFolder(dataFolder), workstationId, common::Date::today(), format);
  } catch (const std::runtime_error&) {
  }
  // The main reports that prints killed between their runs kept in the
  // user's private run folder, unless dated today (a print may be under way).
  const std::string today = common::DateToStr(common::Date::today(), format);
  count += common::ClearKeptMainReports(
      dataFolder, [&](const std::string& path) { return IsFileDated(today, path, format); });
  count += DeleteStagingLeftovers();
  platform::ui::showInformation(std::to_string(count) + " temporary VEXO report files have been successfully deleted.");
}

}  // namespace vexo::manager
