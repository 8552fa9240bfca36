// For the scope of a test: the records of what writers made
// (platform/paths/made_files.h) lie in a folder of the test's own, so that
// the writers of other tests never count, and the user's own are never
// touched.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paths/made_files.h"
#include "tests/platform/temp_folder.h"

namespace testing_support {

class OwnNotes {
 public:
  OwnNotes() {
    if (const char* before = std::getenv("XDG_STATE_HOME")) m_before = before;
    ::setenv("XDG_STATE_HOME", m_state.path().c_str(), 1);
  }
  ~OwnNotes() { m_before.empty() ? ::unsetenv("XDG_STATE_HOME") : ::setenv("XDG_STATE_HOME", m_before.c_str(), 1); }
  OwnNotes(const OwnNotes&) = delete;
  OwnNotes& operator=(const OwnNotes&) = delete;

  // The folder, for programs started with it.
  const std::string& Folder() const { return m_state.path(); }
  // How many writers' records there are.
  int Records() const {
    const std::string folder = platform::paths::madeFilesFolder();
    if (!std::filesystem::exists(folder)) return 0;
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), {}));
  }

 private:
  TempFolder m_state;
  std::string m_before;
};

// For the scope of a test: staging files are named (`named`), as on a file
// system that cannot make a file without one (FUSE, network shares); the
// tests' system-call stand-in makes every unnamed one fail.
class NamedStaging {
 public:
  explicit NamedStaging(bool named = true) {
    if (named) ::setenv("VEXO_SHIM_NO_UNNAMED_FILES", "1", 1);
  }
  ~NamedStaging() { ::unsetenv("VEXO_SHIM_NO_UNNAMED_FILES"); }
  NamedStaging(const NamedStaging&) = delete;
  NamedStaging& operator=(const NamedStaging&) = delete;
};

// The hidden files of `folder`: staging files, locks, the user's own.
inline std::vector<std::string> HiddenFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.') names.push_back(name);
  }
  return names;
}

}  // namespace testing_support
