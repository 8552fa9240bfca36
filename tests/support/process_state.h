// The state of a process as /proc shows it, for tests that stop a program
// at a point of their choosing and wait until it got there.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <iterator>
#include <string>

namespace vexo::testsupport {

// The state letter of process `pid` ("T" when it is stopped, "Z" when it has
// ended unreaped); '?' when there is no such process.
inline char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may itself hold spaces and parentheses.
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

}  // namespace vexo::testsupport
