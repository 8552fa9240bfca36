// Step next extended: the descriptor, the batch and the form that steps one
// record at a time.
#include "platform/recordengine/extended_step.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/recordengine/record_engine.h"

namespace platform::recordengine {
namespace {

// Little-endian: bytes 0x34 0x12 read as 0x1234. Going through unsigned char keeps a byte of 0x80
// or more from sign-extending into the high bits.
std::uint16_t read16(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// Four bytes, lowest first, which is how the examined limit at offset 4 is stored.
std::uint32_t read32(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Appends only the low two bytes of `value`, low first, so the 32-bit examined limit has to be
// passed in two halves.
void put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Overwrites two bytes in place, for a length or count that is known only after its data is laid
// out.
void write16(char* at, std::size_t value) {
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>((value >> 8) & 0xFF);
}

// The values ExtendedCompare defines, from Equal (1) to LessOrEqual (6).
bool knownCompare(std::uint8_t compare) { return compare >= 1 && compare <= 6; }

}  // namespace

// Positions count from 1, so a term at position 3 with a 4-byte value compares record bytes 2 to 5
// and needs a record length of at least 6. A filter with no terms passes every record.
bool ExtendedFilter::Passes(const char* record, std::size_t length) const {
  for (const ExtendedTerm& term : Terms) {
    const std::size_t from = static_cast<std::size_t>(term.Position) - 1;
    // The Position == 0 test catches the wrapped `from` computed just above before it is used.
    if (term.Position == 0 || from + term.Value.size() > length) return false;
    // memcmp compares unsigned bytes, the same way keys compare.
    const int order = std::memcmp(record + from, term.Value.data(), term.Value.size());
    bool passes = false;
    switch (term.Compare) {
      case ExtendedCompare::Equal: passes = order == 0; break;
      case ExtendedCompare::Greater: passes = order > 0; break;
      case ExtendedCompare::Less: passes = order < 0; break;
      case ExtendedCompare::NotEqual: passes = order != 0; break;
      case ExtendedCompare::GreaterOrEqual: passes = order >= 0; break;
      case ExtendedCompare::LessOrEqual: passes = order <= 0; break;
    }
    if (!passes) return false;
  }
  return true;
}

// The length at 0-1 starts as a placeholder and is filled in once the size is known. A filter with
// no terms gives 9 bytes; a filter with one 3-byte term gives 9 + 6 + 3 = 18.
std::string EncodeExtendedFilter(const ExtendedFilter& filter) {
  std::string out(2, '\0');
  put16(out, filter.MaxRecords);
  put16(out, filter.MaxExamined & 0xFFFF);
  put16(out, filter.MaxExamined >> 16);
  out += static_cast<char>(filter.Terms.size());
  for (const ExtendedTerm& term : filter.Terms) {
    put16(out, term.Position);
    put16(out, static_cast<std::uint32_t>(term.Value.size()));
    out += static_cast<char>(term.Compare);
    // The reserved byte of each term header.
    out += '\0';
    out += term.Value;
  }
  write16(out.data(), out.size());
  return out;
}

// Every field is checked against the descriptor's own length, so buffer bytes after it are
// ignored. `filter` is reset before reading, so on false it may hold a partly filled value.
bool DecodeExtendedFilter(const char* data, std::size_t size, ExtendedFilter& filter) {
  if (data == nullptr || size < kExtendedHeaderSize) return false;
  const std::size_t length = read16(data);
  if (length < kExtendedHeaderSize || length > size) return false;
  filter = ExtendedFilter{};
  filter.MaxRecords = read16(data + 2);
  filter.MaxExamined = read32(data + 4);
  const std::size_t terms = static_cast<unsigned char>(data[8]);
  // A descriptor asking for zero records is faulty.
  if (filter.MaxRecords == 0 || terms > kMaxExtendedTerms) return false;
  std::size_t at = kExtendedHeaderSize;
  for (std::size_t n = 0; n < terms; ++n) {
    if (at + kExtendedTermHeaderSize > length) return false;
    ExtendedTerm term;
    term.Position = read16(data + at);
    const std::size_t valueLength = read16(data + at + 2);
    const auto compare = static_cast<std::uint8_t>(data[at + 4]);
    at += kExtendedTermHeaderSize;
    // The reserved byte at offset 5 is skipped unchecked.
    if (term.Position == 0 || valueLength == 0 || valueLength > 255 || !knownCompare(compare)) return false;
    if (at + valueLength > length) return false;
    term.Compare = static_cast<ExtendedCompare>(compare);
    term.Value.assign(data + at, valueLength);
    at += valueLength;
    filter.Terms.push_back(std::move(term));
  }
  // Bytes left between the last term and the stated length make the descriptor faulty.
  return at == length;
}

// Sound() stays false if the count exceeds the records present, a length runs past the end, or
// bytes are left over. The records are views into `bytes`, which must outlive the batch.
ExtendedBatch::ExtendedBatch(std::string_view bytes) {
  if (bytes.size() < 2) return;
  const std::size_t count = read16(bytes.data());
  std::vector<std::string_view> records;
  records.reserve(count);
  std::size_t at = 2;
  for (std::size_t n = 0; n < count; ++n) {
    if (at + 2 > bytes.size()) return;
    const std::size_t length = read16(bytes.data() + at);
    at += 2;
    if (at + length > bytes.size()) return;
    records.push_back(bytes.substr(at, length));
    at += length;
  }
  if (at != bytes.size()) return;
  m_sound = true;
  m_records = std::move(records);
}

// The count takes 2 bytes, and each record takes 2 bytes for its length plus the record itself. A
// 1000-byte buffer with 100-byte records fits (1000 - 2) / 102 = 9, then MaxRecords caps that.
ExtendedBatchWriter::ExtendedBatchWriter(Call& c, const ExtendedFilter& filter, std::size_t recordLength)
    : m_call(c) {
  const std::size_t available = c.data == nullptr ? 0 : *c.dataLength;
  const std::size_t fit = available < 2 ? 0 : (available - 2) / (2 + recordLength);
  m_capacity = std::min<std::size_t>(fit, filter.MaxRecords);
}

void ExtendedBatchWriter::Add(const char* record, std::size_t length) {
  // Records of one file share its length: the capacity counted from it holds.
  if (Full() || m_used + 2 + length > *m_call.dataLength) return;
  // m_used starts at 2, just past the count slot that Finish fills.
  write16(m_call.data + m_used, length);
  std::memcpy(m_call.data + m_used + 2, record, length);
  m_used += 2 + length;
  ++m_count;
}

// This must run last. It writes the count over the descriptor's first two bytes and sets the data
// length to the bytes used, which is 2 for an empty batch.
void ExtendedBatchWriter::Finish() {
  write16(m_call.data, m_count);
  *m_call.dataLength = static_cast<std::uint32_t>(m_used);
}

// The descriptor has already been read out of the buffer, which this overwrites with the batch.
int StepExtendedByRecords(OpenFile& file, Call& c, const ExtendedFilter& filter) {
  const std::size_t recordLength = file.spec().recordLength;
  ExtendedBatchWriter batch(c, filter, recordLength);
  // If not even one record fits, nothing is stepped and the buffer is left as it came.
  if (!batch.Fits()) return status::kDataBufferTooShort;
  std::string record(recordLength, '\0');
  int st = status::kOk;
  // With MaxExamined 0, only a full batch, the end of the file or a failed read stops the loop.
  for (std::uint32_t examined = 0; !batch.Full() && (filter.MaxExamined == 0 || examined < filter.MaxExamined);) {
    std::uint32_t length = static_cast<std::uint32_t>(record.size());
    Call step;
    step.op = kOpStepNext;
    step.data = record.data();
    step.dataLength = &length;
    const int read = file.run(step);
    // End of file still goes to Finish, so the records found come back with status 9.
    if (read == status::kEndOfFile) {
      st = read;
      break;
    }
    // An error on the first step is returned with the buffer unwritten. A later error ends the
    // loop, and the records gathered so far come back with status 0.
    if (read != status::kOk) {
      // Reported by itself: the next call meets it first.
      if (examined == 0) return read;
      break;
    }
    ++examined;
    // A record that fails the filter counts as examined but is never copied out.
    if (filter.Passes(record.data(), length)) batch.Add(record.data(), length);
  }
  batch.Finish();
  return st;
}

// The fallback for engines without their own form: one run() call per record.
int OpenFile::stepExtended(Call& c, const ExtendedFilter& filter) { return StepExtendedByRecords(*this, c, filter); }

}  // namespace platform::recordengine
