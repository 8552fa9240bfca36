// The demo office's own random numbers: a fixed generator (SplitMix64), so the
// same seed gives the same office with any compiler and library.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace demo_office {

class Prng {
 public:
  explicit Prng(std::uint64_t seed) : m_state(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [0, n); n must be above 0.
  std::int64_t Below(std::int64_t n) { return static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(n)); }
  // A number in [low, high].
  std::int64_t Between(std::int64_t low, std::int64_t high) { return low + Below(high - low + 1); }
  // True with `percent` per cent.
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Below(static_cast<std::int64_t>(items.size())))];
  }
  // A generator for one part of the office, independent of how much the
  // other parts draw.
  Prng Fork(std::uint64_t salt) { return Prng(Next() ^ (salt * 0xD1B54A32D192ED03ull)); }

 private:
  std::uint64_t m_state;
};

}  // namespace demo_office
