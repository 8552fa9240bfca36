// A desktop opener that finds no program for any file, as xdg-open does on
// a machine without a browser or PDF reader: it says so on standard error
// and ends with status 3. Named as the program to open a file with, or put
// first on the PATH as xdg-open for the scope of the object.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "tests/platform/temp_folder.h"

namespace testing_support {

class FailingOpener {
 public:
  FailingOpener() {
    m_folder.write("xdg-open",
                   "#!/bin/sh\n"
                   "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                   "exit 3\n");
    ::chmod(program().c_str(), 0755);
  }
  ~FailingOpener() {
    if (m_onPath) ::setenv("PATH", m_path.c_str(), 1);
  }
  FailingOpener(const FailingOpener&) = delete;
  FailingOpener& operator=(const FailingOpener&) = delete;

  std::string program() const { return m_folder / "xdg-open"; }
  // The desktop's opener is this one until the object goes.
  void putFirstOnPath() {
    const char* path = ::getenv("PATH");
    m_path = path ? path : "";
    m_onPath = true;
    ::setenv("PATH", (m_folder.path() + ":" + m_path).c_str(), 1);
  }
  // What it says for `file`.
  static std::string said(const std::string& file) {
    return "xdg-open: no method available for opening '" + file + "'";
  }

 private:
  TempFolder m_folder;
  std::string m_path;
  bool m_onPath = false;
};

}  // namespace testing_support
