// The server engine: the operation dispatch and every read, with the
// batches read ahead that spare a walk a round trip per record.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/recordengine/server_changes.h"
#include "platform/recordengine/server_file.h"

namespace platform::recordengine {
namespace {

// Rows a positioning read fetches with its own: a lookup that reads on for a
// line or two, or the start of a walk. Walks then fetch ever larger batches.
constexpr std::size_t kKeyedReadAhead = 4;
constexpr std::size_t kFirstReadAhead = 16;
constexpr std::size_t kMaxReadAhead = 8192;
// How often a walk looks for the server's notices of changes made elsewhere.
constexpr std::chrono::microseconds kNoticeLook{1000};

}  // namespace

void ServerFile::noteChange() { ServerChanges::note(m_changesKey); }

int ServerFile::run(Call& c) {
  if (int answer = status::kOk; !keepSession(c.op, answer)) return answer;
  if (m_readTxn && writesOrLocks(c)) return status::kOperationNotAllowed;
  switch (c.op) {
    case kOpInsert: return insert(c);
    case kOpUpdate: return update(c);
    case kOpDelete: return erase(c);
    case kOpStat: return stat(c);
    case kOpBeginTransaction: return beginTransaction();
    case kOpBeginReadTransaction: return beginReadTransaction();
    case kOpEndTransaction: return endTransaction(true);
    case kOpAbortTransaction: return endTransaction(false);
    case kOpGetPosition: return m_cur.getPosition(c);
    case kOpUnlock: return releaseLock();
    default: return readsRecord(c.op) ? read(c) : status::kInvalidOperation;
  }
}

bool ServerFile::batchFresh(const Batch& b) {
  if (b.localStamp != ServerChanges::count(m_changesKey)) return false;
  // The server's notices of commits made elsewhere wait on the connection's
  // socket: looking costs a system call (no round trip), so a walk looks
  // every millisecond, well within the time a notice takes to travel.
  const auto now = std::chrono::steady_clock::now();
  if (now - m_noticesSeen >= kNoticeLook) {
    m_noticesSeen = now;
    PGconn* conn = m_db.raw();
    if (PQconsumeInput(conn) == 0) return false;
    while (PGnotify* notice = PQnotifies(conn)) {
      if (m_noticeName == notice->extra) ++m_remoteChanges;
      PQfreemem(notice);
    }
  }
  return b.remoteStamp == m_remoteChanges;
}

void ServerFile::startBatch(int op, int keyNumber, bool keysOnly, std::size_t size) {
  Batch& b = m_batch;
  // Both stamps are taken before the fetch: a commit that lands during it
  // drops the rows at the next call.
  m_noticesSeen = {};
  batchFresh(b);
  b.localStamp = ServerChanges::count(m_changesKey);
  b.remoteStamp = m_remoteChanges;
  b.op = op;
  b.keyNumber = keyNumber;
  b.keysOnly = keysOnly;
  b.size = size;
  b.next = 0;
}

int ServerFile::read(Call& c) {
  const bool physical = isPhysical(c.op);
  const bool direct = c.op == kOpGetDirect;
  const bool sequential = isSequential(c.op);
  const bool withData = !c.keysOnly;
  int keyNumber = 0;
  int st = m_cur.checkRead(c, m_keys, m_spec.recordLength, keyNumber);
  if (st != status::kOk) return st;
  if (m_lockedPos != 0 && !c.lock) releaseLock();  // a failed release is tried again later

  // Notices reach the handle only between transactions: inside its own,
  // every read asks the server.
  const bool ahead = m_settings.readAhead && !m_explicitTxn;
  Row* row = nullptr;
  bool found = false;
  Batch& b = m_batch;
  if (c.lock) {
    b.op = -1;
    st = lockedFetch(c, keyNumber, m_one[0], found);
    row = &m_one[0];
  } else if (sequential && ahead) {
    const bool same = b.op == c.op && b.keyNumber == keyNumber && b.keysOnly == c.keysOnly;
    if (!same || b.next >= b.rows.size() || !batchFresh(b)) {
      startBatch(c.op, keyNumber, c.keysOnly, same ? std::min(b.size * 2, kMaxReadAhead) : kFirstReadAhead);
      st = fetchSequential(c.op, withData, keyNumber, b.size, b.rows);
    }
    if (st == status::kOk && b.next < b.rows.size()) {
      row = &b.rows[b.next++];
      found = true;
    } else {
      b.op = -1;
    }
  } else if (ahead && followOn(c.op) >= 0) {
    startBatch(followOn(c.op), keyNumber, c.keysOnly, takesKey(c.op) ? kKeyedReadAhead : kFirstReadAhead);
    st = fetchPositioning(c, keyNumber, withData, b.size, b.rows);
    found = st == status::kOk && !b.rows.empty();
    if (found) {
      row = &b.rows[0];
      b.next = 1;
    } else {
      b.op = -1;
    }
  } else {
    b.op = -1;
    st = fetchPositioning(c, keyNumber, withData, 1, m_one);
    found = st == status::kOk && !m_one.empty();
    if (found) row = &m_one[0];
  }
  if (st != status::kOk) {
    b.op = -1;
    return st;
  }
  if (found && c.op == kOpGetEqual && !c.lock && row->key.compare(0, std::string::npos, c.key, row->key.size()) != 0) {
    found = false;  // the first key beyond it: no record holds the key
  }
  if (!found) {
    b.op = -1;
    if (direct) return status::kInvalidRecordAddress;
    if (c.op == kOpGetEqual) return status::kKeyNotFound;
    m_cur.markEdge(c.op, keyNumber, physical);
    return status::kEndOfFile;
  }
  deliver(c, keyNumber, physical, *row);
  return status::kOk;
}

int ServerFile::fetchPositioning(const Call& c, int keyNumber, bool withData, std::size_t limit,
                                 std::vector<Row>& rows) {
  std::string key;
  if (takesKey(c.op)) key.assign(c.key, static_cast<std::size_t>(m_keys[static_cast<std::size_t>(keyNumber)].length));
  switch (c.op) {
    case kOpGetFirst: return fetch(kQFirst, withData, keyNumber, nullptr, 0, limit, rows);
    case kOpGetLast: return fetch(kQLast, withData, keyNumber, nullptr, 0, limit, rows);
    // Equal reads on from the first at or after the key (which must be it):
    // the rows after it serve the next calls.
    case kOpGetEqual: return fetch(limit > 1 ? kQGreaterEq : kQEqual, withData, keyNumber, &key, 0, limit, rows);
    case kOpGetGreater: return fetch(kQGreater, withData, keyNumber, &key, 0, limit, rows);
    case kOpGetGreaterOrEqual: return fetch(kQGreaterEq, withData, keyNumber, &key, 0, limit, rows);
    case kOpGetLess: return fetch(kQLess, withData, keyNumber, &key, 0, limit, rows);
    case kOpGetLessOrEqual: return fetch(kQLessEq, withData, keyNumber, &key, 0, limit, rows);
    case kOpStepFirst: return fetch(kQStepFirst, withData, keyNumber, nullptr, 0, limit, rows);
    case kOpStepLast: return fetch(kQStepLast, withData, keyNumber, nullptr, 0, limit, rows);
    case kOpGetDirect: return fetch(kQByPos, withData, keyNumber, nullptr, directPosition(c.data), limit, rows);
    default: return fetchSequential(c.op, withData, keyNumber, limit, rows);
  }
}

int ServerFile::fetchSequential(int op, bool withData, int keyNumber, std::size_t limit, std::vector<Row>& rows) {
  const bool forward = op == kOpGetNext || op == kOpStepNext;
  const bool physical = op == kOpStepNext || op == kOpStepPrevious;
  if (m_cur.edge == (forward ? Edge::AfterLast : Edge::BeforeFirst)) {
    rows.clear();  // nothing beyond the end
    return status::kOk;
  }
  if (m_cur.edge != Edge::None) {
    const Query q = physical ? (forward ? kQStepFirst : kQStepLast) : (forward ? kQFirst : kQLast);
    return fetch(q, withData, keyNumber, nullptr, 0, limit, rows);
  }
  if (physical) return fetch(forward ? kQStepNext : kQStepPrev, withData, keyNumber, nullptr, m_cur.pos, limit, rows);
  return fetch(forward ? kQNext : kQPrev, withData, keyNumber, &m_cur.key, m_cur.pos, limit, rows);
}

int ServerFile::fetch(Query q, bool withData, int keyNumber, const std::string* key, int64_t pos, std::size_t limit,
                      std::vector<Row>& rows) {
  // The rows of the last batch are overwritten: their strings keep their room.
  const std::size_t keySlots = m_keys.size() + 1;
  const std::size_t slot =
      (static_cast<std::size_t>(q) * 2 + (withData ? 1 : 0)) * keySlots + static_cast<std::size_t>(keyNumber);
  const bool hasKey = keyNumber < static_cast<int>(m_keys.size());
  const bool dup = hasKey && m_keys[static_cast<std::size_t>(keyNumber)].duplicates;
  Params p;
  if (key != nullptr) bindKey(p, keyNumber, *key);
  if (q == kQByPos || q == kQStepNext || q == kQStepPrev || ((q == kQNext || q == kQPrev) && dup)) p.int64(pos);
  p.int64(static_cast<int64_t>(limit));
  Result r;
  const int st = m_db.execPrepared(slot, m_db.prepared(slot) ? std::string() : querySql(q, withData, keyNumber), p, &r);
  if (st != status::kOk) {
    rows.clear();
    return st;
  }
  const int count = PQntuples(r.get());
  rows.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!decodeRow(r.get(), i, withData, keyNumber, rows[static_cast<std::size_t>(i)])) {
      // A damaged row ends the batch: the rows before it are served, and the
      // read that reaches it reports it.
      rows.resize(static_cast<std::size_t>(i));
      return i > 0 ? status::kOk : status::kNotARecordFile;
    }
  }
  return status::kOk;
}

