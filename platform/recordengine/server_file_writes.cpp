// The server engine: insert, update, delete, transactions and record locks.
#include <algorithm>
#include <cstring>

#include "platform/recordengine/server_file.h"

namespace platform::recordengine {
namespace {

int64_t readInt(const char* p, int length) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  if (length == 2) return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

void writeInt(char* p, int length, int64_t v) {
  const auto u = static_cast<uint64_t>(v);
  for (int i = 0; i < length; ++i) p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

// The record as the file keeps it: a key-only file keeps only the key.
void storedForm(const std::vector<KeyDef>& keys, bool keyOnly, const char* record, std::size_t length,
                std::string& out) {
  if (!keyOnly) {
    out.assign(record, length);
    return;
  }
  out.assign(length, '\0');
  for (const KeySegmentSpec& seg : keys[0].segments) {
    std::memcpy(out.data() + seg.position - 1, record + seg.position - 1, seg.length);
  }
}

}  // namespace

// ---- write transactions ---------------------------------------------------------

int ServerFile::beginWrite() {
  if (m_explicitTxn) {
    // A failed write inside a transaction fails alone, as on a file; the
    // server would otherwise refuse the rest of the transaction.
    const int st = m_db.exec("SAVEPOINT vexo_write");
    m_savepoint = st == status::kOk;
    return st;
  }
  int st = m_db.exec("BEGIN");
  if (st != status::kOk) return st;
  m_ownTxn = true;
  // Writers of one file take turns, as on a file: the lock waits at most
  // the busy timeout (then 85) and ends with the transaction.
  st = m_db.exec("SELECT pg_advisory_xact_lock($1)", Params().int64(writerLockKey(m_oid)));
  if (st != status::kOk) endWrite(st);
  return st;
}

int ServerFile::endWrite(int st) {
  if (m_savepoint) {
    m_savepoint = false;
    if (st != status::kOk) m_db.exec("ROLLBACK TO SAVEPOINT vexo_write");
    const int released = m_db.exec("RELEASE SAVEPOINT vexo_write");
    return st != status::kOk ? st : released;
  }
  if (!m_ownTxn) return st;
  m_ownTxn = false;
  if (st == status::kOk) {
    st = m_db.exec("COMMIT");
    if (st == status::kOk) return st;
  }
  m_db.exec("ROLLBACK");
  return st;
}

int ServerFile::beginTransaction() {
  if (m_explicitTxn) return status::kTransactionActive;
  m_batch.op = -1;
  const int st = beginWrite();
  if (st != status::kOk) return st;
  m_ownTxn = false;
  m_explicitTxn = true;
  m_batch.op = -1;  // notices wait for the transaction's end: nothing read ahead is served inside
  return status::kOk;
}

int ServerFile::endTransaction(bool commit) {
  if (!m_explicitTxn) return status::kNoTransaction;
  int st = m_db.exec(commit ? "COMMIT" : "ROLLBACK");
  if (st != status::kOk && commit) {
    // A commit the server refused has rolled the transaction back.
    m_db.exec("ROLLBACK");
  }
  if (!commit) m_imageValid = false;  // what was read inside may be gone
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

int ServerFile::loadForWrite(int64_t pos, std::string& stored, bool& found, bool& lockedElsewhere) {
  // The row held for this transaction, and whether another handle holds its
  // record lock (a transaction lock of this session's own is granted when
  // the session holds the record itself).
  std::string sql = "SELECT ";
  sql += m_keyOnly ? std::string("k0") : std::string("data");
  sql += ", pg_try_advisory_xact_lock($2::int4, $3::int4) FROM " + m_quoted + " WHERE pos = $1 FOR UPDATE";
  Result r;
  const int st = m_db.exec(sql, Params().int64(pos).int64(asInt4(m_oid)).int64(asInt4(pos)), &r);
  found = false;
  lockedElsewhere = false;
  if (st != status::kOk) return st;
  if (PQntuples(r.get()) == 0) return status::kOk;
  found = true;
  lockedElsewhere = !columnBool(r.get(), 0, 1);
  if (!m_keyOnly) {
    stored.assign(columnBytes(r.get(), 0, 0));
    return status::kOk;
  }
  // The record of a key-only file is its key put back in place.
  const std::string_view key = columnBytes(r.get(), 0, 0);
  stored.assign(m_spec.recordLength, '\0');
  std::size_t at = 0;
  for (const KeySegmentSpec& seg : m_keys[0].segments) {
    if (at + seg.length <= key.size()) std::memcpy(stored.data() + seg.position - 1, key.data() + at, seg.length);
    at += seg.length;
  }
  return status::kOk;
}

// ---- records ----------------------------------------------------------------------

int ServerFile::insert(Call& c) {
  if (m_readOnly) return status::kAccessDenied;
  const uint32_t length = m_spec.recordLength;
  if (c.data == nullptr || *c.dataLength != length) return status::kDataBufferTooShort;
  const int keyCount = static_cast<int>(m_keys.size());
  const bool setCurrency = c.keyNumber >= 0 && c.keyNumber < keyCount;
  if (keyCount > 0 && !setCurrency && c.keyNumber != -1) return status::kInvalidKeyNumber;

  int st = beginWrite();
  if (st != status::kOk) return st;
  // An autoincrement key given as zero takes the highest value + 1 (the
  // writer lock keeps two writers from taking the same), written back into
  // the caller's record.
  std::vector<std::size_t> assigned;
  for (std::size_t k = 0; k < m_keys.size() && st == status::kOk; ++k) {
    const KeyDef& key = m_keys[k];
    if (!key.autoIncrement) continue;
    char* at = c.data + key.segments[0].position - 1;
    if (readInt(at, key.length) != 0) continue;
    Result r;
    st = m_db.exec("SELECT coalesce(max(k" + std::to_string(k) + "), 0) FROM " + m_quoted, Params(), &r);
    if (st != status::kOk) break;
    const int64_t next = std::max<int64_t>(columnInt64(r.get(), 0, 0), 0) + 1;
    const int64_t limit = key.length == 2 ? 0x7FFF : 0x7FFFFFFF;
    if (next > limit) {
      st = status::kDuplicateKey;  // the numbers are used up
      break;
    }
    writeInt(at, key.length, next);
    assigned.push_back(k);
  }
  int64_t pos = 0;
  if (st == status::kOk) {
    std::string sql = "INSERT INTO " + m_quoted + " (data";
    for (int k = 0; k < keyCount; ++k) sql += ", k" + std::to_string(k);
    sql += ") VALUES($1";
    for (int k = 0; k < keyCount; ++k) sql += ", $" + std::to_string(k + 2);
    sql += ") RETURNING pos";
    Params p;
    p.bytes(m_keyOnly ? std::string_view() : std::string_view(c.data, length));
    bindKeys(p, c.data);
    Result r;
    st = m_db.exec(sql, p, &r);
    if (st == status::kOk) pos = columnInt64(r.get(), 0, 0);
  }
  st = endWrite(st);
  if (st != status::kOk) {
    for (std::size_t k : assigned) writeInt(c.data + m_keys[k].segments[0].position - 1, m_keys[k].length, 0);
    return st;
  }
  noteChange();
  if (setCurrency) {
    m_positioned = true;
    m_edge = Edge::None;
    m_curKeyNumber = c.keyNumber;
    keyFromRecord(c.data, c.keyNumber, m_curKey);
    m_curPos = pos;
    m_recordValid = true;
    m_imageValid = true;
    storedForm(m_keys, m_keyOnly, c.data, length, m_curImage);
  }
  return status::kOk;
}

int ServerFile::update(Call& c) {
  if (m_readOnly) return status::kAccessDenied;
  if (!m_imageValid) return status::kInvalidPositioning;
  const uint32_t length = m_spec.recordLength;
  if (c.data == nullptr || *c.dataLength != length) return status::kDataBufferTooShort;
  int st = beginWrite();
  if (st != status::kOk) return st;
  std::string stored;
  bool found = false;
  bool lockedElsewhere = false;
  st = loadForWrite(m_curPos, stored, found, lockedElsewhere);
  // Changed or deleted by someone else since this handle read it.
  if (st == status::kOk && (!found || stored != m_curImage)) st = status::kConflict;
  if (st == status::kOk && lockedElsewhere) st = status::kRecordLocked;
  std::string before, after;
  for (std::size_t k = 0; k < m_keys.size() && st == status::kOk; ++k) {
    if (m_keys[k].modifiable) continue;
    keyFromRecord(stored.data(), static_cast<int>(k), before);
    keyFromRecord(c.data, static_cast<int>(k), after);
    if (before != after) st = status::kKeyNotModifiable;
  }
  if (st == status::kOk) {
    const int n = static_cast<int>(m_keys.size());
    std::string sql = "UPDATE " + m_quoted + " SET data = $1";
    for (int k = 0; k < n; ++k) sql += ", k" + std::to_string(k) + " = $" + std::to_string(k + 2);
    sql += " WHERE pos = $" + std::to_string(n + 2);
    Params p;
    p.bytes(m_keyOnly ? std::string_view() : std::string_view(c.data, length));
    bindKeys(p, c.data);
    p.int64(m_curPos);
    st = m_db.exec(sql, p);
  }
  st = endWrite(st);
  if (st != status::kOk) return st;
  noteChange();
  storedForm(m_keys, m_keyOnly, c.data, length, m_curImage);
  if (m_curKeyNumber < static_cast<int>(m_keys.size())) keyFromRecord(c.data, m_curKeyNumber, m_curKey);
  // The update is made: a lock that cannot be given up now is retried by the next read.
  releaseLock();
  return status::kOk;
}

int ServerFile::erase(Call& c) {
  (void)c;
  if (m_readOnly) return status::kAccessDenied;
  if (!m_imageValid) return status::kInvalidPositioning;
  int st = beginWrite();
  if (st != status::kOk) return st;
  std::string stored;
  bool found = false;
  bool lockedElsewhere = false;
  st = loadForWrite(m_curPos, stored, found, lockedElsewhere);
  if (st == status::kOk && (!found || stored != m_curImage)) st = status::kConflict;
  if (st == status::kOk && lockedElsewhere) st = status::kRecordLocked;
  if (st == status::kOk) st = m_db.exec("DELETE FROM " + m_quoted + " WHERE pos = $1", Params().int64(m_curPos));
  st = endWrite(st);
  if (st != status::kOk) return st;
  noteChange();
  releaseLock();
  // The handle stays where the record was: next and previous go on from there.
  m_recordValid = false;
  m_imageValid = false;
  return status::kOk;
}

}  // namespace platform::recordengine
