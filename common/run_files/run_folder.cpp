#include "common/run_files/run_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "common/digest.h"
#include "platform/paths/paths.h"
#include "platform/recordengine/server_location.h"

namespace vexo::common {
namespace {

// A folder of the user's own: made with mode 0700, or one that exists,
// belongs to the user and nobody else may enter.
void makePrivateFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("The folder " + folder + " for the files of a run could not be made: " +
                             std::strerror(errno) + ".");
  }
  struct stat info;
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0) {
    throw std::runtime_error("The folder " + folder +
                             " for the files of a run is not a folder of this user's alone.");
  }
}

// The folder the runs' folders of server offices lie in: under
// $XDG_RUNTIME_DIR, or without one ~/.cache.
std::string runsBase() {
  const std::string base = platform::paths::environment("XDG_RUNTIME_DIR");
  if (!base.empty() && platform::paths::isFolder(base)) return base;
  return platform::paths::join(platform::paths::homeFolder(), ".cache");
}

// The location's digest: the folder's name never shows the location
// (which may name a user) and is the same for every program.
std::string locationDigest(const std::string& dataFolder) { return DigestText(dataFolder); }

// The location as the digest takes it: a folder without trailing slashes,
// so both programs name the same folder however the setting ends.
std::string locationOf(const std::string& dataFolder) {
  if (platform::recordengine::isServerLocation(dataFolder)) return dataFolder;
  std::string folder = dataFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::string RunFolder(const std::string& dataFolder) {
  if (!platform::recordengine::isServerLocation(dataFolder)) return dataFolder;
  return PrivateRunFolder(dataFolder);
}

std::string PrivateRunFolder(const std::string& dataFolder) {
  const std::string base = runsBase();
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("The folder " + base + " could not be made: " + std::strerror(errno) + ".");
  }
  const std::string runs = platform::paths::join(base, "vexo-run");
  makePrivateFolder(runs);
  const std::string folder = platform::paths::join(runs, locationDigest(locationOf(dataFolder)));
  makePrivateFolder(folder);
  return folder;
}

std::string OwnRunFolderPath(const std::string& dataFolder) {
  if (!platform::recordengine::isServerLocation(dataFolder)) return dataFolder;
  const std::string folder = platform::paths::join(runsBase(), "vexo-run", locationDigest(dataFolder));
  struct stat info;
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return {};
  return folder;
}

}  // namespace vexo::common
