// One open handle on a record file of the server engine (internal to the
// engine): the file is a table of a PostgreSQL database, reached through a
// connection of the handle's own.
//
// Storage, in the connection's current schema: table `vexo_record_files`
// (name, format, record length, key count, file flags, the key layout
// as given at create) lists the record files; each file is a table named
// after the file (tableNameFor) with columns pos (its identity: the record's
// physical position), data (the record's bytes; empty in a key-only file)
// and kN (the bytes of key N, bytea, which compares as unsigned bytes; an
// autoincrement key as bigint), an index per key on kN (unique) or on
// (kN, pos) (duplicates in insertion order), and a trigger that notifies
// listeners of every change (the read-ahead's freshness, below).
//
// Locks are the server's advisory locks, which end with the session:
//   - every handle holds its file shared, an exclusive open holds it alone
//     (88 within this process, 85 after the busy timeout from another);
//   - a write transaction holds the file's writer lock (85 after the busy
//     timeout), so writers of a file take turns as they do on a file;
//   - a +200 read holds its record (84 for every other handle), released as
//     the SQLite engine releases it.
//
// States of a handle are those of the SQLite engine's (record_file.h):
// closed, open (positioned or not, before the first / after the last),
// autocommit, explicit transaction or read transaction (a repeatable read),
// one record lock or none.
//
// Read-ahead: sequential reads are served from rows fetched in batches (by
// the positioning read, then growing), one round trip per batch. A batch is
// served only while no change was made since it was fetched, checked before
// every row without a round trip: a commit of any process of this user on
// this machine moves the file's change counter in shared memory before the
// call that made it returns (server_changes.h), so it is seen at once; a
// commit made elsewhere through the notice the server sends as that commit
// completes (waiting on the connection's socket, looked at every
// millisecond of a walk and before every fetch). Inside an explicit
// transaction notices wait for its end, so reads there fetch one row each.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/recordengine/currency.h"
#include "platform/recordengine/engine_backend.h"
#include "platform/recordengine/server_connection.h"
#include "platform/recordengine/server_location.h"

namespace platform::recordengine {

class ServerFile final : public OpenFile {
 public:
  static int create(const ServerPath& where, const void* spec, std::size_t specSize, bool failIfExists,
                    const Settings& settings);
  static int open(const ServerPath& where, int mode, const Settings& settings, std::unique_ptr<OpenFile>& out);
  // Whether the location holds the file (false also when it cannot be reached).
  static bool exists(const ServerPath& where);
  // The record files the location `conninfo` holds, by table name in name
  // order: answers 0, or the status why the location could not be read.
  static int list(const std::string& conninfo, std::vector<std::string>& names);
  ~ServerFile() override;
  ServerFile(const ServerFile&) = delete;
  ServerFile& operator=(const ServerFile&) = delete;

  int close() override;
  int run(Call& c) override;
  const FileSpec& spec() const override { return m_spec; }

 private:
  using Row = RecordRow;
  // Rows fetched ahead for the sequential operation `op`.
  struct Batch {
    int op = -1;  // -1: empty
    int keyNumber = 0;
    bool keysOnly = false;
    std::vector<Row> rows;
    std::size_t next = 0;
    std::size_t size = 0;    // rows to ask for next time
    uint64_t localStamp = 0;   // changes made on this machine when fetched (server_changes.h)
    uint64_t remoteStamp = 0;  // notices of other sessions' changes when fetched
  };
  using Edge = Currency::Edge;
  // Row queries; the key's column, its order and its parameters follow from
  // the key number.
  enum Query {
    kQFirst, kQLast, kQNext, kQPrev, kQGreaterEq, kQGreater, kQLess, kQLessEq, kQEqual,
    kQByPos, kQStepFirst, kQStepLast, kQStepNext, kQStepPrev, kQueryCount
  };

  ServerFile() = default;

