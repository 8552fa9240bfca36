/*
 * Turns "\"-joined, case-blind names into Linux paths and finds existing files whatever the case:
 * resolveCase walks a path component by component and, where a spelling is missing, picks a
 * case-blind match from the folder's entries. insideFolder and checkInside first refuse a name on
 * its text (zero byte, absolute name, drive letter, ".."), then resolve its case, then follow the
 * part that exists through realpath to refuse a link out of the folder. lookAtFolder leaves its
 * stat to a detached thread, so a mount that never answers costs the caller only `limit`. The rest
 * reads the environment, the user database and /proc/self/exe.
 */
#include "platform/paths/paths.h"

#include <dirent.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace platform::paths {
namespace {

// Only ASCII capitals change; bytes 0x80-0xFF pass as they are, so the result never depends on the
// locale.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool lexists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Empty parts are dropped, so "/a//b/" gives {"a","b"} and a leading slash is lost (callers keep
// it themselves). Running while start <= size takes the last part: for "a/b", "a" ends at 1, then
// find fails, end becomes 3, "b" is taken, and start 4 ends the loop.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The entry of `folder` whose name equals `name` without regard to case; the
// first in byte order when there are several.
std::optional<std::string> matchInFolder(const std::string& folder, const std::string& name) {
  // An empty folder is the start of a relative path, so the current folder is read; the unique_ptr
  // closes the stream on every return.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                          &::closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (!equalsIgnoreCase(candidate, name)) continue;
    // Keeping the smallest match in byte order makes the choice independent of the order readdir
    // gives.
    if (!best || candidate < *best) best = std::string(candidate);
  }
  return best;
}

std::optional<std::string> realPath(const std::string& path) {
  char buffer[PATH_MAX];
  // realpath fails when any component is missing or a link has no target, so nothing is returned
  // for such a path.
  if (!::realpath(path.c_str(), buffer)) return std::nullopt;
  return std::string(buffer);
}

