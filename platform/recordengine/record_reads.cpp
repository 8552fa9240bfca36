// Record files: the operation dispatch and every read (get, step, direct,
// stat, position), with the read-ahead that keeps sequential reads fast.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/recordengine/record_file.h"

namespace platform::recordengine {
namespace {

// A positioning read fetches this many rows (itself and what follows it):
// enough for a lookup that reads on for a line or two, little more.
constexpr std::size_t kKeyedReadAhead = 4;
constexpr std::size_t kMaxKeyedReadAhead = 64;
constexpr std::size_t kFirstReadAhead = 16;
constexpr std::size_t kMaxReadAhead = 512;

// The reads (get, step, direct, position).
bool isRead(int op) { return readsRecord(op) || op == kOpGetPosition; }

// How long a handle keeps one read transaction for its reads at most.
constexpr std::chrono::milliseconds kHeldReadTime{200};

// Keyed reads that look forward on their key: the row they find may be
// among the rows read ahead after the current one.
bool seeksForward(int op) {
  return op == kOpGetEqual || op == kOpGetGreater || op == kOpGetGreaterOrEqual;
}

}  // namespace

int RecordFile::run(Call& c) {
  if (int st = status::kOk; servesNextAhead(c, st)) return st;
  if (m_readTxn && writesOrLocks(c)) return status::kOperationNotAllowed;
  // A place among the writers kept after a wait that ran out is for the
  // write tried again; the handle has gone on to other work.
  if (m_turn.kept() && !writesOrLocks(c) && c.op != kOpBeginTransaction) m_turn.pass();
  if (RecordFile* other = m_shared->servingGathered; other != nullptr && other != this) other->yieldGathered();
  if (m_yieldStatus != status::kOk) return std::exchange(m_yieldStatus, status::kOk);
  // Gathered inserts are written before anything else looks at the file,
  // unless the reads in key order are served from them.
  if (m_gatheredCount != 0 && (c.op == kOpInsert ? m_servingGathered : !servesGathered(c))) {
    const int st = writeGathered();
    if (st != status::kOk) return st;
  }
  const bool keepsAhead =
      c.op == kOpGetPosition || c.op == kOpStat || (!c.lock && (isSequential(c.op) || seeksForward(c.op)));
  // A direct read may return to a parked walk: it keeps that one parked.
  if (!keepsAhead && c.op == kOpGetDirect) m_ahead.op = -1;
  if (!keepsAhead && c.op != kOpGetDirect) parkAhead();
  // Anything that may write (a lock, its release, a write, a transaction)
  // starts from no read transaction.
  if (m_readHeld && (c.lock || m_lockedPos != 0 || !isRead(c.op))) endHeldRead();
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
    case kOpUnlock: {
      const int st = commitBatch();
      return st != status::kOk ? st : releaseLock();
    }
    default:
      return isRead(c.op) ? read(c) : status::kInvalidOperation;
  }
}