int ServerFile::lockedFetch(const Call& c, int keyNumber, Row& row, bool& found) {
  found = false;
  // The lock is taken under the file's writer lock, as a write is made: a
  // writer's transaction that is about to change the record ends first, so
  // the record it relies on is never locked away from it halfway.
  int st = beginWrite();
  if (st != status::kOk) return st;
  st = lockedRead(c, keyNumber, row, found);
  const int ended = endWrite(status::kOk);
  return st != status::kOk ? st : ended;
}

int ServerFile::lockedRead(const Call& c, int keyNumber, Row& row, bool& found) {
  std::vector<Row> rows;
  int st = fetchPositioning(c, keyNumber, true, 1, rows);
  if (st != status::kOk || rows.empty()) return st;
  if (c.op == kOpGetEqual && rows[0].key.compare(0, std::string::npos, c.key, rows[0].key.size()) != 0) return st;
  const int64_t pos = rows[0].pos;
  Result r;
  st = m_db.exec("SELECT pg_try_advisory_lock($1::int4, $2::int4)", Params().int64(asInt4(m_oid)).int64(asInt4(pos)),
                 &r);
  if (st != status::kOk) return st;
  // Held by another handle: this one stays where it was (a retry meets the same record).
  if (!columnBool(r.get(), 0, 0)) return status::kRecordLocked;
  // The record as it is now that nobody else may change it.
  st = fetch(kQByPos, true, keyNumber, nullptr, pos, 1, rows);
  if (st != status::kOk || rows.empty()) {
    m_db.exec("SELECT pg_advisory_unlock($1::int4, $2::int4)", Params().int64(asInt4(m_oid)).int64(asInt4(pos)));
    return st != status::kOk ? st : status::kRecordLocked;  // deleted meanwhile: as if still locked, retried
  }
  // One lock per handle: the one it held before goes now.
  if (m_lockedPos != 0) releaseLock();
  m_lockedPos = pos;
  row = std::move(rows[0]);
  found = true;
  return status::kOk;
}

void ServerFile::deliver(const Call& c, int keyNumber, bool physical, const Row& row) {
  const bool hasKey = keyNumber < static_cast<int>(m_keys.size());
  m_cur.deliver(c, keyNumber, physical, hasKey, m_spec.recordLength, row.pos, row.data, row.key);
}

int ServerFile::stat(Call& c) {
  if (!statFits(c, m_spec)) return status::kDataBufferTooShort;
  Result r;
  const int st = m_db.exec("SELECT count(*) FROM " + m_quoted, Params(), &r);
  if (st != status::kOk) return st;
  return statLayout(c, m_spec, columnInt64(r.get(), 0, 0));
}

}  // namespace platform::recordengine
