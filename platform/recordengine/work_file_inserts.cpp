// Record files: inserts of a work file gathered in memory and written in key
// order. A work file is filled by one run in the order its records are made
// and read back in key order. Rows written in key order, several to a
// statement, append to the key's index instead of searching it for each
// row, and lie in the table in the order that index reads them back.
#include <algorithm>
#include <cstdint>

#include "platform/recordengine/key_order.h"
#include "platform/recordengine/record_file.h"

namespace platform::recordengine {

namespace {
constexpr std::size_t kNoInsert = static_cast<std::size_t>(-1);
}  // namespace

bool RecordFile::gathersInserts() const {
  // Only where an insert cannot be refused for its key: every key allows
  // duplicates and none numbers itself.
  if (!m_workFile || m_keyOnly || m_keys.empty() || m_settings.workInsertBytes == 0) return false;
  return std::all_of(m_keys.begin(), m_keys.end(),
                     [](const KeyDef& key) { return key.duplicates && !key.autoIncrement; });
}

int RecordFile::gatherInsert(Call& c) {
  const uint32_t length = m_spec.recordLength;
  const auto keyLength = static_cast<std::size_t>(m_keys[0].length);
  // The record, its key and its place in the order to write.
  const std::size_t size = length + keyLength + sizeof(std::size_t);
  if (m_gatheredCount != 0 && (m_gatheredCount + 1) * size > m_settings.workInsertBytes) {
    const int st = writeGathered();
    if (st != status::kOk) return st;
  }
  if (m_gatheredCount == 0) {
    // Room for a full gathering at once: growing by doubling could take
    // twice the bound. Pages never written are never taken.
    const std::size_t most = m_settings.workInsertBytes / size + 1;
    m_gatheredRecords.reserve(most * length);
    m_gatheredKeys.reserve(most * keyLength);
  }
  m_gatheredRecords.append(c.data, length);
  for (const KeySegmentSpec& seg : m_keys[0].segments) m_gatheredKeys.append(c.data + seg.position - 1, seg.length);
  ++m_gatheredCount;
  noteChange();
  if (c.keyNumber >= 0) {
    // The currency of an insert; its position follows when it is written.
    m_cur.onInsert(m_keys, m_keyOnly, c.keyNumber, c.data, length, 0, false);
    m_gatheredCurrent = m_gatheredCount - 1;
    m_imageGathered = true;
  }
  return status::kOk;
}

int RecordFile::insertRows(const std::vector<std::size_t>& order, std::size_t from, std::size_t count,
                           int64_t& lastPos) {
  int rc = SQLITE_OK;
  sqlite3_stmt* s = statement(kSInsertMany, rc);
  if (s == nullptr) return statusOf(rc);
  StatementUse use(s);
  const uint32_t length = m_spec.recordLength;
  const int columns = static_cast<int>(m_keys.size()) + 1;
  for (std::size_t i = 0; i < count && rc == SQLITE_OK; ++i) {
    const char* record = m_gatheredRecords.data() + order[from + i] * length;
    rc = bindRecord(s, record, length, static_cast<int>(i) * columns + 1);
  }
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) return statusOf(rc);
  lastPos = sqlite3_last_insert_rowid(m_db);
  return status::kOk;
}

void RecordFile::sortGathered() {
  const auto keyLength = static_cast<std::size_t>(m_keys[0].length);
  StableKeyOrder(m_gatheredKeys.data(), m_gatheredCount, keyLength, m_gatheredOrder);
}