int RecordFile::read(Call& c) {
  const bool physical = isPhysical(c.op);
  const bool direct = c.op == kOpGetDirect;
  const bool sequential = isSequential(c.op);
  const bool withData = !c.keysOnly;
  int keyNumber = 0;
  int st = m_cur.checkRead(c, m_keys, m_spec.recordLength, keyNumber);
  if (st != status::kOk) return st;
  st = m_batchTxn ? commitBatch() : status::kOk;
  if (st != status::kOk) return st;
  if (m_lockedPos != 0 && !c.lock) releaseLock();  // a failed release is tried again later
  if (m_gatheredCount != 0) return readGathered(c, keyNumber);  // run() let it through: served from memory

  Row* row = nullptr;
  bool found = false;
  std::size_t positioningRows = kKeyedReadAhead;
  if (takesKey(c.op)) {
    m_lastWalk = m_walkRows;
    m_walkRows = 0;
  }
  if (!c.lock && seeksForward(c.op)) {
    if (m_settings.readAhead && seekInAhead(c, keyNumber, row)) {
      deliver(c, keyNumber, physical, *row);
      return status::kOk;
    }
    if (walksOn(c, keyNumber)) positioningRows = std::min(m_ahead.size * 2, kMaxReadAhead);
    parkAhead();
  }
  if (c.lock) {
    st = lockedFetch(c, keyNumber, row, found);
  } else if (sequential && m_settings.readAhead) {
    ReadAhead& a = m_ahead;
    if (a.cursor && a.next == a.count && a.op == c.op && a.keyNumber == keyNumber && a.keysOnly == c.keysOnly) {
      stepCursor();
    }
    if (!aheadValid(c, keyNumber)) {
      closeCursor();
      holdRead();
      const bool same = a.op == c.op && a.keyNumber == keyNumber && a.keysOnly == c.keysOnly;
      startAhead(c.op, keyNumber, c.keysOnly, same ? std::min(a.size * 2, kMaxReadAhead) : kFirstReadAhead);
      if (a.size == kMaxReadAhead) startScanning();
      st = fetchSequential(c.op, withData, keyNumber, a.size, a.rows, a.count);
      if (st != status::kOk) a.op = -1;
    }
    if (st == status::kOk && a.next < a.count) {
      row = &a.rows[a.next++];
      found = true;
    } else {
      a.op = -1;
    }
  } else if (m_settings.readAhead && followOn(c.op) >= 0 && m_watch.watchesWalIndex()) {
    // Only where another process's commit is seen at once: the rows after
    // the one read wait for the next calls.
    // Lookups that read on (an invoice's items) get about as many rows as
    // the last one used, in one read.
    if (takesKey(c.op) && positioningRows == kKeyedReadAhead) {
      positioningRows = std::clamp(m_lastWalk + 2, kKeyedReadAhead, kMaxKeyedReadAhead);
    }
    // A key asked for before is answered again, also amid a walk; a lookup
    // that reads a few rows is remembered.
    const bool lookup = takesKey(c.op);
    if (lookup && recallLookup(c, keyNumber, row)) {
      found = true;
    } else {
      holdRead();
      // A lookup whose last walk read no further than its row is remembered
      // with every row it read: those are read at once. One that read on
      // gets its rows when they are asked for.
      const bool remembered = lookup && positioningRows == kKeyedReadAhead && m_lastWalk <= 1;
      st = fetchAhead(c, keyNumber, withData, positioningRows, m_readHeld && !remembered, row, found);
      if (remembered && found) rememberLookup(c, keyNumber);
    }
  } else {
    st = fetchOne(c, keyNumber, withData, row, found);
  }
  if (st != status::kOk) return st;
  if (!found) {
    if (direct) return status::kInvalidRecordAddress;
    if (c.op == kOpGetEqual) return status::kKeyNotFound;
    markEdge(c, keyNumber, physical);
    return status::kEndOfFile;
  }
  deliver(c, keyNumber, physical, *row);
  if (direct) resumeParked(c, keyNumber, *row);
  return status::kOk;
}

namespace {

// The handles of this process that hold a read transaction (one thread uses
// the engine at a time, as for every handle).
std::vector<RecordFile*>& holders() {
  static std::vector<RecordFile*> handles;
  return handles;
}

}  // namespace

void RecordFile::releaseHeldReads() {
  const std::vector<RecordFile*> handles = holders();
  for (RecordFile* file : handles) file->endHeldRead();
}

void RecordFile::holdRead() {
  if (!m_settings.holdReads) return;
  const auto now = std::chrono::steady_clock::now();
  if (m_readHeld) {
    if (m_readStamp == m_shared->changes.load(std::memory_order_acquire) && m_watch.unchanged(m_readFileStamp) &&
        now - m_readSince < kHeldReadTime) {
      return;
    }
    endHeldRead();
  }
  if (!sqlite3_get_autocommit(m_db)) return;  // a transaction of the handle's own is open
  // Taken before the transaction starts: a commit landing meanwhile ends it at the next read.
  m_readStamp = m_shared->changes.load(std::memory_order_acquire);
  m_readFileStamp = m_watch.take();
  // Only a WAL file: a reader of any other file would keep its writers out.
  if (!m_watch.watchesWalIndex()) return;
  int rc = SQLITE_OK;
  sqlite3_stmt* begin = statement(kSBeginRead, rc);
  if (begin == nullptr) return;
  rc = sqlite3_step(begin);
  sqlite3_reset(begin);
  m_readHeld = rc == SQLITE_DONE;
  m_readSince = now;
  if (m_readHeld) holders().push_back(this);
}

