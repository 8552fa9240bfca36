// A gate that opens at most once per interval: what keeps the work a run
// does for its window (repainting the progress line, handling events) at a
// few times a second, whatever the number of records.
#pragma once

#include <chrono>

namespace kestrun {

class RateGate {
 public:
  explicit RateGate(std::chrono::milliseconds interval) : m_interval(interval) {}
  // True at the first call and then once the interval has passed since the
  // last call that answered true.
  bool Due() {
    const auto now = std::chrono::steady_clock::now();
    if (m_opened && now - m_last < m_interval) return false;
    m_opened = true;
    m_last = now;
    return true;
  }

 private:
  std::chrono::milliseconds m_interval;
  std::chrono::steady_clock::time_point m_last{};
  bool m_opened = false;
};

}  // namespace kestrun
