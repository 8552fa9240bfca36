// Holds a mail session to its time-out: once the server has given no sign of
// life for that long (no reply, no part of the message taken), the
// connection is cut, so that neither a reply that never comes nor the
// goodbye (QUIT) sent after it waits any longer. The mail library's own
// timers count from each command, check about once a second and start again
// for the goodbye, which let a silent server hold a send for twice its time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace emailer {

class SilenceWatch {
 public:
  explicit SilenceWatch(std::chrono::milliseconds limit);
  ~SilenceWatch();
  SilenceWatch(const SilenceWatch&) = delete;
  SilenceWatch& operator=(const SilenceWatch&) = delete;

  // The server answered, or took more of the message: the time starts again.
  void Heard();
  // The connection's sockets, as the library opens them and before it
  // closes them (a socket is never cut after it was given back).
  void Opened(int socket);
  void Closing(int socket);
  // Cuts the connection now: after a failure, nothing more is waited for.
  void Cut();
  // Whether the time ran out (and the connection was cut for it).
  bool Expired() const;

 private:
  void watch();
  void cutLocked();

  const std::chrono::milliseconds m_limit;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::chrono::steady_clock::time_point m_deadline;
  std::vector<int> m_sockets;
  bool m_expired = false;
  bool m_stopping = false;
  std::thread m_thread;  // last: it starts once the rest is set up
};

}  // namespace emailer
