// One open handle on a record file of the SQLite engine (internal to the engine).
//
// Storage: one SQLite database per record file. PRAGMA application_id marks
// our files; table `spec` holds the record length, the key layout as
// given at create (binary, see record_engine.h) and the file flags; table
// `records(pos INTEGER PRIMARY KEY, data BLOB NOT NULL, k0, k1, ...)` holds the
// records: `data` the record's bytes exactly (empty in a key-only file, whose
// record is rebuilt from its key), kN the bytes of key N cut from the record
// (an autoincrement key as an INTEGER so that it sorts as a number; in the
// record it stays little-endian); one index per key on (kN, pos), unique on kN
// where the key allows no duplicates; `locks(pos, owner)` the record locks.
//
// States of a handle:
//   closed -- open() --> open, not positioned
//   open: any get/step/insert sets currency (key number, key bytes, pos); a
//     get that runs past an end leaves the handle before the first or after the
//     last record; update and delete need a current record read with its data
//   write state: autocommit (each write its own transaction), explicit
//     transaction (19 ... 20/21), or for work files an implicit batch
//     transaction opened by the first write and committed by any other
//     operation or by close
//   read transaction (90 ... 20/21): reads from one snapshot, no writes
//   gathered inserts of a work file (work_file_inserts.cpp): kept in memory
//     until another operation; first and next on key 0 may be served from
//     them, until any other operation writes them
//   lock: none, or one record locked by a +200 read, released by the handle's
//     next read, update, delete, unlock, end/abort transaction or close
//   close() --> closed (rolls back an unfinished explicit transaction)
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <chrono>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/recordengine/change_watch.h"
#include "platform/recordengine/currency.h"
#include "platform/recordengine/engine_backend.h"
#include "platform/recordengine/record_engine.h"
#include "platform/recordengine/record_form.h"
#include "platform/recordengine/shared_files.h"
#include "platform/recordengine/sqlite_util.h"
#include "platform/recordengine/writer_turns.h"

namespace platform::recordengine {

// Rows of one statement that writes gathered inserts.
inline constexpr int kInsertManyRows = 32;

class RecordFile : public OpenFile {
 public:
  static int create(const std::string& path, const void* spec, std::size_t specSize, bool failIfExists,
                    const Settings& settings);
  static int open(const std::string& path, int mode, const Settings& settings,
                  std::unique_ptr<RecordFile>& out);
  ~RecordFile() override;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  int close() override;
  int run(Call& c) override;
  // Step next extended in one query, where the handle's state allows
  // (record_scan.cpp); else one step next per record.
  int stepExtended(Call& c, const ExtendedFilter& filter) override;
  // Ends the read transactions that handles of this process hold.
  static void releaseHeldReads();
  const FileSpec& spec() const override { return m_spec; }

 private:
  using Row = RecordRow;
  // Rows read ahead for next/previous/step calls: fetched by a sequential
  // call, or by the keyed or first/last read that positioned the handle.
  struct ReadAhead {
    int op = -1;  // the operation they serve, -1 when empty
    int keyNumber = 0;
    bool keysOnly = false;
    std::vector<Row> rows;
    std::size_t count = 0;
    std::size_t next = 0;
    uint64_t stamp = 0;      // this process's changes to the file when fetched
    ChangeStamp fileStamp;   // the file's state when fetched
    std::size_t size = 0;    // rows to ask for next time
    int64_t anchor = 0;      // parked: the row the rows follow
    bool cursor = false;     // the rows go on in the handle's open cursor
  };
  using Edge = Currency::Edge;
  // Statement kinds that read rows.
  enum Query {
    kQFirst, kQLast, kQNextSame, kQNextAfter, kQPrevSame, kQPrevBefore, kQEqual,
    kQGreaterEq, kQLessEq, kQByPos, kQStepFirst, kQStepLast, kQStepNext, kQStepPrev, kQueryCount
  };
  // Other statements.
  enum Statement {
    kSInsert, kSUpdate, kSDelete, kSLockOwner, kSLockTake, kSLockDropOwner, kSLockDropPos,
    kSCount, kSBeginImmediate, kSBeginRead, kSCommit, kSRollback, kSMax, kSInsertMany, kStatementCount
  };

  RecordFile() = default;

