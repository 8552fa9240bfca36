// The currency of a handle, kept alike by both engines (record_file.h,
// server_file.h), and the kinds of operation that move it.
//
// States of a handle's currency:
//   not positioned -- a get or step that finds a record, an insert that sets
//     currency, or a read that runs past an end --> positioned
//   positioned: on a record (key number, key bytes, position), or before the
//     first / after the last record of the key number's order
//   record valid: the position names a record read or inserted (until that
//     record is deleted or a read runs past an end)
//   image valid: the record's bytes as read with its data or written, which
//     update and delete compare with the stored record (not after a keys-only
//     read, a delete or an abandoned transaction)
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recordengine/engine_backend.h"
#include "platform/recordengine/record_engine.h"
#include "platform/recordengine/record_form.h"

namespace platform::recordengine {

// ---- Kinds of operation ------------------------------------------------------

// Next and previous on a key or in stored order.
inline bool isSequential(int op) {
  return op == kOpGetNext || op == kOpGetPrevious || op == kOpStepNext || op == kOpStepPrevious;
}
// The step operations: stored order, the key number untouched.
inline bool isPhysical(int op) {
  return op == kOpStepFirst || op == kOpStepLast || op == kOpStepNext || op == kOpStepPrevious;
}
// The reads that look for the key in the key buffer.
inline bool takesKey(int op) {
  return op == kOpGetEqual || op == kOpGetGreater || op == kOpGetGreaterOrEqual || op == kOpGetLess ||
         op == kOpGetLessOrEqual;
}
// The reads that run past the last record rather than before the first.
inline bool isForward(int op) {
  return op == kOpGetFirst || op == kOpGetNext || op == kOpGetGreater || op == kOpGetGreaterOrEqual ||
         op == kOpStepFirst || op == kOpStepNext;
}
// The gets, the steps and the direct read: the operations that read a record.
inline bool readsRecord(int op) {
  return (op >= kOpGetEqual && op <= kOpGetLast) || op == kOpGetDirect || op == kOpStepNext ||
         (op >= kOpStepFirst && op <= kOpStepPrevious);
}
// The sequential operation that goes on from a positioning read, in the
// order the positioning read's own query returns rows; -1 for none.
int followOn(int op);

// The position a direct read asks for: the 4 bytes at the start of its data buffer.
int64_t directPosition(const char* data);

// ---- The currency ------------------------------------------------------------

struct Currency {
  enum class Edge { None, BeforeFirst, AfterLast };

  bool positioned = false;
  Edge edge = Edge::None;
  int keyNumber = 0;
  std::string key;
  int64_t pos = 0;
  bool recordValid = false;  // pos names an existing record
  bool imageValid = false;   // image holds its bytes as read
  std::string image;

