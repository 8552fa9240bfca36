// The server engine: insert, update, delete, transactions and record locks.
#include <algorithm>
#include <cstring>

#include "platform/recordengine/record_form.h"
#include "platform/recordengine/server_file.h"

namespace platform::recordengine {

// ---- write transactions ---------------------------------------------------------
//
// A write outside the handle's transaction is a transaction of its own that
// holds the file's writer lock (writers of a file take turns, as on a file:
// the lock waits at most the busy timeout, then 85); inside it, a savepoint,
// so that a failed write fails alone, as on a file, where the server would
// otherwise refuse the rest of the transaction. Opening, the write's own
// statements and closing go in as few round trips as the write allows.

std::vector<ServerConnection::Step> ServerFile::openingSteps() const {
  std::vector<ServerConnection::Step> steps;
  if (m_explicitTxn) {
    steps.push_back({"SAVEPOINT vexo_write", {}});
  } else {
    steps.push_back({"BEGIN", {}});
    Params lock;
    lock.int64(writerLockKey(m_oid));
    steps.push_back({"SELECT pg_advisory_xact_lock($1)", lock});
  }
  return steps;
}

int ServerFile::beginWrite(const ServerConnection::Step* first, Result* out) {
  std::vector<ServerConnection::Step> steps = openingSteps();
  const std::size_t at = steps.size();
  if (first != nullptr) steps.push_back(*first);
  m_savepoint = m_explicitTxn;
  m_ownTxn = !m_explicitTxn;
  const int st = m_db.execPipeline(steps, at, out);
  return st == status::kOk ? st : endWrite(st);
}

int ServerFile::endWrite(int st, const ServerConnection::Step* last, Result* out) {
  if (!m_savepoint && !m_ownTxn) return st;
  const bool savepoint = m_savepoint;
  m_savepoint = m_ownTxn = false;
  if (st == status::kOk) {
    std::vector<ServerConnection::Step> steps;
    if (last != nullptr) steps.push_back(*last);
    steps.push_back({savepoint ? "RELEASE SAVEPOINT vexo_write" : "COMMIT", {}});
    st = m_db.execPipeline(steps, 0, out);
    if (st == status::kOk) return st;
  }
  undoWrite(savepoint);
  return st;
}

int ServerFile::writeOnce(const ServerConnection::Step& step, Result* out) {
  std::vector<ServerConnection::Step> steps = openingSteps();
  const std::size_t at = steps.size();
  steps.push_back(step);
  const bool savepoint = m_explicitTxn;
  steps.push_back({savepoint ? "RELEASE SAVEPOINT vexo_write" : "COMMIT", {}});
  const int st = m_db.execPipeline(steps, at, out);
  if (st != status::kOk) undoWrite(savepoint);
  return st;
}

void ServerFile::undoWrite(bool savepoint) {
  if (savepoint) {
    m_db.exec("ROLLBACK TO SAVEPOINT vexo_write");
    m_db.exec("RELEASE SAVEPOINT vexo_write");
  } else if (m_db.inTransaction()) {
    m_db.exec("ROLLBACK");
  }
}

int ServerFile::beginTransaction() {
  if (m_explicitTxn || m_readTxn) return status::kTransactionActive;
  m_batch.op = -1;
  const int st = beginWrite();
  if (st != status::kOk) return st;
  m_ownTxn = false;
  m_explicitTxn = true;
  return status::kOk;
}

int ServerFile::beginReadTransaction() {
  if (m_explicitTxn || m_readTxn) return status::kTransactionActive;
  const int released = releaseLock();
  if (released != status::kOk) return released;
  // Rows fetched before are of another moment than the snapshot.
  m_batch.op = -1;
  // A repeatable read takes its snapshot at its first statement: taken in
  // the same round trip, so that it is the file as it stood now.
  const int st = m_db.execPipeline({{"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}}, {"SELECT 1", {}}});
  if (st != status::kOk) {
    if (m_db.inTransaction()) m_db.exec("ROLLBACK");
    return st;
  }
  m_readTxn = true;
  return status::kOk;
}

int ServerFile::endTransaction(bool commit) {
  if (m_readTxn) {
    m_readTxn = false;
    m_batch.op = -1;  // fetched inside: older than the notices to come say
    const int st = m_db.exec("COMMIT");
    if (st != status::kOk && m_db.inTransaction()) m_db.exec("ROLLBACK");
    return st;
  }
  if (!m_explicitTxn) return status::kNoTransaction;
  int st = m_db.exec(commit ? "COMMIT" : "ROLLBACK");
  // A commit the server refused has ended the transaction as a rollback.
  if (st != status::kOk && m_db.inTransaction()) m_db.exec("ROLLBACK");
  if (!commit) m_cur.imageValid = false;  // what was read inside may be gone
  m_explicitTxn = false;
  noteChange();
  const int released = releaseLock();
  return st != status::kOk ? st : released;
}

// ---- locks ----------------------------------------------------------------------

int ServerFile::releaseLock() {
  if (m_lockedPos == 0) return status::kOk;
  const int st = m_db.exec("SELECT pg_advisory_unlock($1::int4, $2::int4)",
                           Params().int64(asInt4(m_oid)).int64(asInt4(m_lockedPos)));
  if (st == status::kOk) m_lockedPos = 0;
  return st;
}

ServerConnection::Step ServerFile::loadStep(int64_t pos) const {
  // The row held for this transaction, and whether another handle holds its
  // record lock (a transaction lock of this session's own is granted when
  // the session holds the record itself). Shared: writers already wait for
  // each other on the file's writer lock, and a committing writer frees that
  // lock a moment before its record locks, so an exclusive one here would
  // find the record still held by the writer that just finished.
  std::string sql = "SELECT ";
  sql += m_keyOnly ? std::string("k0") : std::string("data");
  sql += ", pg_try_advisory_xact_lock_shared($2::int4, $3::int4) FROM " + m_quoted + " WHERE pos = $1 FOR UPDATE";
  Params p;
  p.int64(pos).int64(asInt4(m_oid)).int64(asInt4(pos));
  return {sql, p};
}

int ServerFile::checkLoaded(const PGresult* r, std::string& stored) const {
  // Changed or deleted by someone else since this handle read it.
  if (PQntuples(r) == 0) return status::kConflict;
  if (!m_keyOnly) {
    stored.assign(columnBytes(r, 0, 0));
  } else {
    // The record of a key-only file is its key put back in place.
    const std::string_view key = columnBytes(r, 0, 0);
    stored.assign(m_spec.recordLength, '\0');
    std::size_t at = 0;
    for (const KeySegmentSpec& seg : m_keys[0].segments) {
      if (at + seg.length <= key.size()) std::memcpy(stored.data() + seg.position - 1, key.data() + at, seg.length);
      at += seg.length;
    }
  }
  if (stored != m_cur.image) return status::kConflict;
  return columnBool(r, 0, 1) ? status::kOk : status::kRecordLocked;
}

// ---- records ----------------------------------------------------------------------

ServerConnection::Step ServerFile::insertStep(const char* record) const {
  const int keyCount = static_cast<int>(m_keys.size());
  std::string sql = "INSERT INTO " + m_quoted + " (data";
  for (int k = 0; k < keyCount; ++k) sql += ", k" + std::to_string(k);
  sql += ") VALUES($1";
  for (int k = 0; k < keyCount; ++k) sql += ", $" + std::to_string(k + 2);
  sql += ") RETURNING pos";
  Params p;
  p.bytes(m_keyOnly ? std::string_view() : std::string_view(record, m_spec.recordLength));
  bindKeys(p, record);
  return {sql, p};
}

int ServerFile::insert(Call& c) {
  if (m_readOnly) return status::kAccessDenied;
  const uint32_t length = m_spec.recordLength;
  if (c.data == nullptr || *c.dataLength != length) return status::kDataBufferTooShort;
  const int keyCount = static_cast<int>(m_keys.size());
  const bool setCurrency = c.keyNumber >= 0 && c.keyNumber < keyCount;
  if (keyCount > 0 && !setCurrency && c.keyNumber != -1) return status::kInvalidKeyNumber;

  // An autoincrement key given as zero takes the highest value + 1 (the
  // writer lock keeps two writers from taking the same), written back into
  // the caller's record.
  std::vector<std::size_t> numbered;
  for (std::size_t k = 0; k < m_keys.size(); ++k) {
    if (m_keys[k].autoIncrement && readInt(c.data + m_keys[k].segments[0].position - 1, m_keys[k].length) == 0) {
      numbered.push_back(k);
    }
  }
  Result r;
  int st = status::kOk;
  if (numbered.empty()) {
    // Opening, the insert and the commit in one round trip.
    st = writeOnce(insertStep(c.data), &r);
  } else {
    st = beginWrite();
    std::vector<std::size_t> assigned;
    for (std::size_t k : numbered) {
      if (st != status::kOk) break;
      const KeyDef& key = m_keys[k];
      Result most;
      st = m_db.exec("SELECT coalesce(max(k" + std::to_string(k) + "), 0) FROM " + m_quoted, Params(), &most);
      if (st != status::kOk) break;
      const int64_t next = std::max<int64_t>(columnInt64(most.get(), 0, 0), 0) + 1;
      const int64_t limit = key.length == 2 ? 0x7FFF : 0x7FFFFFFF;
      if (next > limit) {
        st = status::kDuplicateKey;  // the numbers are used up
        break;
      }
      writeInt(c.data + key.segments[0].position - 1, key.length, next);
      assigned.push_back(k);
    }
    if (st == status::kOk) {
      const ServerConnection::Step step = insertStep(c.data);
      st = endWrite(st, &step, &r);
    } else {
      st = endWrite(st);
    }
    if (st != status::kOk) {
      for (std::size_t k : assigned) writeInt(c.data + m_keys[k].segments[0].position - 1, m_keys[k].length, 0);
    }
  }
  if (st != status::kOk) return st;
  const int64_t pos = r && PQntuples(r.get()) == 1 ? columnInt64(r.get(), 0, 0) : 0;
  noteChange();
  if (setCurrency) {
    m_cur.onInsert(m_keys, m_keyOnly, c.keyNumber, c.data, length, pos);
  }
  return status::kOk;
}

int ServerFile::update(Call& c) {
  if (m_readOnly) return status::kAccessDenied;
  if (!m_cur.imageValid) return status::kInvalidPositioning;
  const uint32_t length = m_spec.recordLength;
  if (c.data == nullptr || *c.dataLength != length) return status::kDataBufferTooShort;
  // The stored record read under the write's lock with the opening, then the
  // update with the commit: two round trips.
  const ServerConnection::Step load = loadStep(m_cur.pos);
  Result r;
  int st = beginWrite(&load, &r);
  if (st != status::kOk) return st;
  std::string stored;
  st = checkLoaded(r.get(), stored);
  if (st == status::kOk && !keepsFixedKeys(m_keys, stored.data(), c.data)) st = status::kKeyNotModifiable;
  const int n = static_cast<int>(m_keys.size());
  std::string sql = "UPDATE " + m_quoted + " SET data = $1";
  for (int k = 0; k < n; ++k) sql += ", k" + std::to_string(k) + " = $" + std::to_string(k + 2);
  sql += " WHERE pos = $" + std::to_string(n + 2);
  Params p;
  p.bytes(m_keyOnly ? std::string_view() : std::string_view(c.data, length));
  bindKeys(p, c.data);
  p.int64(m_cur.pos);
  const ServerConnection::Step write{sql, p};
  st = endWrite(st, &write);
  if (st != status::kOk) return st;
  noteChange();
  m_cur.onUpdate(m_keys, m_keyOnly, c.data, length);
  // The update is made: a lock that cannot be given up now is retried by the next read.
  releaseLock();
  return status::kOk;
}

int ServerFile::erase(Call& c) {
  (void)c;
  if (m_readOnly) return status::kAccessDenied;
  if (!m_cur.imageValid) return status::kInvalidPositioning;
  const ServerConnection::Step load = loadStep(m_cur.pos);
  Result r;
  int st = beginWrite(&load, &r);
  if (st != status::kOk) return st;
  std::string stored;
  st = checkLoaded(r.get(), stored);
  Params p;
  p.int64(m_cur.pos);
  const ServerConnection::Step write{"DELETE FROM " + m_quoted + " WHERE pos = $1", p};
  st = endWrite(st, &write);
  if (st != status::kOk) return st;
  noteChange();
  releaseLock();
  // The handle stays where the record was: next and previous go on from there.
  m_cur.forgetRecord();
  return status::kOk;
}

}  // namespace platform::recordengine
