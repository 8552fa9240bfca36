// Record files: insert, update, delete, transactions and record locks.
#include <cstring>

#include "platform/recordengine/lock_owner.h"
#include "platform/recordengine/record_file.h"
#include "platform/recordengine/record_form.h"

namespace platform::recordengine {
namespace {

// Runs a statement without parameters or rows (begin, commit, rollback).
int stepOnce(sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

}  // namespace

// ---- write transactions ---------------------------------------------------------

int RecordFile::takeTurn() {
  if (m_workFile || m_exclusive) return status::kOk;
  return m_turn.take(m_dev, m_ino, m_settings.busyTimeoutMs) ? status::kOk : status::kFileLocked;
}

int RecordFile::beginWrite() {
  if (m_explicitTxn || m_batchTxn) return status::kOk;
  if (const int st = takeTurn(); st != status::kOk) return st;
  int rc = SQLITE_OK;
  sqlite3_stmt* s = statement(kSBeginImmediate, rc);
  rc = s ? stepOnce(s) : rc;
  if (rc != SQLITE_OK) {
    m_turn.pass();
    return statusOf(rc);
  }
  // A work file keeps its transaction open across inserts: committed by the
  // next other operation or by close.
  (m_workFile ? m_batchTxn : m_ownTxn) = true;
  return status::kOk;
}

int RecordFile::endWrite(int st) {
  if (m_batchTxn && sqlite3_get_autocommit(m_db)) m_batchTxn = false;  // SQLite gave up the transaction
  if (!m_ownTxn) return st;
  m_ownTxn = false;
  int rc = SQLITE_OK;
  if (st == status::kOk) {
    sqlite3_stmt* commit = statement(kSCommit, rc);
    rc = commit ? stepOnce(commit) : rc;
    if (rc == SQLITE_OK) {
      m_turn.pass();
      return status::kOk;
    }
    st = statusOf(rc);
  }
  if (!sqlite3_get_autocommit(m_db)) {
    sqlite3_stmt* rollback = statement(kSRollback, rc);
    if (rollback) stepOnce(rollback);
  }
  m_turn.pass();
  return st;
}

int RecordFile::commitBatch() {
  if (!m_batchTxn) return status::kOk;
  m_batchTxn = false;
  if (sqlite3_get_autocommit(m_db)) return status::kOk;
  int rc = SQLITE_OK;
  sqlite3_stmt* commit = statement(kSCommit, rc);
  rc = commit ? stepOnce(commit) : rc;
  if (rc != SQLITE_OK) {
    const int st = statusOf(rc);
    if (!sqlite3_get_autocommit(m_db)) {
      sqlite3_stmt* rollback = statement(kSRollback, rc);
      if (rollback) stepOnce(rollback);
    }
    return st;
  }
  noteChange();
  return status::kOk;
}

int RecordFile::beginTransaction() {
  if (m_explicitTxn || m_readTxn) return status::kTransactionActive;
  int st = commitBatch();
  if (st == status::kOk) st = takeTurn();
  if (st != status::kOk) return st;
  int rc = SQLITE_OK;
  sqlite3_stmt* s = statement(kSBeginImmediate, rc);
  rc = s ? stepOnce(s) : rc;
  if (rc != SQLITE_OK) {
    m_turn.pass();
    return statusOf(rc);
  }
  m_explicitTxn = true;
  return status::kOk;
}

int RecordFile::beginReadTransaction() {
  if (m_explicitTxn || m_readTxn) return status::kTransactionActive;
  int st = commitBatch();
  if (st == status::kOk) st = releaseLock();  // its release would be a write inside
  if (st != status::kOk) return st;
  // Rows read before are of another moment than the snapshot.
  forgetRowsRead();
  int rc = SQLITE_OK;
  sqlite3_stmt* begin = statement(kSBeginRead, rc);
  rc = begin ? stepOnce(begin) : rc;
  // A deferred transaction takes its snapshot at its first read: taken now,
  // so that it is the file as it stood when the transaction began.
  if (rc == SQLITE_OK) rc = execSql(m_db, "PRAGMA schema_version");
  if (rc != SQLITE_OK) {
    if (!sqlite3_get_autocommit(m_db)) execSql(m_db, "ROLLBACK");
    return statusOf(rc);
  }
  m_readTxn = true;
  return status::kOk;
}

int RecordFile::endReadTransaction() {
  m_readTxn = false;
  // Rows read inside may be older than the file's state their stamps took.
  forgetRowsRead();
  if (!sqlite3_get_autocommit(m_db)) execSql(m_db, "COMMIT");
  return status::kOk;
}

int RecordFile::endTransaction(bool commit) {
  if (m_readTxn) return endReadTransaction();
  if (!m_explicitTxn) return status::kNoTransaction;
  int rc = SQLITE_OK;
  if (commit) {
    sqlite3_stmt* s = statement(kSCommit, rc);
    rc = s ? stepOnce(s) : rc;
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(m_db)) return statusOf(rc);  // still open: may be retried
  } else {
    sqlite3_stmt* s = statement(kSRollback, rc);
    if (s) stepOnce(s);
    m_cur.imageValid = false;  // what was read inside may be gone
  }
  m_explicitTxn = false;
  noteChange();
  // The end of a transaction releases the handle's lock; after a rollback the
  // lock table may hold an older lock of this handle again, so it is cleared
  // by owner whatever the handle remembers. A write of its own, made while
  // the handle still has its turn.
  releaseLock(/*always=*/true);
  m_turn.pass();
  return statusOf(rc);
}

void RecordFile::noteChange() {
  m_shared->changes.fetch_add(1, std::memory_order_acq_rel);
  m_beforeKnown = false;  // the rows around the current one may have moved
}

// ---- locks ----------------------------------------------------------------------

int RecordFile::checkLock(int64_t pos) {
  int rc = SQLITE_OK;
  sqlite3_stmt* s = statement(kSLockOwner, rc);
  if (s == nullptr) return statusOf(rc);
  std::string owner;
  {
    StatementUse use(s);
    sqlite3_bind_int64(s, 1, pos);
    rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return status::kOk;
    if (rc != SQLITE_ROW) return statusOf(rc);
    owner.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                 static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
  }
  if (owner == m_owner) return status::kOk;
  if (ownerIsLive(owner)) return status::kRecordLocked;
  // The owner has gone (closed handle, ended process): its lock is void.
  if (sqlite3_db_readonly(m_db, "main") == 1) return status::kOk;
  sqlite3_stmt* drop = statement(kSLockDropPos, rc);
  if (drop == nullptr) return statusOf(rc);
  StatementUse use(drop);
  sqlite3_bind_int64(drop, 1, pos);
  rc = sqlite3_step(drop);
  return rc == SQLITE_DONE ? status::kOk : statusOf(rc);
}

int RecordFile::releaseLock(bool always) {
  if ((m_lockedPos == 0 && !always) || m_owner.empty() || m_db == nullptr) return status::kOk;
  if (sqlite3_db_readonly(m_db, "main") == 1) {
    m_lockedPos = 0;
    return status::kOk;
  }
  const int st = dropOwnLocks();
  if (st != status::kOk) return st;
  m_lockedPos = 0;
  return status::kOk;
}

int RecordFile::dropOwnLocks() {
  int rc = SQLITE_OK;
  sqlite3_stmt* s = statement(kSLockDropOwner, rc);
  if (s == nullptr) return statusOf(rc);
  StatementUse use(s);
  rc = sqlite3_bind_text(s, 1, m_owner.c_str(), static_cast<int>(m_owner.size()), SQLITE_STATIC);
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  return rc == SQLITE_DONE ? status::kOk : statusOf(rc);
}

int RecordFile::lockedFetch(const Call& c, int keyNumber, Row*& row, bool& found) {
  if (sqlite3_db_readonly(m_db, "main") == 1) {
    // Nobody here can write the file; a lock would guard nothing. Still
    // report a record that a writer elsewhere holds.
    int st = fetchOne(c, keyNumber, true, row, found);
    if (st == status::kOk && found) st = checkLock(row->pos);
    return st;
  }
  int st = beginWrite();
  if (st != status::kOk) return st;
  st = fetchOne(c, keyNumber, true, row, found);
  if (st == status::kOk && found) st = checkLock(row->pos);
  int rc = SQLITE_OK;
  if (st == status::kOk) st = dropOwnLocks();
  if (st == status::kOk && found) {
    sqlite3_stmt* take = statement(kSLockTake, rc);
    if (take == nullptr) st = statusOf(rc);
    if (take != nullptr) {
      StatementUse use(take);
      sqlite3_bind_int64(take, 1, row->pos);
      sqlite3_bind_text(take, 2, m_owner.c_str(), static_cast<int>(m_owner.size()), SQLITE_STATIC);
      rc = sqlite3_step(take);
      if (rc != SQLITE_DONE) st = statusOf(rc);
    }
  }
  st = endWrite(st);
  if (st == status::kOk) m_lockedPos = found ? row->pos : 0;
  return st;
}

// ---- records ----------------------------------------------------------------------

int RecordFile::loadCurrent(std::string& stored) {
  bool found = false;
  int st = loadStored(m_cur.pos, stored, found);
  // Changed or deleted by someone else since this handle read it.
  if (st == status::kOk && (!found || stored != m_cur.image)) st = status::kConflict;
  if (st == status::kOk) st = checkLock(m_cur.pos);
  return st;
}

int RecordFile::loadStored(int64_t pos, std::string& record, bool& found) {
  std::size_t count = 0;
  const int keyNumber = m_keyOnly ? 0 : static_cast<int>(m_keys.size());
  const int st = fetch(kQByPos, true, keyNumber, nullptr, pos, 1, m_one, count);
  found = st == status::kOk && count > 0;
  if (found) record.assign(m_one[0].data);
  return st;
}

int RecordFile::bindRecord(sqlite3_stmt* s, const char* record, uint32_t length, int first) {
  // A key-only file keeps no record bytes, only its keys.
  const int rc = m_keyOnly ? sqlite3_bind_zeroblob(s, first, 0)
                           : sqlite3_bind_blob(s, first, record, static_cast<int>(length), SQLITE_STATIC);
  return rc == SQLITE_OK ? bindKeys(s, record, first + 1) : rc;
}

int RecordFile::bindKeys(sqlite3_stmt* s, const char* record, int firstParam) {
  for (std::size_t k = 0; k < m_keys.size(); ++k) {
    const KeyDef& key = m_keys[k];
    const int param = firstParam + static_cast<int>(k);
    int rc;
    if (key.autoIncrement) {
      rc = sqlite3_bind_int64(s, param, readInt(record + key.segments[0].position - 1, key.length));
    } else if (key.segments.size() == 1) {
      rc = sqlite3_bind_blob(s, param, record + key.segments[0].position - 1, key.length, SQLITE_STATIC);
    } else {
      // Copied: a statement of several rows binds the next row's key from
      // the same scratch.
      keyFromRecord(record, static_cast<int>(k), m_keyScratch[k]);
      rc = sqlite3_bind_blob(s, param, m_keyScratch[k].data(), key.length, SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

int RecordFile::insertRow(const char* record, int64_t& pos) {
  int rc = SQLITE_OK;
  sqlite3_stmt* s = statement(kSInsert, rc);
  if (s == nullptr) return statusOf(rc);
  StatementUse use(s);
  rc = bindRecord(s, record, m_spec.recordLength);
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) return statusOf(rc);
  pos = sqlite3_last_insert_rowid(m_db);
  return status::kOk;
}

int RecordFile::insert(Call& c) {
  if (m_readOnly) return status::kAccessDenied;
  const uint32_t length = m_spec.recordLength;
  if (c.data == nullptr || *c.dataLength != length) return status::kDataBufferTooShort;
  const int keyCount = static_cast<int>(m_keys.size());
  const bool setCurrency = c.keyNumber >= 0 && c.keyNumber < keyCount;
  if (keyCount > 0 && !setCurrency && c.keyNumber != -1) return status::kInvalidKeyNumber;
  if (m_gatherInserts && !m_explicitTxn) return gatherInsert(c);

  int st = beginWrite();
  if (st != status::kOk) return st;
  // An autoincrement key given as zero takes the highest value + 1, written
  // back into the caller's record.
  std::vector<std::size_t> assigned;
  int rc = SQLITE_OK;
  for (std::size_t k = 0; k < m_keys.size() && st == status::kOk; ++k) {
    const KeyDef& key = m_keys[k];
    if (!key.autoIncrement) continue;
    char* at = c.data + key.segments[0].position - 1;
    if (readInt(at, key.length) != 0) continue;
    sqlite3_stmt* s = statement(kSMax, rc, static_cast<int>(k));
    if (s == nullptr) {
      st = statusOf(rc);
      break;
    }
    StatementUse use(s);
    rc = sqlite3_step(s);
    if (rc != SQLITE_ROW) {
      st = statusOf(rc);
      break;
    }
    const int64_t next = std::max<int64_t>(sqlite3_column_int64(s, 0), 0) + 1;
    const int64_t limit = key.length == 2 ? 0x7FFF : 0x7FFFFFFF;
    if (next > limit) {
      st = status::kDuplicateKey;  // the numbers are used up
      break;
    }
    writeInt(at, key.length, next);
    assigned.push_back(k);
  }
  int64_t pos = 0;
  if (st == status::kOk) st = insertRow(c.data, pos);
  st = endWrite(st);
  if (st != status::kOk) {
    for (std::size_t k : assigned) writeInt(c.data + m_keys[k].segments[0].position - 1, m_keys[k].length, 0);
    return st;
  }
  noteChange();
  if (setCurrency) {
    m_cur.onInsert(m_keys, m_keyOnly, c.keyNumber, c.data, length, pos);
    m_imageGathered = false;
  }
  return status::kOk;
}

int RecordFile::update(Call& c) {
  if (m_readOnly) return status::kAccessDenied;
  if (!m_cur.imageValid) return status::kInvalidPositioning;
  const uint32_t length = m_spec.recordLength;
  if (c.data == nullptr || *c.dataLength != length) return status::kDataBufferTooShort;
  int st = beginWrite();
  if (st != status::kOk) return st;
  std::string stored;
  st = loadCurrent(stored);
  if (st == status::kOk && !keepsFixedKeys(m_keys, stored.data(), c.data)) st = status::kKeyNotModifiable;
  int rc = SQLITE_OK;
  if (st == status::kOk) {
    sqlite3_stmt* s = statement(kSUpdate, rc);
    if (s == nullptr) {
      st = statusOf(rc);
    } else {
      StatementUse use(s);
      rc = bindRecord(s, c.data, length);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, static_cast<int>(m_keys.size()) + 2, m_cur.pos);
      if (rc == SQLITE_OK) rc = sqlite3_step(s);
      if (rc != SQLITE_DONE) st = statusOf(rc);
    }
  }
  // The update releases the handle's lock in the same transaction: a lock
  // that cannot be dropped fails the update, so the handle never believes a
  // lock gone that the file still holds.
  const bool heldLock = m_lockedPos != 0;
  if (st == status::kOk && heldLock) st = dropOwnLocks();
  st = endWrite(st);
  if (st != status::kOk) return st;
  if (heldLock) m_lockedPos = 0;
  noteChange();
  m_cur.onUpdate(m_keys, m_keyOnly, c.data, length);
  return status::kOk;
}

int RecordFile::erase(Call& c) {
  (void)c;
  if (m_readOnly) return status::kAccessDenied;
  if (!m_cur.imageValid) return status::kInvalidPositioning;
  int st = beginWrite();
  if (st != status::kOk) return st;
  std::string stored;
  st = loadCurrent(stored);
  int rc = SQLITE_OK;
  for (Statement which : {kSDelete, kSLockDropPos}) {
    if (st != status::kOk) break;
    sqlite3_stmt* s = statement(which, rc);
    if (s == nullptr) {
      st = statusOf(rc);
      break;
    }
    StatementUse use(s);
    sqlite3_bind_int64(s, 1, m_cur.pos);
    rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) st = statusOf(rc);
  }
  if (st == status::kOk && m_lockedPos != 0) st = dropOwnLocks();
  st = endWrite(st);
  if (st != status::kOk) return st;
  m_lockedPos = 0;
  noteChange();
  // The handle stays where the record was: next and previous go on from there.
  m_cur.forgetRecord();
  return status::kOk;
}

}  // namespace platform::recordengine
