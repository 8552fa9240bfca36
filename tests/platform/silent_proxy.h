// A TCP port on the loopback that passes every connection on to a server's
// Unix socket (the private test server's), and that can be told to go
// silent: from then on it passes nothing either way and answers nothing, but
// keeps every connection open and takes new ones, as a hung server or a
// network that drops what is sent does. Told to speak again, it passes on
// what waited. It can also hold each answer of the server a while (a slow
// server, a slow network). One thread of its own; gone with the object.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

class SilentProxy {
 public:
  // `socketPath`: the server's socket ("<folder>/.s.PGSQL.5432").
  explicit SilentProxy(std::string socketPath) : m_socketPath(std::move(socketPath)) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 64) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    m_port = ntohs(address.sin_port);
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_thread = std::thread([this] { serve(); });
  }
  ~SilentProxy() {
    m_stop = true;
    wake();
    if (m_thread.joinable()) m_thread.join();
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
      if (fd >= 0) ::close(fd);
  }
  SilentProxy(const SilentProxy&) = delete;
  SilentProxy& operator=(const SilentProxy&) = delete;

  // The loopback port, 0 when the proxy could not be set up.
  int port() const { return m_port; }
  void goSilent() {
    m_silent = true;
    wake();
  }
  void speak() {
    m_silentAt = -1;
    m_silentAtConnection = -1;
    m_silent = false;
    wake();
  }
  // Each piece of the server's answers from now on is passed on `delay`
  // late, as over a slow network.
  void slowAnswers(std::chrono::milliseconds delay) { m_answerDelay = delay.count(); }
  // Connections taken so far.
  int accepted() const { return m_accepted; }
  // Bytes passed from the server to its clients so far.
  long long answered() const { return m_answered; }
  // Goes silent as it takes its `n`th connection (counting from the start):
  // that connection is kept and answered nothing, as a server stopped just
  // as a program connects.
  void goSilentAtConnection(int n) { m_silentAtConnection = n; }
  // Goes silent once the server's bytes passed reach `bytes` (a run that has
  // read that far: in the middle of its work).
  void goSilentAt(long long bytes) {
    m_silentAt = bytes;
    wake();
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Pair {
    int client = -1;
    int server = -1;
    // The server's answers not passed on yet, each with the moment it is due.
    std::deque<std::pair<Clock::time_point, std::string>> held;
  };

  void wake() {
    const char byte = 1;
    if (m_wake[1] >= 0) (void)!::write(m_wake[1], &byte, 1);
  }

  int connectServer() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, m_socketPath.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
  }

  static void closePair(Pair& p) {
    for (int* fd : {&p.client, &p.server}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  // What `from` has: false when it is done.
  static bool take(int from, std::string& bytes) {
    char buffer[65536];
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got <= 0) return false;
    bytes.assign(buffer, static_cast<std::size_t>(got));
    return true;
  }
  static bool give(int to, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      // A client gone meanwhile is no signal that ends the test.
      const ssize_t n = ::send(to, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Passes on the server's answers that are due: false when the client is gone.
  bool passDue(Pair& p) {
    while (!p.held.empty() && !m_silent && p.held.front().first <= Clock::now()) {
      if (!give(p.client, p.held.front().second)) return false;
      m_answered += static_cast<long long>(p.held.front().second.size());
      p.held.pop_front();
      const long long at = m_silentAt;
      if (at >= 0 && m_answered >= at) m_silent = true;
    }
    return true;
  }

  void serve() {
    std::vector<Pair> pairs;
    while (!m_stop) {
      const bool silent = m_silent;
      std::vector<pollfd> fds = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
      int timeout = -1;
      if (!silent) {
        for (const Pair& p : pairs) {
          fds.push_back({p.client, POLLIN, 0});
          fds.push_back({p.server, POLLIN, 0});
          if (p.held.empty()) continue;
          const auto due = std::chrono::ceil<std::chrono::milliseconds>(p.held.front().first - Clock::now()).count();
          const int wait = static_cast<int>(std::max<long long>(0, due));
          timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
      }
      if (::poll(fds.data(), fds.size(), timeout) < 0) continue;
      if (fds[0].revents != 0) {
        char drain[64];
        while (::read(m_wake[0], drain, sizeof drain) > 0) {
        }
        continue;  // the state may have changed: poll again with it
      }
      const std::size_t polled = silent ? 0 : pairs.size();
      if (fds[1].revents & POLLIN) {
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
          if (++m_accepted == m_silentAtConnection) m_silent = true;
          const int server = connectServer();
          if (server < 0) {
            ::close(client);
          } else {
            pairs.push_back({client, server, {}});
          }
        }
      }
      // A pair taken just now is polled from the next round on.
      for (std::size_t i = 0; i < polled; ++i) {
        const pollfd& c = fds[2 + 2 * i];
        const pollfd& s = fds[3 + 2 * i];
        std::string bytes;
        bool open = true;
        if (c.revents != 0) open = take(pairs[i].client, bytes) && give(pairs[i].server, bytes);
        if (open && s.revents != 0) {
          open = take(pairs[i].server, bytes);
          if (open) pairs[i].held.emplace_back(Clock::now() + std::chrono::milliseconds(m_answerDelay.load()), bytes);
        }
        if (open) open = passDue(pairs[i]);
        if (!open) closePair(pairs[i]);
      }
      std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
    }
    for (Pair& p : pairs) closePair(p);
  }

  std::string m_socketPath;
  int m_listen = -1;
  int m_wake[2] = {-1, -1};
  int m_port = 0;
  std::atomic<bool> m_silent{false};
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_accepted{0};
  std::atomic<long long> m_answered{0};
  std::atomic<long long> m_silentAt{-1};
  std::atomic<int> m_silentAtConnection{-1};
  std::atomic<long long> m_answerDelay{0};
  std::thread m_thread;
};

}  // namespace testing_support
