// Where a report output may go.
#include "common/run_files/output_places.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/paths/paths.h"

namespace vexo::common {
namespace {

namespace fs = std::filesystem;
using platform::paths::equalsIgnoreCase;

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The path with every link of its existing part resolved.
std::string resolved(const std::string& path) {
  std::error_code ec;
  std::string text = fs::weakly_canonical(fs::path(path), ec).string();
  if (ec) text = fs::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Folders compare without regard to case, as the product's folders always did.
bool sameOrBelow(const std::string& path, const std::string& base) {
  if (equalsIgnoreCase(path, base)) return true;
  const std::string prefix = base == "/" ? base : base + "/";
  return path.size() > prefix.size() && equalsIgnoreCase(path.substr(0, prefix.size()), prefix);
}

// The same folders told by the file system itself: a folder mounted a second
// time elsewhere (a bind mount) has another path but the same device and
// inode. `below` also takes every folder under `base`.
bool sameFolderInFact(const std::string& folder, const std::string& base, bool below) {
  struct stat baseStat;
  if (::stat(base.c_str(), &baseStat) != 0) return false;
  for (fs::path at(folder); !at.empty(); at = at.parent_path()) {
    struct stat st;
    if (::stat(at.c_str(), &st) == 0 && st.st_dev == baseStat.st_dev && st.st_ino == baseStat.st_ino) return true;
    if (!below || at == at.parent_path()) break;
  }
  return false;
}

// True when a part of `relative` is hidden (begins with ".").
bool hasHiddenPart(const std::string& relative) {
  for (const auto& part : fs::path(relative)) {
    const std::string text = part.string();
    if (!text.empty() && text.front() == '.' && text != "." && text != "..") return true;
  }
  return false;
}

// The path as named, its "." and ".." parts and doubled or trailing "/" gone.
std::string tidied(const std::string& path) {
  std::string text = fs::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The data folder that `path` (as named, links not resolved) lies below, when
// a link leads it out of that folder; "" when none does.
std::string dataFolderLeft(const std::string& path, const ProductFolders& folders) {
  const std::string named = tidied(trimmed(path));
  const std::string destination = resolved(trimmed(path));
  for (const std::string& data : folders.DataFolders) {
    const std::string configured = trimmed(data);
    if (configured.empty()) continue;
    const std::string dataFolder = resolved(configured);
    const std::string plain = tidied(configured);
    const bool namedInside = sameOrBelow(named, plain) || sameOrBelow(named, dataFolder);
    if (namedInside && !sameOrBelow(destination, dataFolder)) return configured;
  }
  return {};
}

// `folder` is resolved; `name` is the file in it, "" for the folder alone.
OutputPlaceFault judgeResolved(const std::string& folder, const std::string& name, const ProductFolders& folders) {
  const std::string program = trimmed(folders.ProgramFolder);
  if (!program.empty() &&
      (sameOrBelow(folder, resolved(program)) || sameFolderInFact(folder, resolved(program), true))) {
    return OutputPlaceFault::ProductFolder;
  }
  for (const std::string& data : folders.DataFolders) {
    if (trimmed(data).empty()) continue;
    const std::string dataFolder = resolved(trimmed(data));
    if (equalsIgnoreCase(folder, dataFolder) || sameFolderInFact(folder, dataFolder, false)) {
      return OutputPlaceFault::ProductFolder;
    }
  }
  if (trimmed(folders.HomeFolder).empty()) return OutputPlaceFault::None;
  const std::string home = resolved(trimmed(folders.HomeFolder));
  if (!sameOrBelow(folder, home)) return OutputPlaceFault::None;
  const std::string below = folder.size() > home.size() ? folder.substr(home.size()) : std::string();
  return hasHiddenPart(below + "/" + name) ? OutputPlaceFault::HomeSettings : OutputPlaceFault::None;
}

// The first folder on the way to `path` that this user may not search (no
// execute permission): none of its files can be looked at. "" when none.
std::string unsearchableFolderOf(const std::string& path) {
  fs::path at;
  const fs::path parts = fs::path(path).parent_path();
  for (const auto& part : parts) {
    at /= part;
    if (::faccessat(AT_FDCWD, at.c_str(), X_OK, AT_EACCESS) != 0 && errno == EACCES) return at.string();
  }
  return {};
}

// The file itself, as the name leads to it: its folder, through a link the
// file the link names, and what it is.
OutputPlaceFault judgeFile(const std::string& path, const ProductFolders& folders) {
  const fs::path name(path);
  const OutputPlaceFault fault = judgeResolved(resolved(name.parent_path().string()), name.filename().string(), folders);
  if (fault != OutputPlaceFault::None) return fault;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return OutputPlaceFault::None;
    return errno == EACCES && !unsearchableFolderOf(path).empty() ? OutputPlaceFault::FolderNotSearchable
                                                                  : OutputPlaceFault::NotAFile;
  }
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const fs::path target = fs::canonical(name, ec);
    if (ec || ::stat(target.c_str(), &st) != 0) return OutputPlaceFault::NotAFile;  // leads nowhere, or loops
    const OutputPlaceFault leads = judgeResolved(target.parent_path().string(), target.filename().string(), folders);
    if (leads != OutputPlaceFault::None) return leads;
  }
  if (!S_ISREG(st.st_mode)) return OutputPlaceFault::NotAFile;
  // A file with another name (a hard link) may be a settings or record file
  // under that name: no path tells where the other name lies, so the file
  // itself is refused.
  return st.st_nlink > 1 ? OutputPlaceFault::NotAFile : OutputPlaceFault::None;
}

}  // namespace

OutputPlaceFault JudgeOutputFolder(const std::string& folder, const ProductFolders& folders) {
  const OutputPlaceFault fault = judgeResolved(resolved(trimmed(folder)), "", folders);
  if (fault != OutputPlaceFault::None) return fault;
  return dataFolderLeft(folder, folders).empty() ? OutputPlaceFault::None : OutputPlaceFault::LeavesDataFolder;
}

// Where the file leads is judged first: a place no report may go is said as
// such, whatever name leads there.
OutputPlaceFault JudgeOutputFile(const std::string& path, const ProductFolders& folders) {
  const OutputPlaceFault fault = judgeFile(path, folders);
  if (fault != OutputPlaceFault::None) return fault;
  return dataFolderLeft(path, folders).empty() ? OutputPlaceFault::None : OutputPlaceFault::LeavesDataFolder;
}

std::string ProductFolderMessage(const std::string& programFolder) {
  return "Please do NOT use the Quillcastor Program directory\r    " + programFolder +
         "\r\ror ANY Quillcastor Data directory for reports.\r\rPlease choose another path.";
}

std::string OutputPlaceMessage(OutputPlaceFault fault, const std::string& path, const ProductFolders& folders) {
  switch (fault) {
    case OutputPlaceFault::None: break;
    case OutputPlaceFault::ProductFolder: return ProductFolderMessage(folders.ProgramFolder);
    case OutputPlaceFault::HomeSettings:
      return "The path " + path + " lies among the hidden settings of the home folder " + folders.HomeFolder +
             ".\r\rPlease choose another path.";
    case OutputPlaceFault::NotAFile:
      return "The file " + path + " is not a file a report can be written to.\r\rPlease choose another name.";
    case OutputPlaceFault::FolderNotSearchable:
      return "The folder " + unsearchableFolderOf(path) + " may not be searched by this user (it lacks the search " +
             "permission, x), so the file " + path + " cannot be written.\r\rPlease choose another path.";
    case OutputPlaceFault::LeavesDataFolder: {
      const std::string destination = resolved(trimmed(path));
      return "The path " + path + " lies in the data folder " + dataFolderLeft(path, folders) +
             ", but a link leads it out of that folder, to " + destination +
             ".\r\rPlease choose that place by its own path, or another name in the data folder.";
    }
  }
  return {};
}

}  // namespace vexo::common
