// Step next extended: one call reads on in stored order and hands back the
// records that pass a filter, several at a time. A walk over a whole file
// that keeps a few of its records pays one call per batch instead of one per
// record, and the records it does not keep are never copied out.
//
// The data buffer on entry holds the descriptor (little-endian):
//   0-1 the descriptor's length in bytes, these two included
//   2-3 records to return at most (1-65535)
//   4-7 records to examine at most (0: no limit)
//   8   number of terms (0-16), all of which a record must pass
//   per term: 0-1 position in the record (from 1), 2-3 length (1-255),
//             4 comparison (ExtendedCompare), 5 reserved (0), then the
//             `length` bytes compared with (unsigned, as keys compare)
// On return the data buffer holds the batch: 0-1 the number of records, then
// each record as 0-1 its length and its bytes; the data length says how many
// bytes of the buffer the batch takes. Records are returned at most as many
// as the buffer holds.
//
// Statuses: 0 (a batch, maybe empty: the examined limit was reached or the
// buffer is full; the handle stands on the last record examined), 9 (the end
// of the file was reached; the batch holds what was found before it), 62 (a
// faulty descriptor), 22 (the buffer cannot hold the descriptor or one
// record), 8 (no current record to step on from); a record that cannot be
// read ends the batch before it, and the next call reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recordengine/engine_backend.h"

namespace platform::recordengine {

enum class ExtendedCompare : std::uint8_t {
  Equal = 1,
  Greater = 2,
  Less = 3,
  NotEqual = 4,
  GreaterOrEqual = 5,
  LessOrEqual = 6,
};

struct ExtendedTerm {
  std::uint16_t Position = 1;  // from 1
  ExtendedCompare Compare = ExtendedCompare::Equal;
  std::string Value;  // its length is the compared length
};

struct ExtendedFilter {
  std::uint16_t MaxRecords = 1;
  std::uint32_t MaxExamined = 0;  // 0: no limit
  std::vector<ExtendedTerm> Terms;

  // Whether `record` passes every term (a term beyond its end fails).
  bool Passes(const char* record, std::size_t length) const;
};

inline constexpr std::size_t kMaxExtendedTerms = 16;
inline constexpr std::size_t kExtendedHeaderSize = 9;
inline constexpr std::size_t kExtendedTermHeaderSize = 6;

// The descriptor's bytes.
std::string EncodeExtendedFilter(const ExtendedFilter& filter);
// Reads a descriptor from `data` (`size` bytes available): false when it is
// faulty (status 62).
bool DecodeExtendedFilter(const char* data, std::size_t size, ExtendedFilter& filter);

// The records of a batch, each checked against the batch's length.
class ExtendedBatch {
 public:
  explicit ExtendedBatch(std::string_view bytes);
  // False when the batch's bytes do not add up (no record is trusted then).
  bool Sound() const { return m_sound; }
  const std::vector<std::string_view>& Records() const { return m_records; }

 private:
  bool m_sound = false;
  std::vector<std::string_view> m_records;
};

// Writes a batch into a call's data buffer: one place for the layout.
class ExtendedBatchWriter {
 public:
  // `recordLength` is the file's: how many records fit follows from it.
  ExtendedBatchWriter(Call& c, const ExtendedFilter& filter, std::size_t recordLength);
  // Whether the buffer holds the batch's count and one record.
  bool Fits() const { return m_capacity > 0; }
  bool Full() const { return m_count >= m_capacity; }
  void Add(const char* record, std::size_t length);
  // Writes the count and the data length.
  void Finish();

 private:
  Call& m_call;
  std::size_t m_capacity = 0;
  std::size_t m_count = 0;
  std::size_t m_used = 2;
};

// The operation answered with one step next per record: for every engine,
// and for a handle whose state the engine's own form does not cover.
int StepExtendedByRecords(OpenFile& file, Call& c, const ExtendedFilter& filter);

}  // namespace platform::recordengine
