// Work files whose run is gone.
#include "common/run_files/abandoned_work_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <ctime>

#include "common/run_files/kept_files.h"
#include "platform/paths/file_in_use.h"
#include "platform/paths/paths.h"

namespace vexo::common {
namespace {

constexpr std::array<const char*, 3> kMarkedExtensions = {".srt", ".sr2", ".idx"};

}  // namespace

bool IsMarkedWorkFileName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  for (const char* extension : kMarkedExtensions) {
    if (platform::paths::equalsIgnoreCase(name.substr(dot), extension)) return true;
  }
  return false;
}

bool IsAbandonedWorkFile(const std::string& path) {
  if (!IsMarkedWorkFileName(platform::paths::fileName(path))) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The record engine makes the file under another name and renames it into
  // place: its last change is the moment it was made.
  if (std::time(nullptr) - st.st_mtim.tv_sec < kNewWorkFileSeconds) return false;
  if (platform::paths::isInUse(path)) return false;
  const auto kind = KeptFileKind(path);
  return kind && *kind == kWorkFileKind;
}

int RemoveAbandonedWorkFiles(const std::string& folder) {
  int removed = 0;
  for (const std::string& name : platform::paths::entryNames(folder)) {
    const std::string path = platform::paths::join(folder, name);
    if (IsAbandonedWorkFile(path) && ::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace vexo::common
