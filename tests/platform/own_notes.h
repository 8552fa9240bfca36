// For the scope of a test: the records of what writers made
// (platform/paths/made_files.h) lie in a folder of the test's own, so that
// the writers of other tests never count, and the user's own are never
// touched.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <iterator>
#include <string>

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

}  // namespace testing_support
