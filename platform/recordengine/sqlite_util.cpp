/*
 * Maps SQLite result codes onto engine statuses, runs parameterless SQL, and keeps a connection's
 * prepared statements in numbered slots that are prepared on first get and finalized together by
 * clear.
 */
#include "platform/recordengine/sqlite_util.h"

#include "platform/recordengine/record_engine.h"

namespace platform::recordengine {

int statusFromSqlite(int rc) {
  // Masking keeps the primary code of an extended one: 2067 & 0xFF is 19, SQLITE_CONSTRAINT, so it
  // reports a duplicate key.
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return status::kOk;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return status::kFileLocked;
    case SQLITE_CONSTRAINT:
      return status::kDuplicateKey;  // the only constraints are the unique keys
    case SQLITE_FULL:
      return status::kDiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:  // a missing table or column: not one of our files
      return status::kNotARecordFile;
    case SQLITE_READONLY:
      return status::kAccessDenied;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return status::kPermissionError;
    case SQLITE_CANTOPEN:
      return status::kFileNotFound;
    default:
      return status::kIoError;
  }
}

int execSql(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

sqlite3_stmt* StatementCache::get(std::size_t slot, const std::string& sql, int& rc) {
  // New slots start as nullptr, and the reference below is taken after the resize, so it stays
  // valid.
  if (slot >= m_statements.size()) m_statements.resize(slot + 1, nullptr);
  sqlite3_stmt*& s = m_statements[slot];
  if (s == nullptr) {
    rc = sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                            &s, nullptr);
    // A failed prepare leaves the slot empty, so the next get tries again.
    if (rc != SQLITE_OK) {
      sqlite3_finalize(s);
      s = nullptr;
      return nullptr;
    }
  }
  rc = SQLITE_OK;
  return s;
}

void StatementCache::clear() {
  for (sqlite3_stmt* s : m_statements) sqlite3_finalize(s);
  m_statements.clear();
}

}  // namespace platform::recordengine