  // reads (server_file_reads.cpp)
  int read(Call& c);
  int fetch(Query q, bool withData, int keyNumber, const std::string* key, int64_t pos, std::size_t limit,
            std::vector<Row>& rows);
  int fetchPositioning(const Call& c, int keyNumber, bool withData, std::size_t limit, std::vector<Row>& rows);
  int fetchSequential(int op, bool withData, int keyNumber, std::size_t limit, std::vector<Row>& rows);
  int lockedFetch(const Call& c, int keyNumber, Row& row, bool& found);
  int lockedRead(const Call& c, int keyNumber, Row& row, bool& found);
  bool batchFresh(const Batch& b);
  void startBatch(int op, int keyNumber, bool keysOnly, std::size_t size);
  void deliver(const Call& c, int keyNumber, bool physical, const Row& row);
  int stat(Call& c);
  std::string querySql(Query q, bool withData, int keyNumber) const;
  // False for a damaged record (its bytes not of the record length).
  bool decodeRow(const PGresult* r, int row, bool withData, int keyNumber, Row& out) const;

  // writes and locks (server_file_writes.cpp)
  int insert(Call& c);
  int update(Call& c);
  int erase(Call& c);
  int beginTransaction();
  int beginReadTransaction();
  int endTransaction(bool commit);
  std::vector<ServerConnection::Step> openingSteps() const;
  // Opens a write (and runs `first` with it); on failure it is undone.
  int beginWrite(const ServerConnection::Step* first = nullptr, Result* out = nullptr);
  // With `status` 0 runs `last` and commits the write; otherwise, or when
  // that fails, undoes it. Answers the write's status.
  int endWrite(int status, const ServerConnection::Step* last = nullptr, Result* out = nullptr);
  // A write of one statement, opened and committed with it in one round trip.
  int writeOnce(const ServerConnection::Step& step, Result* out);
  void undoWrite(bool savepoint);
  ServerConnection::Step insertStep(const char* record) const;
  ServerConnection::Step loadStep(int64_t pos) const;
  // The stored record of loadStep's result: 80 when it changed or went, 84
  // when another handle holds its lock.
  int checkLoaded(const PGresult* r, std::string& stored) const;
  int releaseLock();
  void noteChange();
  // Before an operation: a session the server ended since the last one
  // (a restart, a stop) is made anew, with the handle's file lock and
  // notices; a transaction it cut is reported (see m_cutTxn). Answers true,
  // or false with the operation's answer when it is not to run.
  bool keepSession(int op, int& answer);
  // Connects and takes the file lock and the notices of changes.
  int openSession();
  void keyFromRecord(const char* record, int keyNumber, std::string& out) const;
  void bindKey(Params& p, int keyNumber, const std::string& key) const;
  void bindKeys(Params& p, const char* record) const;

  ServerConnection m_db;
  std::string m_conninfo;    // the location, to connect again after a lost session
  std::string m_processKey;  // the file within this process (server and table)
  std::string m_table;       // the table's name (tableNameFor)
  std::string m_quoted;      // ... as a quoted identifier
  std::string m_noticeName;  // schema.table, as the change notices name it
  int64_t m_oid = 0;         // the table's object id: the key of its locks
  uint64_t m_changesKey = 0;  // its counter of changes made on this machine
  Settings m_settings;
  FileSpec m_spec;
  std::vector<KeyDef> m_keys;
  bool m_keyOnly = false;
  bool m_readOnly = false;
  bool m_exclusive = false;

  // currency
  Currency m_cur;

  // write state and lock
  bool m_explicitTxn = false;
  bool m_readTxn = false;    // a read transaction (90): one snapshot for every read
  bool m_ownTxn = false;
  bool m_savepoint = false;  // a write inside the explicit transaction
  // The session ended inside the explicit transaction: the server undid all
  // of it. Every operation fails until the caller ends the transaction, so
  // that nothing of it is written without the rest (abort answers 0, end 2).
  bool m_cutTxn = false;
  int64_t m_lockedPos = 0;

  Batch m_batch;
  std::vector<Row> m_one = std::vector<Row>(1);
  uint64_t m_remoteChanges = 0;  // notices of changes to this table seen
  std::chrono::steady_clock::time_point m_noticesSeen;  // when the socket was last looked at
  std::chrono::steady_clock::time_point m_sessionSeen;  // when keepSession last looked at the connection
};

// The advisory lock keys of a table (object id `oid`).
int64_t fileLockKey(int64_t oid);
int64_t writerLockKey(int64_t oid);
// A record's lock is the pair (oid, pos), each taken as a signed 32-bit number.
int64_t asInt4(int64_t value);

}  // namespace platform::recordengine