int RecordFile::beginOwnRead(bool& own) {
  own = sqlite3_get_autocommit(m_db) != 0;
  if (!own) return status::kOk;
  int rc = SQLITE_OK;
  sqlite3_stmt* begin = statement(kSBeginRead, rc);
  if (begin == nullptr) return statusOf(rc);
  rc = sqlite3_step(begin);
  sqlite3_reset(begin);
  if (rc != SQLITE_DONE) {
    own = false;
    return statusOf(rc);
  }
  return status::kOk;
}

void RecordFile::startScanning() {
  if (m_scanning) return;
  m_scanning = true;
  execSql(m_db, "PRAGMA cache_size=-1024");
}

void RecordFile::endHeldRead() {
  closeCursor();
  if (!m_readHeld) return;
  m_readHeld = false;
  auto& handles = holders();
  handles.erase(std::remove(handles.begin(), handles.end(), this), handles.end());
  int rc = SQLITE_OK;
  if (sqlite3_get_autocommit(m_db)) return;  // SQLite ended it (an error)
  sqlite3_stmt* commit = statement(kSCommit, rc);
  if (commit != nullptr) {
    sqlite3_step(commit);
    sqlite3_reset(commit);
  }
}

bool RecordFile::seekInAhead(const Call& c, int keyNumber, Row*& row) {
  ReadAhead& a = m_ahead;
  if (a.op != kOpGetNext || a.keyNumber != keyNumber || a.keysOnly != c.keysOnly) return false;
  if (!m_cur.positioned || m_cur.edge != Edge::None || m_cur.keyNumber != keyNumber) return false;
  const KeyDef& def = m_keys[static_cast<std::size_t>(keyNumber)];
  if (def.autoIncrement) return false;  // compared as numbers, not bytes
  const auto length = static_cast<std::size_t>(def.length);
  const int fromCurrent = std::memcmp(c.key, m_cur.key.data(), length);
  if (fromCurrent <= 0) {
    // The current row again, when nothing lies between the key and it; it
    // is the row served last, so the rows read ahead vouch for it.
    if (c.op == kOpGetGreater || (c.op == kOpGetEqual && fromCurrent != 0)) return false;
    if (a.next == 0 || a.next > a.count || a.rows[a.next - 1].pos != m_cur.pos) return false;
    if (!currentIsFirstFrom(c.key, length) || !aheadFresh(a)) return false;
    row = &a.rows[a.next - 1];
    return true;
  }
  // The rows read ahead are the current row's successors: a key beyond the
  // current one is found among them or after them. Rows waiting in the
  // cursor are looked at as far as the read-ahead would have read them: a
  // key further on is sought by a query of its own, as is any key once the
  // rows read are used up (a lookup far ahead would step the cursor in vain).
  if (a.next >= a.count) return false;
  for (std::size_t i = a.next; i < a.count || (a.cursor && a.count < a.size && stepCursor()); ++i) {
    const int cmp = std::memcmp(a.rows[i].key.data(), c.key, length);
    if (cmp < 0 || (cmp == 0 && c.op == kOpGetGreater)) continue;
    // An absent key is left to the query, which answers it as usual.
    if (c.op == kOpGetEqual && cmp != 0) return false;
    if (!aheadFresh(a)) return false;
    row = &a.rows[i];
    a.next = i + 1;
    return true;
  }
  return false;
}

bool RecordFile::currentIsFirstFrom(const char* key, std::size_t length) const {
  if (!m_beforeKnown || m_beforeKey.size() != length) return false;
  const int cmp = std::memcmp(m_beforeKey.data(), key, length);
  return m_beforeStrict ? cmp <= 0 : cmp < 0;
}

void RecordFile::noteBefore(const Call& c, int keyNumber, bool physical, std::size_t keyLength) {
  const bool sameKey = !physical && m_cur.positioned && m_cur.edge == Edge::None && m_cur.keyNumber == keyNumber;
  switch (c.op) {
    case kOpGetFirst:
      // Nothing before the first row.
      m_beforeKnown = true;
      m_beforeStrict = true;
      m_beforeKey.assign(keyLength, '\0');
      break;
    case kOpGetEqual:
    case kOpGetGreaterOrEqual:
      // The first row at or after the key: every row before is below it.
      m_beforeKnown = c.key != nullptr;
      m_beforeStrict = true;
      if (m_beforeKnown) putBytes(m_beforeKey, c.key, keyLength);
      break;
    case kOpGetNext:
      // The row after the current one: every row before is at most it.
      m_beforeKnown = sameKey && m_cur.key.size() == keyLength;
      m_beforeStrict = false;
      if (m_beforeKnown) putBytes(m_beforeKey, m_cur.key.data(), m_cur.key.size());
      break;
    default: m_beforeKnown = false; break;
  }
}

