/*
 * Runs a background thread that shuts down a connection's sockets once the limit passes with no
 * sign of life from the server. Heard moves the deadline on, while Opened and Closing keep the
 * list of live sockets. The thread sleeps until the deadline, then checks it again, since Heard
 * may have moved it in the meantime. All state sits under one mutex. Once expired, the deadline no
 * longer moves, and sockets opened later are shut at once. The destructor stops and joins the
 * thread.
 */
#include "tools/emailer/silence_watch.h"

#include <sys/socket.h>

#include <algorithm>

namespace emailer {

SilenceWatch::SilenceWatch(std::chrono::milliseconds limit)
    : m_limit(limit), m_deadline(std::chrono::steady_clock::now() + limit), m_thread([this] { watch(); }) {}

SilenceWatch::~SilenceWatch() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void SilenceWatch::Heard() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // After expiry the deadline stays put, so a late reply cannot revive a connection that was
  // already cut.
  if (!m_expired) m_deadline = std::chrono::steady_clock::now() + m_limit;
}

void SilenceWatch::Opened(int socket) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sockets.push_back(socket);
  // A connection made after the time ran out goes no further.
  if (m_expired) ::shutdown(socket, SHUT_RDWR);
}

void SilenceWatch::Closing(int socket) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), socket), m_sockets.end());
}

void SilenceWatch::Cut() {
  std::lock_guard<std::mutex> lock(m_mutex);
  cutLocked();
}

bool SilenceWatch::Expired() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_expired;
}

void SilenceWatch::cutLocked() {
  // Shut down, not closed: the socket stays the library's to close, but
  // whatever waits on it returns at once.
  for (int socket : m_sockets) ::shutdown(socket, SHUT_RDWR);
}

void SilenceWatch::watch() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_stopping) {
    if (!m_expired && std::chrono::steady_clock::now() >= m_deadline) {
      m_expired = true;
      cutLocked();
    }
    if (m_expired) {
      m_wake.wait(lock, [this] { return m_stopping; });
    } else {
      const auto deadline = m_deadline;
      m_wake.wait_until(lock, deadline);
    }
  }
}

}  // namespace emailer