  // The wait for a lock another connection holds (SQLite's busy handler):
  // a look every millisecond until the busy timeout has passed on the
  // clock. SQLite's own sleeps ever longer (up to 100 ms a time), so a lock
  // free for a moment is missed, and it counts the sleeps it meant rather
  // than the time they took, which on a busy machine runs on well past the
  // timeout.
  static int busyWait(void* handle, int count);

  // open/create helpers (record_file.cpp)
  int readSpec();
  int checkTables();
  int configure(int mode);
  sqlite3_stmt* statement(Statement s, int& rc, int keyNumber = 0);
  sqlite3_stmt* query(Query q, bool withData, int keyNumber, int& rc);
  int statusOf(int rc) const;

  // reads (record_reads.cpp)
  // A walk's next row (next, previous, step) from the rows read ahead, when
  // they are still fresh and the call needs nothing else: what run() and
  // read() would do for it, without their general work. True when it
  // answered the call (`st` the status).
  bool servesNextAhead(Call& c, int& st) {
    if (m_ahead.next >= m_ahead.count || !isSequential(c.op) || c.lock || !m_settings.readAhead) return false;
    // Nothing else waits to be done first: no other handle's gathered rows,
    // no failed write to report, nothing gathered, batched or locked here.
    if (m_gatheredCount != 0 || m_yieldStatus != status::kOk || m_batchTxn || m_lockedPos != 0) return false;
    if (RecordFile* other = m_shared->servingGathered; other != nullptr && other != this) return false;
    int keyNumber = 0;
    st = m_cur.checkSequentialRead(c, m_keys, m_spec.recordLength, keyNumber);
    if (st != status::kOk) return true;
    if (!aheadValid(c, keyNumber)) return false;  // read() fetches (and checks the call again)
    deliver(c, keyNumber, isPhysical(c.op), m_ahead.rows[m_ahead.next++]);
    return true;
  }
  int read(Call& c);
  int fetch(Query q, bool withData, int keyNumber, const std::string* key, int64_t pos, std::size_t limit,
            std::vector<Row>& rows, std::size_t& count);
  int fetchSequential(int op, bool withData, int keyNumber, std::size_t limit, std::vector<Row>& rows,
                      std::size_t& count);
  int fetchOne(const Call& c, int keyNumber, bool withData, Row*& row, bool& found);
  int fetchPositioning(const Call& c, int keyNumber, bool withData, std::size_t limit, std::vector<Row>& rows,
                       std::size_t& count);
  int fetchAhead(const Call& c, int keyNumber, bool withData, std::size_t rows, bool lazy, Row*& row, bool& found);
  // A positioning read inside the held read transaction steps its statement
  // only as far as the rows are asked for: the rest of its rows wait in the
  // open statement (the cursor) instead of being read ahead and dropped
  // unused. The cursor never outlives the held read transaction, and any
  // other statement of the handle closes it first.
  bool stepCursor();
  void closeCursor();
  // The handle's reads share one read transaction while the file stays as
  // it was (checked through the change watch) for a short while: opening a
  // read transaction costs system calls, serving reads from one does not.
  void holdRead();
  void endHeldRead();
  // Opens a read transaction for several queries that must see the same
  // file, unless the handle's own is open; `own` says whether it opened one
  // (its caller ends it). kOk or the failure's status.
  int beginOwnRead(bool& own);
  // A walk that passes each page once: a small page cache from here on, so
  // that its pages do not push out the cached pages of the files looked up.
  void startScanning();
  // Whether the next row read ahead answers the sequential call `c`.
  bool aheadValid(const Call& c, int keyNumber) {
    const ReadAhead& a = m_ahead;
    return a.op == c.op && a.keyNumber == keyNumber && a.keysOnly == c.keysOnly && a.next < a.count &&
           aheadFresh(a);
  }
  bool aheadFresh(const ReadAhead& a) {
    return a.stamp == m_shared->changes.load(std::memory_order_acquire) && m_watch.unchanged(a.fileStamp);
  }
  // A keyed read forward of the current row answered from the rows read
  // ahead, when the row it looks for is among them.
  bool seekInAhead(const Call& c, int keyNumber, Row*& row);
  // The current row is the first at or after `key` (see m_beforeKey).
  bool currentIsFirstFrom(const char* key, std::size_t length) const;
  void noteBefore(const Call& c, int keyNumber, bool physical, std::size_t keyLength);
  // Rows read ahead in key order are set aside while the handle reads
  // elsewhere, and taken up again when a direct read comes back to the row
  // they follow (a walk that looks something up and returns).
  void parkAhead();
  // A forward keyed read past every row read ahead, all of them used: a walk
  // that skips on, which gets more rows read ahead each time.
  bool walksOn(const Call& c, int keyNumber) const;
  // Keyed lookups asked again (the same few employees, codes or clients)
  // are answered from the rows they read, while the file is unchanged
  // (record_recall.cpp).
  bool recallLookup(const Call& c, int keyNumber, Row*& row);
  void rememberLookup(const Call& c, int keyNumber);
  const std::string& recallKey(int op, int keyNumber, bool keysOnly, const char* key);
  void resumeParked(const Call& c, int keyNumber, const Row& row);
  // Drops every row kept for later calls (read ahead, parked, remembered
  // lookups): they belong to another moment than the reads to come.
  void forgetRowsRead();
  // The first `count` rows of `from` into `to`, whose rows keep their
  // buffers (a recalled lookup is copied to the rows read ahead each time).
  static void copyRows(const std::vector<Row>& from, std::size_t count, std::vector<Row>& to);
  void startAhead(int op, int keyNumber, bool keysOnly, std::size_t size);
  int lockedFetch(const Call& c, int keyNumber, Row*& row, bool& found);
  int rowFromStatement(sqlite3_stmt* s, bool withData, int keyNumber, Row& row);
  void deliver(const Call& c, int keyNumber, bool physical, const Row& row) {
    deliverBytes(c, keyNumber, physical, row.pos, row.data, row.key);
  }
  // `gathered`: a row served from the gathered inserts. What lies before it
  // is left unknown, which only ever sends a later seek to a query of its
  // own (no rows read ahead follow these), and the currency's image stays
  // in the gathered records (m_imageGathered).
  void deliverBytes(const Call& c, int keyNumber, bool physical, int64_t pos, std::string_view data,
                    std::string_view key, bool gathered = false);
  void markEdge(const Call& c, int keyNumber, bool physical);
  int stat(Call& c);

