// The record as either engine stores it, and the little-endian integers of
// autoincrement keys: shared by the SQLite and the server engine's writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/recordengine/record_engine.h"

namespace platform::recordengine {

// A signed little-endian integer of 2 or 4 bytes at `p`.
int64_t readInt(const char* p, int length);
// Writes `v` as a little-endian integer of `length` bytes at `p`.
void writeInt(char* p, int length, int64_t v);

// The record as the file keeps it: a key-only file keeps only the key.
void storedForm(const std::vector<KeyDef>& keys, bool keyOnly, const char* record, std::size_t length,
                std::string& out);

// Whether `record` has the bytes of `stored` in every key that may not change.
bool keepsFixedKeys(const std::vector<KeyDef>& keys, const char* stored, const char* record);

// The bytes of `key` cut from `record`: its segments one after the other.
// Inline: every row read with its record gets its key so.
inline void cutKey(const KeyDef& key, const char* record, std::string& out) {
  const auto length = static_cast<std::size_t>(key.length);
  if (out.size() != length) out.resize(length);
  std::size_t at = 0;
  for (const KeySegmentSpec& seg : key.segments) {
    std::memcpy(out.data() + at, record + seg.position - 1, seg.length);
    at += seg.length;
  }
}

// Copies `size` bytes into `to`. A buffer that already has the size keeps
// it: the rows of a file are all of one length, so the copies made for every
// row read cost a plain copy, without the string's general assignment.
inline void putBytes(std::string& to, const char* from, std::size_t size) {
  if (to.size() != size) to.resize(size);
  if (size != 0) std::memmove(to.data(), from, size);
}

}  // namespace platform::recordengine
