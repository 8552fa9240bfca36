// Case-insensitive file names: the system names its files as Windows did
// ("vcsdat01.qf" for "VCSDAT01.QF"); on Linux the folder is searched for the
// entry that matches. Only the folder named is searched.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>
#include <algorithm>

#include "platform/recordengine/record_engine.h"

namespace platform::recordengine {
namespace {

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

}  // namespace

std::string resolveFileName(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) == 0) return path;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return path;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return path;
  std::vector<std::string> matches;
  while (const dirent* entry = readdir(dir)) {
    if (sameIgnoringCase(name, entry->d_name)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (matches.empty()) return path;
  std::sort(matches.begin(), matches.end());
  return slash == std::string::npos ? matches.front() : path.substr(0, slash + 1) + matches.front();
}

}  // namespace platform::recordengine