int RecordFile::writeGathered() {
  if (m_gatheredCount == 0) return status::kOk;
  // Sorted already when reads were served from the rows.
  if (m_gatheredOrder.size() != m_gatheredCount) sortGathered();
  const std::vector<std::size_t>& order = m_gatheredOrder;
  int st = beginWrite();
  int64_t currentPos = 0;
  const std::size_t rows = kInsertManyRows;
  for (std::size_t i = 0; i < order.size() && st == status::kOk;) {
    int64_t pos = 0;
    const std::size_t count = order.size() - i >= rows ? rows : 1;
    st = count == rows ? insertRows(order, i, rows, pos)
                       : insertRow(m_gatheredRecords.data() + order[i] * m_spec.recordLength, pos);
    // The rows of one statement take consecutive positions.
    for (std::size_t j = 0; j < count; ++j) {
      if (order[i + j] == m_gatheredCurrent) currentPos = pos - static_cast<int64_t>(count - 1 - j);
    }
    i += count;
  }
  st = endWrite(st);
  if (st == status::kOk) {
    if (m_gatheredCurrent != kNoInsert) m_cur.pos = currentPos;
    noteChange();
  } else if (m_gatheredCurrent != kNoInsert) {
    m_cur.forgetRecord();
  }
  dropGathered();
  return st;
}

void RecordFile::dropGathered() {
  stopServing();
  if (m_imageGathered && m_cur.imageValid && m_gatheredCurrent != kNoInsert) {
    const std::size_t length = m_spec.recordLength;
    m_cur.image.assign(m_gatheredRecords, m_gatheredCurrent * length, length);
  }
  m_imageGathered = false;
  // Given back: the reads that follow need the memory more.
  std::string().swap(m_gatheredRecords);
  std::string().swap(m_gatheredKeys);
  std::vector<std::size_t>().swap(m_gatheredOrder);
  m_gatheredCount = 0;
  m_gatheredCurrent = kNoInsert;
}

// ---- reads served from the gathered rows ----------------------------------------
//
// A run fills its work file and then reads it once from the first record in
// key order. While every record of the file is still gathered, those reads
// come straight from memory in the order the write would give (the same
// stable sort), and the rows are never written. Whatever else comes (another
// key, a search, previous, a position, a write, a transaction) writes them
// first, as the first read would have, and goes on from the same record:
// the row served last is the gathered insert whose position the write sets.

bool RecordFile::servesGathered(const Call& c) {
  if (!m_settings.readGatheredInMemory || c.lock || c.keyNumber != 0) return false;
  if (c.op == kOpGetNext) return m_servingGathered;
  if (c.op != kOpGetFirst) return false;
  if (m_servingGathered) return true;
  // Only when the gathered rows are the whole file: rows written before
  // (a gathering that filled up) would have to be read among them.
  std::size_t count = 0;
  const int noKey = static_cast<int>(m_keys.size());
  const int st = fetch(kQStepFirst, false, noKey, nullptr, 0, 1, m_one, count);
  return st == status::kOk && count == 0;
}

int RecordFile::readGathered(Call& c, int keyNumber) {
  if (c.op == kOpGetFirst) {
    if (!m_servingGathered) {
      sortGathered();
      m_servingGathered = true;
      m_shared->servingGathered = this;
    }
    m_servedNext = 0;
  }
  if (m_servedNext >= m_gatheredCount) {
    m_gatheredCurrent = kNoInsert;
    markEdge(c, keyNumber, false);
    return status::kEndOfFile;
  }
  const std::size_t at = m_gatheredOrder.at(m_servedNext++);
  m_gatheredCurrent = at;
  const std::size_t length = m_spec.recordLength;
  const auto keyLength = static_cast<std::size_t>(m_keys[0].length);
  // The position the row gets when written (the file holds nothing else);
  // the write sets it from the row itself.
  const auto pos = static_cast<int64_t>(m_servedNext);
  deliverBytes(c, keyNumber, false, pos, std::string_view(m_gatheredRecords).substr(at * length, length),
               std::string_view(m_gatheredKeys).substr(at * keyLength, keyLength), true);
  return status::kOk;
}

void RecordFile::stopServing() {
  if (!m_servingGathered) return;
  m_servingGathered = false;
  if (m_shared->servingGathered == this) m_shared->servingGathered = nullptr;
}

void RecordFile::yieldGathered() {
  int st = writeGathered();
  const int committed = commitBatch();
  if (st == status::kOk) st = committed;
  if (m_yieldStatus == status::kOk) m_yieldStatus = st;
}

}  // namespace platform::recordengine
