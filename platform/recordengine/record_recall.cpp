// Record files: keyed lookups answered again from the rows they read.
#include "platform/recordengine/record_file.h"

namespace platform::recordengine {
namespace {

// The lookups a handle remembers: enough for the employees or codes a
// report names over and over, few enough to search one by one.
constexpr std::size_t kRememberedLookups = 32;

}  // namespace

bool RecordFile::recallLookup(const Call& c, int keyNumber, Row*& row) {
  const auto length = static_cast<std::size_t>(m_keys[static_cast<std::size_t>(keyNumber)].length);
  for (Lookup& lookup : m_lookups) {
    if (lookup.op != c.op || lookup.keyNumber != keyNumber || lookup.rows.keysOnly != c.keysOnly ||
        lookup.key.compare(0, std::string::npos, c.key, length) != 0) {
      continue;
    }
    // Rows read before the file's last commit are never served.
    if (!aheadFresh(lookup.rows)) {
      lookup.op = -1;
      return false;
    }
    m_ahead = lookup.rows;
    m_ahead.next = 1;
    row = &m_ahead.rows[0];
    return true;
  }
  return false;
}

void RecordFile::rememberLookup(const Call& c, int keyNumber) {
  if (m_lookups.size() < kRememberedLookups) m_lookups.emplace_back();
  Lookup& lookup = m_lookups[m_nextLookup++ % m_lookups.size()];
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
  lookup.rows.rows.assign(a.rows.begin(), a.rows.begin() + static_cast<std::ptrdiff_t>(a.count));
}

}  // namespace platform::recordengine