bool hasDriveLetter(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

bool lexicallyUnder(const std::string& folder, const std::string& path) {
  if (folder.empty()) return true;
  // Any absolute path lies under "/"; an empty folder takes every path.
  if (folder == "/") return !path.empty() && path[0] == '/';
  // The slash test keeps "/data" from counting "/database" as inside it. Only the text is
  // compared; no file is looked at.
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

// Drops "." components and doubled slashes; keeps ".." (the callers refuse it).
std::string tidy(const std::string& path) {
  // components drops the leading slash, so it is put back here; a path with nothing left becomes
  // ".".
  std::string out = path.size() && path[0] == '/' ? "/" : "";
  for (const std::string& part : components(path)) {
    if (part == ".") continue;
    out = join(out, part);
  }
  return out.empty() ? std::string(".") : out;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Follows the existing part of `path` (inside `folder`) through symbolic
// links and refuses it when that leads out of the folder.
std::string symlinkEscape(const std::string& folder, const std::string& path,
                          std::string_view shownName) {
  std::optional<std::string> realFolder = realPath(folder);
  if (!realFolder) return {};  // nothing exists yet that a link could lead out of
  std::string probe = path;
  // Walks up from the full path to the nearest part that exists and judges only that one, since
  // realpath cannot resolve missing parts. Example: folder "/d", path "/d/a/new" with "a" a link
  // to "/etc": "/d/a/new" is missing, "/d/a" exists, resolves to "/etc", which is not under "/d",
  // so it is refused.
  while (!probe.empty() && probe != "/" && probe != ".") {
    if (lexists(probe)) {
      std::optional<std::string> real = realPath(probe);
      // The name exists but cannot be resolved: typically a link whose target is missing.
      if (!real)
        return "The name " + quoted(shownName) + " leads to a symbolic link without a target in the folder " +
               folder + ".";
      if (!lexicallyUnder(*realFolder, *real))
        return "The name " + quoted(shownName) + " leads out of the folder " + folder +
               " through a symbolic link.";
      return {};
    }
    probe = parentFolder(probe);
  }
  return {};
}

}  // namespace

std::string fromWindows(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '\\') c = '/';
    // The run test comes after the conversion, so "\\/" and "//" each collapse to one slash.
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

std::string join(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (name.empty()) return std::string(folder);
  // A name is always taken below the folder, never as a path of its own.
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  std::string out(folder);
  // `folder` is not empty here, so back() is valid.
  if (out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string fileName(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parentFolder(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

std::string foldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = lowerAscii(c);
  return folded;
}

std::string resolveCase(const std::string& path) {
  // A name that exists as spelt, or an empty one, is returned unchanged without reading any
  // folder.
  if (path.empty() || lexists(path)) return path;
  // A name in a database server's location ("postgresql://...",
  // "postgres://...", "service=...": the record engine's) is no file name.
  if (path.rfind("postgresql://", 0) == 0 || path.rfind("postgres://", 0) == 0 || path.rfind("service=", 0) == 0) {
    return path;
  }
  const bool absolute = path[0] == '/';
  std::vector<std::string> parts = components(path);
  std::string base = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string exact = join(base, part);
    // "." and ".." are joined without a lookup; an exact spelling that exists always beats a
    // case-blind match.
    if (part == "." || part == ".." || lexists(exact)) {
      base = exact;
      continue;
    }
    std::optional<std::string> match = matchInFolder(base, part);
    if (!match) {
      // The rest does not exist: keep it as given.
      for (size_t j = i; j < parts.size(); ++j) base = join(base, parts[j]);
      break;
    }
    base = join(base, *match);
  }
  // components dropped the trailing slash; it is restored so "a/" still reads as a folder.
  if (!path.empty() && path.back() == '/' && !base.empty() && base.back() != '/') base.push_back('/');
  return base;
}

std::optional<std::string> findExisting(const std::string& path) {
  std::string resolved = resolveCase(path);
  if (!exists(resolved)) return std::nullopt;
  return resolved;
}

bool exists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FolderLook lookAtFolder(const std::string& path, std::chrono::milliseconds limit) {
  if (path.empty()) return FolderLook::NotFolder;
  std::packaged_task<bool()> look([path] { return isFolder(path); });
  std::future<bool> found = look.get_future();
  // The thread owns the task and its copy of the path; when the wait runs out it goes on until
  // stat returns, and its answer is never read.
  std::thread(std::move(look)).detach();
  if (found.wait_for(limit) != std::future_status::ready) return FolderLook::NoAnswer;
  return found.get() ? FolderLook::Folder : FolderLook::NotFolder;
}

bool sameFolder(const std::string& a, const std::string& b) {
  struct stat first, second;
  // stat follows links, so a link to a folder and the folder itself compare as the same.
  if (a.empty() || b.empty() || ::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return S_ISDIR(first.st_mode) && S_ISDIR(second.st_mode) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::vector<std::string> entryNames(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) names.emplace_back(entry->d_name);
  return names;
}

Checked insideFolder(const std::string& folder, std::string_view name) {
  const std::string converted = fromWindows(name);
  const std::string shown = quoted(name);
  auto refuse = [](std::string why) { return Checked{{}, std::move(why)}; };
  if (folder.empty()) return refuse("No folder is set for the name " + shown + ".");
  if (converted.empty()) return refuse("No file name was given for the folder " + folder + ".");
  // A zero byte would end the name early when passed to the system calls.
  if (converted.find('\0') != std::string::npos)
    return refuse("The name " + shown + " holds a zero byte and cannot name a file in " + folder + ".");
  // Tested after conversion, so "\x" becomes "/x" and is refused like any absolute name.
  if (converted[0] == '/' || hasDriveLetter(converted))
    return refuse("The name " + shown + " is a full path, but only a name inside the folder " + folder +
                  " is allowed.");
  for (const std::string& part : components(converted))
    if (part == "..") return refuse("The name " + shown + " steps out of the folder " + folder + " with \"..\".");
  // Case is resolved only after the text checks, so no ".." component reaches the lookup.
  std::string path = resolveCase(join(folder, converted));
  std::string escape = symlinkEscape(folder, path, name);
  if (!escape.empty()) return refuse(escape);
  return Checked{path, {}};
}

Checked checkInside(const std::string& folder, const std::string& path) {
  const std::string shown = quoted(path);
  auto refuse = [](std::string why) { return Checked{{}, std::move(why)}; };
  if (folder.empty()) return refuse("No folder is set for the path " + shown + ".");
  if (path.find('\0') != std::string::npos)
    return refuse("The path " + shown + " holds a zero byte and cannot name a file in " + folder + ".");
  const std::string converted = fromWindows(path);
  // The ".." test runs on the converted text, before tidy, which keeps ".." as it stands.
  for (const std::string& part : components(converted))
    if (part == "..") return refuse("The path " + shown + " steps out of the folder " + folder + " with \"..\".");
  const std::string tidyFolder = tidy(fromWindows(folder));
  const std::string tidyPath = tidy(converted);
  // Both sides are tidied first, so "/d/./x" and "/d//x" compare as "/d/x"; the folder itself is
  // refused, since a path must name something below it.
  if (tidyPath == tidyFolder || !lexicallyUnder(tidyFolder, tidyPath))
    return refuse("The path " + shown + " does not lie inside the folder " + folder + ".");
  std::string resolved = resolveCase(tidyPath);
  std::string escape = symlinkEscape(folder, resolved, path);
  if (!escape.empty()) return refuse(escape);
  return Checked{resolved, {}};
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string homeFolder() {
  std::string home = environment("HOME");
  if (home.empty()) {
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // The user database is asked only when $HOME is unset or empty; a failed lookup leaves "".
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
      home = found->pw_dir;
  }
  return home;
}

std::string configHome() {
  std::string xdg = environment("XDG_CONFIG_HOME");
  if (!xdg.empty()) return xdg;
  return join(homeFolder(), ".config");
}

std::string programFolder() {
  char buffer[PATH_MAX];
  // readlink does not end the text with a zero byte, so only its n bytes are used; n <= 0 covers
  // failure.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return parentFolder(std::string_view(buffer, static_cast<size_t>(n)));
}

}  // namespace platform::paths