  // writes and locks (record_writes.cpp)
  int insert(Call& c);
  int update(Call& c);
  int erase(Call& c);
  int beginTransaction();
  int endTransaction(bool commit);
  int beginReadTransaction();
  int endReadTransaction();
  int beginWrite();
  int endWrite(int status);
  // Waits for this handle's turn among the file's writers before SQLite's
  // write lock is taken (writer_turns.h): 0, or 85 when it did not come
  // within the busy timeout. Work files and exclusive handles have no other
  // writer to take turns with.
  int takeTurn();
  int commitBatch();
  int loadStored(int64_t pos, std::string& record, bool& found);
  // The stored current record, which update and delete are about to change:
  // 80 when it changed or went since the handle read it, 84 when another
  // handle holds its lock.
  int loadCurrent(std::string& stored);
  int checkLock(int64_t pos);
  int releaseLock(bool always = false);
  // Deletes every lock of this handle's owner from the lock table.
  int dropOwnLocks();
  // Binds the record (parameter `first`) and its keys (the parameters after it).
  int bindRecord(sqlite3_stmt* s, const char* record, uint32_t length, int first = 1);
  int bindKeys(sqlite3_stmt* s, const char* record, int firstParam);
  void noteChange();
  // Inserts of a work file gathered in memory (work_file_inserts.cpp).
  bool gathersInserts() const;
  int gatherInsert(Call& c);
  int writeGathered();
  void sortGathered();
  // Reads of the gathered inserts from memory: whether the call is one
  // (first or next on key 0 while nothing is written), and serving it.
  bool servesGathered(const Call& c);
  int readGathered(Call& c, int keyNumber);
  void stopServing();
  void dropGathered();
  // Another handle is about to work on the file: the gathered rows are
  // written and committed now, as the first read would have done.
  void yieldGathered();
  int insertRow(const char* record, int64_t& pos);
  int insertRows(const std::vector<std::size_t>& order, std::size_t from, std::size_t count, int64_t& lastPos);