bool RecordFile::walksOn(const Call& c, int keyNumber) const {
  const ReadAhead& a = m_ahead;
  // Rows still waiting in the cursor are rows not used yet.
  if (a.op != kOpGetNext || a.keyNumber != keyNumber || a.keysOnly != c.keysOnly || a.count == 0 ||
      a.next != a.count || a.cursor) {
    return false;
  }
  const std::string& last = a.rows[a.count - 1].key;
  return std::memcmp(c.key, last.data(), last.size()) > 0;
}

void RecordFile::parkAhead() {
  ReadAhead& a = m_ahead;
  if (a.op == kOpGetNext && a.next < a.count && m_cur.positioned && m_cur.edge == Edge::None &&
      m_cur.keyNumber == a.keyNumber) {
    std::swap(m_parked, m_ahead);
    m_parked.anchor = m_cur.pos;
  }
  m_ahead.op = -1;
}

void RecordFile::forgetRowsRead() {
  closeCursor();
  m_ahead.op = -1;
  m_parked.op = -1;
  for (Lookup& lookup : m_lookups) lookup.op = -1;
  m_lookupIndex.clear();
  m_beforeKnown = false;
}

void RecordFile::resumeParked(const Call& c, int keyNumber, const Row& row) {
  ReadAhead& p = m_parked;
  if (p.op < 0) return;
  if (p.keyNumber == keyNumber && p.keysOnly == c.keysOnly && p.anchor == row.pos && aheadFresh(p)) {
    std::swap(m_parked, m_ahead);
  }
  m_parked.op = -1;
}

void RecordFile::startAhead(int op, int keyNumber, bool keysOnly, std::size_t size) {
  ReadAhead& a = m_ahead;
  // Both stamps are taken before the fetch: a commit landing during it
  // drops the rows at the next call.
  a.stamp = m_shared->changes.load(std::memory_order_acquire);
  a.fileStamp = m_watch.take();
  a.op = op;
  a.keyNumber = keyNumber;
  a.keysOnly = keysOnly;
  a.size = size;
  a.next = 0;
  a.count = 0;
}

int RecordFile::fetchAhead(const Call& c, int keyNumber, bool withData, std::size_t rows, bool lazy, Row*& row,
                           bool& found) {
  // The positioning read and the rows after it in one statement: a lookup
  // that reads on for a few records makes one read of the file. Lazily, the
  // rows after the first are stepped when the walk asks for them.
  ReadAhead& a = m_ahead;
  startAhead(followOn(c.op), keyNumber, c.keysOnly, rows);
  // A cursor costs nothing for the rows it is not asked for: it goes on as
  // far as a scan's read-ahead would.
  m_stepFirst = lazy ? 1 : 0;
  const std::size_t limit = lazy ? std::max(rows, kMaxReadAhead) : rows;
  const int st = fetchPositioning(c, keyNumber, withData, limit, a.rows, a.count);
  m_stepFirst = 0;
  a.cursor = m_cursor != nullptr;
  found = st == status::kOk && a.count > 0;
  if (!found) {
    a.op = -1;
    return st;
  }
  row = &a.rows[0];
  a.next = 1;
  return st;
}

int RecordFile::fetchOne(const Call& c, int keyNumber, bool withData, Row*& row, bool& found) {
  std::size_t count = 0;
  const int st = fetchPositioning(c, keyNumber, withData, 1, m_one, count);
  found = st == status::kOk && count > 0;
  row = m_one.data();
  return st;
}

