// Step next extended on a record file: one query in stored order from the
// current record, each row's bytes tested where SQLite holds them, only the
// records that pass copied out.
#include <limits>

#include "platform/recordengine/extended_step.h"
#include "platform/recordengine/record_file.h"

namespace platform::recordengine {

int RecordFile::stepExtended(Call& c, const ExtendedFilter& filter) {
  // Whatever waits to be done before a read (gathered inserts, a batch to
  // commit, a lock to release, a failure to report), a key-only file and a
  // handle off the records go the general way.
  const RecordFile* serving = m_shared->servingGathered;
  if (m_keyOnly || m_gatheredCount != 0 || m_servingGathered || (serving != nullptr && serving != this) ||
      m_yieldStatus != status::kOk || m_batchTxn || m_lockedPos != 0 || !m_cur.positioned ||
      m_cur.edge != Edge::None) {
    return StepExtendedByRecords(*this, c, filter);
  }
  const std::size_t recordLength = m_spec.recordLength;
  ExtendedBatchWriter batch(c, filter, recordLength);
  if (!batch.Fits()) return status::kDataBufferTooShort;
  parkAhead();
  endHeldRead();
  startScanning();  // a walk in stored order passes each page once
  const int keyNumber = m_cur.keyNumber;
  int rc = SQLITE_OK;
  bool ownRead = false;
  if (const int begun = beginOwnRead(ownRead); begun != status::kOk) return begun;
  sqlite3_stmt* s = query(kQStepNext, true, keyNumber, rc);
  int st = s == nullptr ? statusOf(rc) : status::kOk;
  std::uint32_t examined = 0;
  int64_t lastPos = 0;
  int64_t damagedPos = 0;
  bool atEnd = false;
  bool damaged = false;
  if (s != nullptr) {
    const sqlite3_int64 limit =
        filter.MaxExamined == 0 ? std::numeric_limits<sqlite3_int64>::max() : filter.MaxExamined;
    sqlite3_bind_int64(s, 2, m_cur.pos);
    sqlite3_bind_int64(s, 3, limit);
    while (!batch.Full()) {
      rc = sqlite3_step(s);
      if (rc == SQLITE_DONE) {
        atEnd = examined < limit;
        break;
      }
      if (rc != SQLITE_ROW) {
        st = statusOf(rc);
        break;
      }
      // One look-up of the column for its bytes and their number.
      sqlite3_value* column = sqlite3_column_value(s, 1);
      const auto* record = static_cast<const char*>(sqlite3_value_blob(column));
      const auto length = static_cast<std::size_t>(sqlite3_value_bytes(column));
      if (record == nullptr || length != recordLength) {
        damaged = true;  // reported by the step next that reaches it
        damagedPos = sqlite3_column_int64(s, 0);
        break;
      }
      ++examined;
      if (filter.Passes(record, length)) batch.Add(record, length);
      // The handle is left on the last record examined: read when the batch
      // ends on it (at the end of the file it stands past it).
      if (batch.Full() || static_cast<sqlite3_int64>(examined) == limit) {
        lastPos = sqlite3_column_int64(s, 0);
        m_lastExamined.assign(record, length);
      }
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    // Cut short before a damaged record: the one before it is the last examined.
    if (st == status::kOk && damaged && examined > 0) {
      std::size_t count = 0;
      st = fetch(kQStepPrev, true, keyNumber, nullptr, damagedPos, 1, m_one, count);
      if (st == status::kOk && count == 1) {
        lastPos = m_one[0].pos;
        m_lastExamined = m_one[0].data;
      } else if (st == status::kOk) {
        st = status::kConflict;
      }
    }
  }
  if (ownRead) {
    sqlite3_stmt* commit = statement(kSCommit, rc);
    if (commit != nullptr) {
      sqlite3_step(commit);
      sqlite3_reset(commit);
    }
  }
  if (st != status::kOk) return st;
  if (damaged && examined == 0) return StepExtendedByRecords(*this, c, filter);
  if (examined > 0 && !atEnd) {
    // The currency a step next onto the last record examined leaves.
    std::string image(recordLength, '\0');
    uint32_t imageLength = static_cast<uint32_t>(recordLength);
    Call step;
    step.op = kOpStepNext;
    step.data = image.data();
    step.dataLength = &imageLength;
    std::string key;
    if (keyNumber < static_cast<int>(m_keys.size())) keyFromRecord(m_lastExamined.data(), keyNumber, key);
    deliverBytes(step, keyNumber, true, lastPos, m_lastExamined, key);
  }
  batch.Finish();
  if (atEnd) {
    Call step;
    step.op = kOpStepNext;
    markEdge(step, keyNumber, true);
    return status::kEndOfFile;
  }
  return status::kOk;
}

}  // namespace platform::recordengine
