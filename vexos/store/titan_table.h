// The table dataset the report manager opens its report set files and the
// workstation names file with: one record file seen through its table
// definition (named fields, named indexes), with a current index, an optional
// key range, a current record, inserts, updates, deletes and transactions.
//
// States:
//   closed --open()--> open: index "0" current, no range, no current record
//   open: setIndex/setRange/cancelRange choose what first()/next() visit;
//         first(), next(), findKey() make a record current or leave eof();
//         firstReadable()/nextReadable() pass over damaged records;
//         insert() makes the new record current; deleteCurrent() leaves none
//   transaction: beginTransaction() ... commitTransaction()/abortTransaction()
//         (one at a time; close() aborts an unfinished one)
//   read transaction: beginReadTransaction() ... endReadTransaction(), or
//         close()
//   close() --> closed
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/recordengine/btrieve_call.h"
#include "platform/ui/ui.h"
#include "vexos/store/table_definition.h"

namespace vexo::store {

// A failed table operation. The text names the file, the operation and the
// engine's status; the caller shows it or a message of its own.
class TableError : public platform::ui::SilentAbort {
 public:
  TableError(const std::string& text, int status) : SilentAbort(text), m_status(status) {}
  int status() const { return m_status; }

 private:
  int m_status;
};

// Field values by name for insert() and post(); fields not named keep their
// value (post) or are blank (insert; an autoincrement field 0, so the file
// numbers the record).
using FieldValues = std::vector<std::pair<std::string, std::string>>;

class TitanTable {
 public:
  explicit TitanTable(TableDefinition definition);
  ~TitanTable();
  TitanTable(const TitanTable&) = delete;
  TitanTable& operator=(const TitanTable&) = delete;

  const TableDefinition& definition() const { return m_def; }

  // Creates an empty file of the definition at `path`. An existing file is
  // replaced only with `replace`. Raises TableError.
  static void create(const TableDefinition& definition, const std::string& path, bool replace);

  // ---- Open and close ------------------------------------------------------------
  // Raises TableError "The file <path> could not be opened." with the status,
  // also when the file's record length is not the definition's.
  void open(const std::string& path);
  void close();
  bool isOpen() const { return m_call.isOpen(); }
  // A transaction (a write or a read transaction) is open.
  bool inTransaction() const { return m_inTransaction; }
  const std::string& path() const { return m_path; }

  // ---- What is visited ---------------------------------------------------------------
  // Selects the index by its name; an unknown name raises TableError.
  void setIndex(const std::string& indexName);
  const std::string& indexName() const { return m_indexName; }
  // Restricts first()/next() to keys from `from` to `to` on the current index
  // (inclusive, compared byte by byte; each padded with blanks to the key's
  // length). The range ends with cancelRange() or setIndex().
  void setRange(const std::string& from, const std::string& to);
  void cancelRange();

  // ---- Reading -------------------------------------------------------------------------
  // True when a record became current; false at the end of the range or file.
  bool first();
  bool next();
  bool eof() const { return !m_current; }
  // The first record whose key on the current index is `key` (padded as for
  // ranges); true when found. The range is not consulted.
  bool findKey(const std::string& key);
  // The record whose autoincrement field holds `value` (index "0").
  bool findAutoInc(std::int32_t value);
  // A record the file cannot give back (one damaged behind the engine's
  // back) raises TableError from first() and next() when it lies in the
  // range, and ends the walk like any other record beyond it. These pass over
  // it instead, counting it in `unreadable`, so a walk reads every record
  // that can be read.
  bool firstReadable(int& unreadable);
  bool nextReadable(int& unreadable);
  // True when a record with `key` exists on the current index. Only the key
  // is read, so a damaged record counts as well; no record is current afterwards.
  bool keyExists(const std::string& key);

  // The current record's bytes and fields (raw bytes, blanks kept).
  const std::string& record() const;
  std::string field(const std::string& name) const;
  std::int32_t autoIncOf(const std::string& name) const;

  // ---- Writing ---------------------------------------------------------------------------
  // The record insert() would write for `values` (its autoincrement field
  // zero, every other field not given blank), without writing it.
  std::string newRecord(const FieldValues& values) const;
  // Inserts a record and makes it current; answers the value the file gave
  // its autoincrement field (0 when it has none).
  std::int32_t insert(const FieldValues& values);
  // Rewrites the current record with the given fields changed.
  void post(const FieldValues& values);
  // Deletes the current record; no record is current afterwards.
  void deleteCurrent();
  // Deletes every record whose key on the current index lies from `from` to
  // `to`; answers how many.
  int deleteKeys(const std::string& from, const std::string& to);

  // ---- Transactions ------------------------------------------------------------------------
  void beginTransaction();
  void commitTransaction();
  // Undoes everything since beginTransaction(); never raises.
  void abortTransaction();
  // A read transaction: every read until endReadTransaction() sees the file
  // as it stood when it began (another process's save whole or not at all).
  // It holds up no writer; nothing can be written inside it. Begin raises
  // TableError; end never raises.
  void beginReadTransaction();
  void endReadTransaction();

  // ---- Faults, for tests -----------------------------------------------------------------------
  // Called before each insert, update and delete with the operation code; a
  // non-zero answer is taken as that operation's status, and the engine is
  // not called.
  using FaultHook = std::function<int(int operation)>;
  void setFaultHook(FaultHook hook) { m_faultHook = std::move(hook); }

 private:
  std::string paddedKey(const std::string& key) const;
  std::string keyOf(const std::string& record) const;
  bool read(int op, const std::string* key);
  // Moves onto a record by its key alone (op without the key-only bias);
  // false past the end of the file or beyond `last`.
  bool passByKey(int op, const std::string* key, const std::string* last);
  // A read of first() or next(), which a damaged record beyond the range ends.
  bool walk(int op, const std::string* key);
  bool inRange();
  int write(int op, std::string& record);
  void fail(const std::string& what, int status) const;
  const TableField& requireField(const std::string& name) const;
  void setFieldIn(std::string& record, const std::string& name, const std::string& value) const;

  TableDefinition m_def;
  platform::recordengine::BtrieveCall m_call;
  std::string m_path;
  std::string m_indexName;
  const TableIndex* m_index = nullptr;
  std::optional<std::pair<std::string, std::string>> m_range;
  std::optional<std::string> m_current;
  bool m_passed = false;  // on a record passed by its key alone: next() goes on after it
  bool m_inTransaction = false;
  FaultHook m_faultHook;
};

// Ends an unfinished transaction when it goes out of scope: commit() makes
// the changes stay, anything else (an exception on the way) undoes them.
class TableTransaction {
 public:
  explicit TableTransaction(TitanTable& table) : m_table(table) { m_table.beginTransaction(); }
  ~TableTransaction() {
    if (!m_done) m_table.abortTransaction();
  }
  void commit() {
    m_table.commitTransaction();
    m_done = true;
  }
  TableTransaction(const TableTransaction&) = delete;
  TableTransaction& operator=(const TableTransaction&) = delete;

 private:
  TitanTable& m_table;
  bool m_done = false;
};

// A read transaction for the scope's lifetime.
class TableSnapshot {
 public:
  explicit TableSnapshot(TitanTable& table) : m_table(table) { m_table.beginReadTransaction(); }
  ~TableSnapshot() { m_table.endReadTransaction(); }
  TableSnapshot(const TableSnapshot&) = delete;
  TableSnapshot& operator=(const TableSnapshot&) = delete;

 private:
  TitanTable& m_table;
};

// The four little-endian bytes of an autoincrement value, as keys hold it.
std::string AutoIncBytes(std::int32_t value);

}  // namespace vexo::store
