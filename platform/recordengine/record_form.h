// The record as either engine stores it, and the little-endian integers of
// autoincrement keys: shared by the SQLite and the server engine's writes.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace platform::recordengine
