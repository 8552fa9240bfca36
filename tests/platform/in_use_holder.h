// A separate process that marks a file as in use, as a running report does,
// until the object ends (for tests of the in-use lock and of the clean-up
// that must respect it).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "platform/paths/file_in_use.h"

namespace testing_support {

class InUseHolder {
 public:
  explicit InUseHolder(const std::string& path) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("fork");
    if (m_pid == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      platform::paths::InUseLock lock(path);
      char c = lock.held() ? 'y' : 'n';
      if (::write(ready[1], &c, 1) != 1) ::_exit(2);
      while (::read(release[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_release = release[1];
    char c = 'n';
    m_holding = ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
  }
  ~InUseHolder() { end(); }
  InUseHolder(const InUseHolder&) = delete;
  InUseHolder& operator=(const InUseHolder&) = delete;

  // The process took the lock.
  bool holding() const { return m_holding; }
  // Ends the process (and so its lock).
  void end() {
    if (m_pid <= 0) return;
    ::close(m_release);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  int m_release = -1;
  bool m_holding = false;
};

}  // namespace testing_support
