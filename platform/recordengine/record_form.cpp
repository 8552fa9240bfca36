/*
 * Converts records to the form a file stores and reads and writes the little-endian integers of
 * autoincrement keys; keepsFixedKeys compares a stored image with a new record over the keys that
 * may not change.
 */
#include "platform/recordengine/record_form.h"

#include <cstring>

namespace platform::recordengine {

int64_t readInt(const char* p, int length) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  // Casting through int16_t sign-extends, so bytes FF FF read as -1, not 65535; any length other
  // than 2 reads four bytes.
  if (length == 2) return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

void writeInt(char* p, int length, int64_t v) {
  const auto u = static_cast<uint64_t>(v);
  for (int i = 0; i < length; ++i) p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

void storedForm(const std::vector<KeyDef>& keys, bool keyOnly, const char* record, std::size_t length,
                std::string& out) {
  if (!keyOnly) {
    out.assign(record, length);
    return;
  }
  out.assign(length, '\0');
  for (const KeySegmentSpec& seg : keys[0].segments) {
    // Segment positions are 1-based, hence the -1; bytes outside the first key's segments stay
    // zero.
    std::memcpy(out.data() + seg.position - 1, record + seg.position - 1, seg.length);
  }
}

bool keepsFixedKeys(const std::vector<KeyDef>& keys, const char* stored, const char* record) {
  for (const KeyDef& key : keys) {
    // Keys marked modifiable may differ freely.
    if (key.modifiable) continue;
    for (const KeySegmentSpec& seg : key.segments) {
      if (std::memcmp(stored + seg.position - 1, record + seg.position - 1, seg.length) != 0) return false;
    }
  }
  return true;
}


}  // namespace platform::recordengine