  // record and key bytes
  void keyFromRecord(const char* record, int keyNumber, std::string& out) const {
    cutKey(m_keys[static_cast<std::size_t>(keyNumber)], record, out);
  }
  int bindKey(sqlite3_stmt* s, int param, int keyNumber, const std::string& key) const;
  void keyFromColumn(sqlite3_stmt* s, int column, int keyNumber, std::string& out) const;

  sqlite3* m_db = nullptr;
  std::string m_path;
  Settings m_settings;
  FileSpec m_spec;
  std::vector<KeyDef> m_keys;
  bool m_keyOnly = false;
  bool m_workFile = false;
  bool m_readOnly = false;
  bool m_exclusive = false;
  dev_t m_dev = 0;
  ino_t m_ino = 0;
  std::shared_ptr<SharedFile> m_shared;
  std::string m_owner;
  StatementCache m_statements;
  std::vector<std::string> m_keyScratch;

  // currency
  Currency m_cur;
  // What lies before the current row in its key's order: every row there
  // has a key below m_beforeKey (strict) or at most m_beforeKey. A forward
  // keyed read for a key above that and at most the current key finds the
  // current row again (a lookup that asks for the row a walk stopped on).
  bool m_beforeKnown = false;
  bool m_beforeStrict = false;
  std::string m_beforeKey;

  // write state and lock
  bool m_explicitTxn = false;
  bool m_readTxn = false;  // a read transaction (90): one snapshot for every read
  bool m_batchTxn = false;
  bool m_ownTxn = false;
  int64_t m_lockedPos = 0;
  WriterTurn m_turn;  // held from before a write transaction's lock to its end

  // Inserts gathered for writing in key order (gatherInsert): the records
  // one after the other, and key 0 of each likewise.
  bool m_gatherInserts = false;
  std::string m_gatheredRecords;
  std::string m_gatheredKeys;
  std::size_t m_gatheredCount = 0;
  // The gathered insert that set the currency (its position is known once
  // written), or npos.
  std::size_t m_gatheredCurrent = static_cast<std::size_t>(-1);
  // The gathered inserts in key order (stable), once sorted.
  std::vector<std::size_t> m_gatheredOrder;
  // The currency's image is the gathered insert m_gatheredCurrent, copied
  // into it only when the gathered records are written or dropped (the
  // first moment anything could compare it): inserts and reads served from
  // memory skip a copy of every record.
  bool m_imageGathered = false;
  // Reads served from the gathered rows: the next one's place in the order.
  bool m_servingGathered = false;
  std::size_t m_servedNext = 0;
  // A write of the gathered rows that another handle's operation caused
  // and that failed: answered by this handle's next operation or close.
  int m_yieldStatus = 0;

  ReadAhead m_ahead;
  ReadAhead m_parked;
  struct Lookup {
    int op = -1;
    int keyNumber = 0;
    std::string key;
    ReadAhead rows;
  };
  std::vector<Lookup> m_lookups;
  std::size_t m_nextLookup = 0;
  // The remembered lookups by operation, key number and key (recallKey).
  std::unordered_map<std::string, std::size_t> m_lookupIndex;
  std::string m_recallKey;
  // Rows delivered since the last keyed positioning read, and by the walk
  // that followed the one before: a lookup that reads on for about as many
  // rows as the last one gets them in its own read.
  std::size_t m_walkRows = 0;
  std::size_t m_lastWalk = 0;
  ChangeWatch m_watch;
  std::chrono::steady_clock::time_point m_busySince;  // the lock waited for since (busyWait)
  bool m_readHeld = false;
  bool m_scanning = false;  // long runs of rows read ahead: a small page cache
  uint64_t m_readStamp = 0;
  ChangeStamp m_readFileStamp;
  std::chrono::steady_clock::time_point m_readSince;
  sqlite3_stmt* m_cursor = nullptr;  // the open positioning statement, see stepCursor
  int m_cursorKeyNumber = 0;
  bool m_cursorWithData = false;
  std::size_t m_stepFirst = 0;  // a fetch that opens a cursor steps this many rows first; 0: all
  bool m_cutAtDamage = false;   // the last fetch ended before a damaged row it did not serve
  std::vector<Row> m_one = std::vector<Row>(1);  // the row of a single read
  std::string m_inputKey;                          // the key a keyed read looks for
  std::string m_lastExamined;                      // step next extended: the record it stands on
};

}  // namespace platform::recordengine