int RecordFile::fetchPositioning(const Call& c, int keyNumber, bool withData, std::size_t limit,
                                 std::vector<Row>& rows, std::size_t& count) {
  count = 0;
  int st = status::kOk;
  closeCursor();  // before the key it reads by is replaced
  if (takesKey(c.op)) {
    m_inputKey.assign(c.key, static_cast<std::size_t>(m_keys[static_cast<std::size_t>(keyNumber)].length));
  }
  const std::string* key = &m_inputKey;
  switch (c.op) {
    case kOpGetFirst: st = fetch(kQFirst, withData, keyNumber, nullptr, 0, limit, rows, count); break;
    case kOpGetLast: st = fetch(kQLast, withData, keyNumber, nullptr, 0, limit, rows, count); break;
    case kOpGetEqual: st = fetch(kQEqual, withData, keyNumber, key, 0, limit, rows, count); break;
    case kOpGetGreater: st = fetch(kQNextAfter, withData, keyNumber, key, 0, limit, rows, count); break;
    case kOpGetGreaterOrEqual: st = fetch(kQGreaterEq, withData, keyNumber, key, 0, limit, rows, count); break;
    case kOpGetLess: st = fetch(kQPrevBefore, withData, keyNumber, key, 0, limit, rows, count); break;
    case kOpGetLessOrEqual: st = fetch(kQLessEq, withData, keyNumber, key, 0, limit, rows, count); break;
    case kOpStepFirst: st = fetch(kQStepFirst, withData, keyNumber, nullptr, 0, limit, rows, count); break;
    case kOpStepLast: st = fetch(kQStepLast, withData, keyNumber, nullptr, 0, limit, rows, count); break;
    case kOpGetDirect:
      st = fetch(kQByPos, withData, keyNumber, nullptr, directPosition(c.data), limit, rows, count);
      break;
    default: st = fetchSequential(c.op, withData, keyNumber, limit, rows, count); break;
  }
  return st;
}

int RecordFile::fetchSequential(int op, bool withData, int keyNumber, std::size_t limit, std::vector<Row>& rows,
                                std::size_t& count) {
  closeCursor();
  const bool forward = op == kOpGetNext || op == kOpStepNext;
  const bool physical = op == kOpStepNext || op == kOpStepPrevious;
  if (m_cur.edge == (forward ? Edge::AfterLast : Edge::BeforeFirst)) return status::kOk;  // nothing beyond the end
  if (m_cur.edge != Edge::None) {
    const Query q = physical ? (forward ? kQStepFirst : kQStepLast) : (forward ? kQFirst : kQLast);
    return fetch(q, withData, keyNumber, nullptr, 0, limit, rows, count);
  }
  if (physical) {
    return fetch(forward ? kQStepNext : kQStepPrev, withData, keyNumber, nullptr, m_cur.pos, limit, rows, count);
  }
  // The rest of the current key's duplicates, then the keys beyond it, read
  // in one transaction so that both parts see the same file.
  bool ownRead = false;
  if (const int begun = beginOwnRead(ownRead); begun != status::kOk) return begun;
  int rc = SQLITE_OK;
  int st = fetch(forward ? kQNextSame : kQPrevSame, withData, keyNumber, &m_cur.key, m_cur.pos, limit, rows, count);
  if (st == status::kOk && count < limit && !m_cutAtDamage) {
    st = fetch(forward ? kQNextAfter : kQPrevBefore, withData, keyNumber, &m_cur.key, 0, limit - count, rows,
               count);
  }
  if (ownRead) {
    sqlite3_stmt* commit = statement(kSCommit, rc);
    if (commit != nullptr) {
      sqlite3_step(commit);
      sqlite3_reset(commit);
    }
  }
  return st;
}

int RecordFile::fetch(Query q, bool withData, int keyNumber, const std::string* key, int64_t pos, std::size_t limit,
                      std::vector<Row>& rows, std::size_t& count) {
  closeCursor();
  int rc = SQLITE_OK;
  sqlite3_stmt* s = query(q, withData, keyNumber, rc);
  if (s == nullptr) return statusOf(rc);
  if (key != nullptr) bindKey(s, 1, keyNumber, *key);
  sqlite3_bind_int64(s, 2, pos);
  sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(limit));
  const std::size_t first = m_stepFirst > 0 ? std::min(m_stepFirst, limit) : limit;
  int st = status::kOk;
  m_cutAtDamage = false;
  bool more = false;
  for (std::size_t got = 0; got < first; ++got) {
    rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      st = statusOf(rc);
      break;
    }
    if (count >= rows.size()) rows.resize(count + 1);
    st = rowFromStatement(s, withData, keyNumber, rows[count]);
    if (st != status::kOk) {
      // A damaged row ends the batch: the rows before it are served, and the
      // read that reaches it reports it (a key-only read may pass over it).
      if (count > 0) {
        st = status::kOk;
        m_cutAtDamage = true;
      }
      break;
    }
    ++count;
    more = got + 1 == first && first < limit;
  }
  if (more) {
    m_cursor = s;
    m_cursorKeyNumber = keyNumber;
    m_cursorWithData = withData;
    return st;
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return st;
}

