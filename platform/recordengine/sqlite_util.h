// SQLite helpers of the record engine: result codes turned into engine
// statuses in one place, and the prepared-statement cache of a handle.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace platform::recordengine {

// The engine status for a SQLite result code (extended or primary).
int statusFromSqlite(int rc);

// Runs one statement without parameters and discards its rows.
int execSql(sqlite3* db, const char* sql);

// Prepared statements of one connection, made on first use and kept until
// the cache is cleared. Statements come back reset with their bindings cleared.
class StatementCache {
 public:
  explicit StatementCache(sqlite3* db = nullptr) : m_db(db) {}
  ~StatementCache() { clear(); }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  void attach(sqlite3* db) { clear(); m_db = db; }
  // The statement in `slot`, prepared from `sql` when the slot is empty.
  // Answers nullptr (and sets `rc`) when it cannot be prepared.
  sqlite3_stmt* get(std::size_t slot, const std::string& sql, int& rc);
  // The statement prepared in `slot`, or nullptr: lets a caller skip
  // building the text of a statement it already has.
  sqlite3_stmt* cached(std::size_t slot) const {
    return slot < m_statements.size() ? m_statements[slot] : nullptr;
  }
  void clear();

 private:
  sqlite3* m_db;
  std::vector<sqlite3_stmt*> m_statements;
};

// Resets a statement when it goes out of scope, so no read stays open.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* s) : m_stmt(s) {}
  ~StatementUse() {
    if (m_stmt) {
      sqlite3_reset(m_stmt);
      sqlite3_clear_bindings(m_stmt);
    }
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* m_stmt;
};

}  // namespace platform::recordengine
