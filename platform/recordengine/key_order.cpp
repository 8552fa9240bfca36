// Sorts keys by their first eight bytes, read as a big-endian number, with a
// stable radix sort: a byte every key shares costs no pass, and keys that
// sort on their beginning (most reports' keys are short) need no comparison
// at all. Keys equal in those bytes are then ordered by the rest, stable.
#include "platform/recordengine/key_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace platform::recordengine {

namespace {

constexpr std::size_t kPrefixBytes = 8;

struct Entry {
  std::uint64_t prefix;
  std::size_t index;
};

std::uint64_t prefixOf(const unsigned char* key, std::size_t keyLength) {
  std::uint64_t prefix = 0;
  if (keyLength >= kPrefixBytes) {
    std::memcpy(&prefix, key, kPrefixBytes);
    if constexpr (std::endian::native == std::endian::little) prefix = __builtin_bswap64(prefix);
    return prefix;
  }
  const std::size_t n = std::min(keyLength, kPrefixBytes);
  for (std::size_t i = 0; i < kPrefixBytes; ++i) prefix = (prefix << 8) | (i < n ? key[i] : 0U);
  return prefix;
}

// Least significant byte first; each pass keeps the order of the one before.
void radixSort(std::vector<Entry>& entries) {
  const std::size_t count = entries.size();
  std::vector<std::array<std::size_t, 256>> counts(kPrefixBytes);
  for (auto& c : counts) c.fill(0);
  for (const Entry& e : entries) {
    for (std::size_t b = 0; b < kPrefixBytes; ++b) ++counts[b][(e.prefix >> (8 * b)) & 0xff];
  }
  std::vector<Entry> spare(count);
  for (std::size_t b = 0; b < kPrefixBytes; ++b) {
    std::array<std::size_t, 256>& c = counts[b];
    // Every key has the same byte here: the pass would change nothing.
    if (std::find(c.begin(), c.end(), count) != c.end()) continue;
    std::size_t at = 0;
    for (std::size_t& n : c) {
      const std::size_t here = n;
      n = at;
      at += here;
    }
    for (const Entry& e : entries) spare[c[(e.prefix >> (8 * b)) & 0xff]++] = e;
    entries.swap(spare);
  }
}

}  // namespace

void StableKeyOrder(const char* keys, std::size_t count, std::size_t keyLength, std::vector<std::size_t>& order) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(keys);
  std::vector<Entry> entries(count);
  for (std::size_t i = 0; i < count; ++i) entries[i] = Entry{prefixOf(bytes + i * keyLength, keyLength), i};
  if (count > 1) radixSort(entries);
  if (keyLength > kPrefixBytes) {
    // Runs of equal beginnings, ordered by the rest of their keys.
    const std::size_t rest = keyLength - kPrefixBytes;
    auto restLess = [bytes, keyLength, rest](const Entry& a, const Entry& b) {
      return std::memcmp(bytes + a.index * keyLength + kPrefixBytes, bytes + b.index * keyLength + kPrefixBytes,
                         rest) < 0;
    };
    for (auto first = entries.begin(); first != entries.end();) {
      auto last = std::find_if(first + 1, entries.end(), [first](const Entry& e) { return e.prefix != first->prefix; });
      if (last - first > 1) std::stable_sort(first, last, restLess);
      first = last;
    }
  }
  order.resize(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = entries[i].index;
}

}  // namespace platform::recordengine