bool RecordFile::stepCursor() {
  ReadAhead& a = m_ahead;
  if (m_cursor == nullptr || !a.cursor) return false;
  // The cursor reads the state the held read transaction started with: its
  // rows, like all rows read ahead, are served only after the freshness
  // check (aheadValid, seekInAhead).
  if (sqlite3_step(m_cursor) == SQLITE_ROW) {
    if (a.count >= a.rows.size()) a.rows.resize(a.count + 1);
    if (rowFromStatement(m_cursor, m_cursorWithData, m_cursorKeyNumber, a.rows[a.count]) == status::kOk) {
      ++a.count;
      return true;
    }
  }
  // The statement's end or limit, or a failure: the next read
  // fetches as usual (and reports the failure).
  closeCursor();
  return false;
}

void RecordFile::closeCursor() {
  m_ahead.cursor = false;
  m_parked.cursor = false;
  if (m_cursor == nullptr) return;
  sqlite3_reset(m_cursor);
  sqlite3_clear_bindings(m_cursor);
  m_cursor = nullptr;
}

int RecordFile::rowFromStatement(sqlite3_stmt* s, bool withData, int keyNumber, Row& row) {
  row.pos = sqlite3_column_int64(s, 0);
  const bool hasKey = keyNumber < static_cast<int>(m_keys.size());
  if (withData && !m_keyOnly) {
    // One look-up of the column for both its bytes and their number: each
    // sqlite3_column_* call checks the statement and its connection again.
    sqlite3_value* column = sqlite3_column_value(s, 1);
    const void* blob = sqlite3_value_blob(column);
    const std::size_t size = static_cast<std::size_t>(sqlite3_value_bytes(column));
    if (size != m_spec.recordLength || blob == nullptr) return status::kNotARecordFile;  // a damaged record
    putBytes(row.data, static_cast<const char*>(blob), size);
    // The key column holds the key's bytes as cut from the record when it
    // was stored: cutting them again costs less than reading the column,
    // which the query leaves out (RecordFile::query).
    if (hasKey) {
      keyFromRecord(row.data.data(), keyNumber, row.key);
    } else {
      row.key.clear();
    }
    return status::kOk;
  }
  if (hasKey) {
    keyFromColumn(s, 2, keyNumber, row.key);
  } else {
    row.key.clear();
  }
  if (!withData) {
    row.data.clear();
    return status::kOk;
  }
  // A key-only file: the record is its key, the segments put back in place,
  // zeros elsewhere.
  row.data.assign(m_spec.recordLength, '\0');
  std::size_t at = 0;
  for (const KeySegmentSpec& seg : m_keys[0].segments) {
    std::memcpy(row.data.data() + seg.position - 1, row.key.data() + at, seg.length);
    at += seg.length;
  }
  return status::kOk;
}

void RecordFile::deliverBytes(const Call& c, int keyNumber, bool physical, int64_t pos, std::string_view data,
                              std::string_view key, bool gathered) {
  const bool hasKey = keyNumber < static_cast<int>(m_keys.size());
  ++m_walkRows;
  // From the currency it leaves; a read in stored order knows nothing of what
  // lies before its row in a key's order.
  if (physical || !hasKey || gathered) {
    m_beforeKnown = false;
  } else {
    noteBefore(c, keyNumber, false, key.size());
  }
  m_cur.deliver(c, keyNumber, physical, hasKey, m_spec.recordLength, pos, data, key, !gathered);
  m_imageGathered = gathered;
}

void RecordFile::markEdge(const Call& c, int keyNumber, bool physical) {
  m_beforeKnown = false;
  m_cur.markEdge(c.op, keyNumber, physical);
}

int RecordFile::stat(Call& c) {
  if (!statFits(c, m_spec)) return status::kDataBufferTooShort;
  int rc = SQLITE_OK;
  sqlite3_stmt* s = statement(kSCount, rc);
  if (s == nullptr) return statusOf(rc);
  StatementUse use(s);
  rc = sqlite3_step(s);
  if (rc != SQLITE_ROW) return statusOf(rc);
  return statLayout(c, m_spec, sqlite3_column_int64(s, 0));
}

}  // namespace platform::recordengine
