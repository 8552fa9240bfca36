// The currency of a handle: what both engines do with it alike.
#include "platform/recordengine/currency.h"

#include <cstring>

#include "platform/recordengine/record_form.h"

namespace platform::recordengine {

// Forward positioning reads go on with next and backward ones with previous, matching the order
// their query returns rows; for example, GetLessOrEqual goes on with GetPrevious and StepLast with
// StepPrevious.
int followOn(int op) {
  switch (op) {
    case kOpGetFirst:
    case kOpGetEqual:
    case kOpGetGreater:
    case kOpGetGreaterOrEqual: return kOpGetNext;
    case kOpGetLast:
    case kOpGetLess:
    case kOpGetLessOrEqual: return kOpGetPrevious;
    case kOpStepFirst: return kOpStepNext;
    case kOpStepLast: return kOpStepPrevious;
    default: return -1;
  }
}

// The 4 bytes are little-endian and unsigned, so bytes 01 00 00 00 give position 1 and no result
// is negative.
int64_t directPosition(const char* data) {
  const auto* b = reinterpret_cast<const unsigned char*>(data);
  return static_cast<int64_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

// After a read past an end, the handle stays positioned at that edge, so next or previous can go
// on, but it names no record for update, delete or get position. A step keeps the key number.
void Currency::markEdge(int op, int readKey, bool physical) {
  positioned = true;
  edge = isForward(op) ? Edge::AfterLast : Edge::BeforeFirst;
  if (!physical) keyNumber = readKey;
  recordValid = false;
  imageValid = false;
}

void Currency::onInsert(const std::vector<KeyDef>& keys, bool keyOnly, int insertKey, const char* record,
                        std::size_t length, int64_t at, bool copyImage) {
  positioned = true;
  edge = Edge::None;
  keyNumber = insertKey;
  // insertKey indexes keys directly, so the caller passes a key number the file has.
  cutKey(keys[static_cast<std::size_t>(insertKey)], record, key);
  pos = at;
  recordValid = true;
  imageValid = true;
  if (copyImage) storedForm(keys, keyOnly, record, length, image);
}

void Currency::onUpdate(const std::vector<KeyDef>& keys, bool keyOnly, const char* record, std::size_t length) {
  storedForm(keys, keyOnly, record, length, image);
  // The key bytes are cut anew only when the key number names one of the file's keys.
  if (keyNumber < static_cast<int>(keys.size())) cutKey(keys[static_cast<std::size_t>(keyNumber)], record, key);
}

int Currency::getPosition(Call& c) const {
  if (!recordValid) return status::kInvalidPositioning;
  if (c.data == nullptr || *c.dataLength < 4) return status::kDataBufferTooShort;
  // Only positions from 1 to 0xFFFFFFFF fit the 4-byte answer; 0 names no stored record.
  if (pos <= 0 || pos > 0xFFFFFFFFLL) return status::kIoError;
  const auto at = static_cast<uint32_t>(pos);
  // Written little-endian, the same order directPosition reads back.
  for (int i = 0; i < 4; ++i) c.data[i] = static_cast<char>((at >> (8 * i)) & 0xFF);
  *c.dataLength = 4;
  return status::kOk;
}

bool statFits(const Call& c, const FileSpec& spec) {
  const std::size_t need = kFileSpecSize + kKeySpecSize * spec.segments.size();
  return c.data != nullptr && *c.dataLength >= need;
}

int statLayout(Call& c, const FileSpec& spec, int64_t count) {
  if (!statFits(c, spec)) return status::kDataBufferTooShort;
  // The record count is capped at 0xFFFFFFFF to fit the layout's 32-bit field.
  const std::string bytes = encodeSpec(spec, static_cast<uint32_t>(count < 0xFFFFFFFF ? count : 0xFFFFFFFF));
  std::memcpy(c.data, bytes.data(), bytes.size());
  *c.dataLength = static_cast<uint32_t>(bytes.size());
  return status::kOk;
}

}  // namespace platform::recordengine
