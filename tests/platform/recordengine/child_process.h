// A forked child process for tests that need two real processes, talking to
// the test one byte at a time over two pipes. No SQLite connection of the test
// may be open across the fork: SQLite keeps per-process lock bookkeeping that
// a child must not inherit.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/eventually.h"

namespace vexo::testsupport {

// Runs `body` in a child process; the child never returns into the test framework.
class Child {
 public:
  using Body = std::function<int(Child&)>;

  explicit Child(const Body& body) {
    if (::pipe(m_down) != 0 || ::pipe(m_up) != 0) throw std::runtime_error("pipe");
    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("fork");
    if (m_pid == 0) {
      ::close(m_down[1]);
      ::close(m_up[0]);
      m_inChild = true;
      ::_exit(body(*this));
    }
    ::close(m_down[0]);
    ::close(m_up[1]);
  }
  ~Child() {
    if (m_pid > 0 && !m_reaped) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }

  // Both sides: send one byte, or wait for one ('\0' when the other side is gone).
  void send(char c) {
    const int fd = m_inChild ? m_up[1] : m_down[1];
    if (::write(fd, &c, 1) != 1) return;
  }
  char receive() {
    const int fd = m_inChild ? m_down[0] : m_up[0];
    char c = '\0';
    return ::read(fd, &c, 1) == 1 ? c : '\0';
  }
  // Both sides: true when a byte (or the other side's end) waits to be received.
  bool pending() const {
    pollfd waiting{m_inChild ? m_down[0] : m_up[0], POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1;
  }

  void killNow() { ::kill(m_pid, SIGKILL); }
  int reap() {
    int st = 0;
    ::waitpid(m_pid, &st, 0);
    m_reaped = true;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  // Waits until the killed child has become a zombie (ended, not yet reaped).
  bool waitForZombie() {
    return vexo::testsupport::Eventually([&] {
      std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::size_t close = text.rfind(')');
      return close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'Z';
    });
  }
  pid_t pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  int m_down[2] = {-1, -1};
  int m_up[2] = {-1, -1};
  bool m_inChild = false;
  bool m_reaped = false;
};

}  // namespace vexo::testsupport
