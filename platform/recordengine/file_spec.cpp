// File layouts: their checks and their binary form (create and stat).
#include "platform/recordengine/record_engine.h"

namespace platform::recordengine {
namespace {

// Any segment flag outside this set makes validateSpec answer kInvalidKeyType.
constexpr uint16_t kSupportedKeyFlags =
    kKeyFlagDuplicates | kKeyFlagModifiable | kKeyFlagBinary | kKeyFlagSegmented | kKeyFlagExtendedType;
// Variable-length records and blank truncation change what a record is; the
// engine keeps fixed-length records only.
constexpr uint16_t kRefusedFileFlags = 1 | 2;

// Low byte first, as every field of the binary layout is stored.
uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void put16(std::string& out, std::size_t at, uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Only the extended-type flag and the autoincrement type together count; the type byte alone does
// not.
bool isAutoIncrement(const KeySegmentSpec& s) {
  return (s.flags & kKeyFlagExtendedType) && s.type == kKeyTypeAutoIncrement;
}

}  // namespace

// Walks the segments in order. A set kKeyFlagSegmented means the next segment belongs to the same
// key, so a new key opens on each segment that follows one without that flag. keysOut is written
// only on success and may be null for a check alone.
int validateSpec(const FileSpec& spec, std::vector<KeyDef>* keysOut) {
  if (spec.recordLength == 0) return status::kInvalidRecordLength;
  if (spec.pageSize != 0 && (spec.pageSize < 512 || spec.pageSize % 512 != 0)) {
    return status::kPageSizeError;
  }
  if (spec.fileFlags & kRefusedFileFlags) return status::kOperationNotAllowed;

  std::vector<KeyDef> keys;
  bool continuing = false;
  for (const KeySegmentSpec& seg : spec.segments) {
    if (seg.length == 0) return status::kInvalidKeyLength;
    // With a 100-byte record, position 95 and length 6 end at byte 100 and pass; length 7 ends at
    // byte 101 and fails.
    if (seg.position == 0 || seg.position + seg.length - 1 > spec.recordLength) {
      return status::kInvalidKeyPosition;
    }
    if (seg.flags & ~kSupportedKeyFlags) return status::kInvalidKeyType;
    if ((seg.flags & kKeyFlagExtendedType) && seg.type != kKeyTypeString &&
        seg.type != kKeyTypeAutoIncrement) {
      return status::kInvalidKeyType;
    }
    const bool dup = seg.flags & kKeyFlagDuplicates;
    const bool mod = seg.flags & kKeyFlagModifiable;
    if (!continuing) {
      keys.emplace_back();
      keys.back().duplicates = dup;
      keys.back().modifiable = mod;
      keys.back().autoIncrement = isAutoIncrement(seg);
    } else if (keys.back().duplicates != dup || keys.back().modifiable != mod ||
               keys.back().autoIncrement || isAutoIncrement(seg)) {
      // Segments of one key share its properties; an autoincrement key is one
      // number and has no further segments.
      return status::kInvalidKeyType;
    }
    KeyDef& key = keys.back();
    key.segments.push_back(seg);
    key.length += seg.length;
    // The limit is on the whole key, summed over its segments.
    if (key.length > kMaxKeyLength) return status::kInvalidKeyLength;
    if (key.autoIncrement) {
      // An autoincrement key is one 2- or 4-byte number.
      if (seg.length != 2 && seg.length != 4) return status::kInvalidKeyLength;
      if (key.duplicates || (seg.flags & kKeyFlagSegmented)) return status::kInvalidKeyType;
    }
    continuing = seg.flags & kKeyFlagSegmented;
  }
  if (continuing) return status::kInvalidKeyPosition;  // the last segment promises one more
  if (keys.size() > static_cast<std::size_t>(kMaxKeys)) return status::kInvalidKeyCount;
  // A key-only file has exactly one key.
  if ((spec.fileFlags & kFileFlagKeyOnly) && keys.size() != 1) return status::kInvalidKeyCount;
  if (keysOut) *keysOut = std::move(keys);
  return status::kOk;
}

// The record length is at 0, page size at 2, key count at 4 (one byte), record count at 6 and file
// flags at 10. Each segment takes kKeySpecSize bytes, with position at 0, length at 2, flags at 4
// and type at 10. Every byte not written stays zero.
std::string encodeSpec(const FileSpec& spec, uint32_t recordCount) {
  std::string out(kFileSpecSize + kKeySpecSize * spec.segments.size(), '\0');
  put16(out, 0, spec.recordLength);
  put16(out, 2, spec.pageSize);
  std::size_t keys = 0;
  for (const KeySegmentSpec& seg : spec.segments) {
    // Only a segment that ends its key is counted, so a two-segment key counts once.
    if (!(seg.flags & kKeyFlagSegmented)) ++keys;
  }
  out[4] = static_cast<char>(keys & 0xFF);
  put32(out, 6, recordCount);
  put16(out, 10, spec.fileFlags);
  std::size_t at = kFileSpecSize;
  for (const KeySegmentSpec& seg : spec.segments) {
    put16(out, at, seg.position);
    put16(out, at + 2, seg.length);
    put16(out, at + 4, seg.flags);
    out[at + 10] = static_cast<char>(seg.type);
    at += kKeySpecSize;
  }
  return out;
}

// Reads segments until keyCount keys have ended, then validates. The record count at 6 is not read
// back, and `spec` changes only when every check passes.
int decodeSpec(const void* data, std::size_t size, FileSpec& spec) {
  if (data == nullptr || size < kFileSpecSize) return status::kDataBufferTooShort;
  const auto* p = static_cast<const unsigned char*>(data);
  FileSpec out;
  out.recordLength = get16(p);
  out.pageSize = get16(p + 2);
  const int keyCount = p[4];
  out.fileFlags = get16(p + 10);
  std::size_t at = kFileSpecSize;
  for (int key = 0; key < keyCount;) {
    // Every segment must lie wholly inside `size`.
    if (at + kKeySpecSize > size) return status::kDataBufferTooShort;
    KeySegmentSpec seg;
    seg.position = get16(p + at);
    seg.length = get16(p + at + 2);
    seg.flags = get16(p + at + 4);
    seg.type = p[at + 10];
    out.segments.push_back(seg);
    if (!(seg.flags & kKeyFlagSegmented)) ++key;
    at += kKeySpecSize;
    // A valid layout has at most kMaxKeys keys of at most kMaxKeyLength one-byte-or-longer
    // segments, so a longer list cannot pass.
    if (out.segments.size() > static_cast<std::size_t>(kMaxKeys) * kMaxKeyLength) {
      return status::kInvalidKeyCount;
    }
  }
  const int rc = validateSpec(out);
  if (rc != status::kOk) return rc;
  spec = std::move(out);
  return status::kOk;
}

}  // namespace platform::recordengine