  // Checks a read's operation and buffers against the file's `keys` and
  // `recordLength` and against the currency, and sets `readKey` to the key
  // number it reads by (a step keeps the currency's). Answers 0 or the status.
  int checkRead(const Call& c, const std::vector<KeyDef>& keys, uint32_t recordLength, int& readKey) const;
  // checkRead for the calls of a walk (next, previous and the steps, which
  // come once for every record): the same answers, without the questions
  // only other reads raise.
  int checkSequentialRead(const Call& c, const std::vector<KeyDef>& keys, uint32_t recordLength,
                          int& readKey) const;
  // A record read by key `readKey` (`physical`: in stored order): its bytes
  // into the data buffer (unless keys only), its key into the key buffer,
  // and the currency onto it. `copyImage` false: the caller keeps the
  // record's bytes and puts them into `image` before anything compares it.
  void deliver(const Call& c, int readKey, bool physical, bool hasKey, uint32_t recordLength, int64_t at,
               std::string_view data, std::string_view keyBytes, bool copyImage = true);
  // A read of `op` by `readKey` that found nothing: before the first or
  // after the last record.
  void markEdge(int op, int readKey, bool physical);
  // An insert that sets the currency on `insertKey`: onto the new record,
  // at `at` (0 while it waits to be written), as the file stores it
  // (`copyImage` as for deliver).
  void onInsert(const std::vector<KeyDef>& keys, bool keyOnly, int insertKey, const char* record,
                std::size_t length, int64_t at, bool copyImage = true);
  // An update of the current record to `record`: its new bytes and key.
  void onUpdate(const std::vector<KeyDef>& keys, bool keyOnly, const char* record, std::size_t length);
  // The current record deleted (or its insert lost): no record to name.
  void forgetRecord() {
    recordValid = false;
    imageValid = false;
  }
  // Get position: the current record's position in the data buffer.
  int getPosition(Call& c) const;
};

// Both on the path of every row read, so kept inline.
inline int Currency::checkRead(const Call& c, const std::vector<KeyDef>& keys, uint32_t recordLength,
                               int& readKey) const {
  const bool physical = isPhysical(c.op);
  const bool direct = c.op == kOpGetDirect;
  const int keyCount = static_cast<int>(keys.size());
  if (c.keysOnly && (physical || direct)) return status::kInvalidOperation;
  readKey = physical ? keyNumber : c.keyNumber;
  if (!physical) {
    if (direct && keyCount == 0) {
      readKey = 0;  // a file without keys: no key currency to set
    } else if (readKey < 0 || readKey >= keyCount) {
      return status::kInvalidKeyNumber;
    }
  }
  const bool hasKey = readKey < keyCount;
  if (!c.keysOnly && (c.data == nullptr || *c.dataLength < recordLength)) return status::kDataBufferTooShort;
  if (direct && *c.dataLength < 4) return status::kDataBufferTooShort;
  if ((takesKey(c.op) || (!physical && hasKey)) &&
      (c.key == nullptr || c.keyLength < static_cast<uint32_t>(keys[static_cast<std::size_t>(readKey)].length))) {
    return status::kKeyBufferTooShort;
  }
  if (isSequential(c.op)) {
    if (!positioned) return status::kInvalidPositioning;
    if (!physical && keyNumber != readKey) return status::kDifferentKeyNumber;
  }
  return status::kOk;
}

inline int Currency::checkSequentialRead(const Call& c, const std::vector<KeyDef>& keys, uint32_t recordLength,
                                          int& readKey) const {
  const bool physical = c.op == kOpStepNext || c.op == kOpStepPrevious;
  if (physical) {
    if (c.keysOnly) return status::kInvalidOperation;
    readKey = keyNumber;
  } else {
    readKey = c.keyNumber;
    if (readKey < 0 || readKey >= static_cast<int>(keys.size())) return status::kInvalidKeyNumber;
  }
  if (!c.keysOnly && (c.data == nullptr || *c.dataLength < recordLength)) return status::kDataBufferTooShort;
  if (!physical &&
      (c.key == nullptr || c.keyLength < static_cast<uint32_t>(keys[static_cast<std::size_t>(readKey)].length))) {
    return status::kKeyBufferTooShort;
  }
  if (!positioned) return status::kInvalidPositioning;
  if (!physical && keyNumber != readKey) return status::kDifferentKeyNumber;
  return status::kOk;
}

inline void Currency::deliver(const Call& c, int readKey, bool physical, bool hasKey, uint32_t recordLength,
                              int64_t at, std::string_view data, std::string_view keyBytes, bool copyImage) {
  if (!c.keysOnly) {
    std::memcpy(c.data, data.data(), recordLength);
    *c.dataLength = recordLength;
  }
  if (!physical && hasKey) std::memcpy(c.key, keyBytes.data(), keyBytes.size());
  positioned = true;
  edge = Edge::None;
  if (!physical) keyNumber = readKey;
  putBytes(key, keyBytes.data(), keyBytes.size());
  pos = at;
  recordValid = true;
  imageValid = !c.keysOnly;
  if (imageValid && copyImage) putBytes(image, data.data(), data.size());
}

// The binary layout with the record count into the data buffer (stat);
// 22 when the buffer cannot hold it.
int statLayout(Call& c, const FileSpec& spec, int64_t count);
// Whether the data buffer can hold stat's answer.
bool statFits(const Call& c, const FileSpec& spec);

}  // namespace platform::recordengine
