// Record files: keyed lookups answered again from the rows they read.
#include "platform/recordengine/record_file.h"

namespace platform::recordengine {
namespace {

// The lookups a handle remembers: enough for the employees or codes a
// report names over and over (a large office has a few hundred workers).
constexpr std::size_t kRememberedLookups = 256;

}  // namespace

// Copies the first count rows of from into to, growing to when it is shorter but never shrinking
// it, so any entries beyond count keep whatever they held before.
void RecordFile::copyRows(const std::vector<Row>& from, std::size_t count, std::vector<Row>& to) {
  if (to.size() < count) to.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    to[i].pos = from[i].pos;
    putBytes(to[i].data, from[i].data.data(), from[i].data.size());
    putBytes(to[i].key, from[i].key.data(), from[i].key.size());
  }
}

// Builds the index key in the one reused m_recallKey: the op byte, the key number byte, '1' or '0'
// for keys only, then exactly the key's defined length of key bytes. A 10-byte key gives 13
// characters. The returned reference changes on the next call.
const std::string& RecordFile::recallKey(int op, int keyNumber, bool keysOnly, const char* key) {
  m_recallKey.assign(1, static_cast<char>(op));
  m_recallKey += static_cast<char>(keyNumber);
  m_recallKey += keysOnly ? '1' : '0';
  m_recallKey.append(key, static_cast<std::size_t>(m_keys[static_cast<std::size_t>(keyNumber)].length));
  return m_recallKey;
}

bool RecordFile::recallLookup(const Call& c, int keyNumber, Row*& row) {
  if (m_lookupIndex.empty()) return false;
  const auto found = m_lookupIndex.find(recallKey(c.op, keyNumber, c.keysOnly, c.key));
  if (found == m_lookupIndex.end()) return false;
  Lookup& lookup = m_lookups[found->second];
  // Rows read before the file's last commit are never served.
  if (!aheadFresh(lookup.rows)) {
    // Setting op to -1 tells rememberLookup that this slot no longer has an index entry to remove.
    lookup.op = -1;
    m_lookupIndex.erase(found);
    return false;
  }
  const ReadAhead& from = lookup.rows;
  ReadAhead& a = m_ahead;
  a.op = from.op;
  a.keyNumber = from.keyNumber;
  a.keysOnly = from.keysOnly;
  a.count = from.count;
  a.stamp = from.stamp;
  a.fileStamp = from.fileStamp;
  a.size = from.size;
  a.anchor = from.anchor;
  a.cursor = from.cursor;
  copyRows(from.rows, from.count, a.rows);
  // Row 0 is handed back now, so the read-ahead goes on from row 1.
  a.next = 1;
  row = &m_ahead.rows[0];
  return true;
}

void RecordFile::rememberLookup(const Call& c, int keyNumber) {
  // The table grows to 256 entries and is then reused in rotation: with m_nextLookup at 300 and
  // 256 slots, slot 44 is overwritten.
  if (m_lookups.size() < kRememberedLookups) m_lookups.emplace_back();
  const std::size_t at = m_nextLookup++ % m_lookups.size();
  Lookup& lookup = m_lookups[at];
  if (lookup.op >= 0) {
    const auto old = m_lookupIndex.find(recallKey(lookup.op, lookup.keyNumber, lookup.rows.keysOnly, lookup.key.data()));
    // The old entry is erased only while it still points at this slot, because a later lookup with
    // the same key may have moved it to another slot.
    if (old != m_lookupIndex.end() && old->second == at) m_lookupIndex.erase(old);
  }
  const ReadAhead& a = m_ahead;
  lookup.op = c.op;
  lookup.keyNumber = keyNumber;
  lookup.key.assign(c.key, static_cast<std::size_t>(m_keys[static_cast<std::size_t>(keyNumber)].length));
  lookup.rows.op = a.op;
  lookup.rows.keyNumber = a.keyNumber;
  lookup.rows.keysOnly = a.keysOnly;
  lookup.rows.stamp = a.stamp;
  lookup.rows.fileStamp = a.fileStamp;
  lookup.rows.size = a.size;
  lookup.rows.count = a.count;
  copyRows(a.rows, a.count, lookup.rows.rows);
  m_lookupIndex[recallKey(c.op, keyNumber, c.keysOnly, c.key)] = at;
}

}  // namespace platform::recordengine
