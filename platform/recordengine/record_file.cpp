// Record files: create, open, close, the statements of a handle, and key bytes.
#include "platform/recordengine/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/paths/file_in_use.h"
#include "platform/paths/paths.h"
#include "platform/recordengine/lock_owner.h"
#include "platform/recordengine/shared_files.h"
#include "platform/recordengine/network_folder.h"

namespace platform::recordengine {
namespace {

// PRAGMA application_id of our record files ("VXRF").
constexpr int kApplicationId = 0x56585246;
constexpr int kFormatVersion = 1;

// SQLite reads a name that starts with "file:" as a URI; a relative name gets
// "./" in front so that it is always a plain file name.
std::string sqliteName(const std::string& path) {
  return (!path.empty() && path[0] == '/') ? path : "./" + path;
}

std::string keyColumn(int n) { return "k" + std::to_string(n); }

// A readable summary of the keys for someone looking at the file with sqlite3:
// "0: 1+4 autoincrement; 1: 5+20,40+2 duplicates modifiable".
std::string describeKeys(const std::vector<KeyDef>& keys) {
  std::string out;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (k) out += "; ";
    out += std::to_string(k) + ":";
    for (std::size_t s = 0; s < keys[k].segments.size(); ++s) {
      out += s ? "," : " ";
      out += std::to_string(keys[k].segments[s].position) + "+" + std::to_string(keys[k].segments[s].length);
    }
    if (keys[k].autoIncrement) out += " autoincrement";
    if (keys[k].duplicates) out += " duplicates";
    if (keys[k].modifiable) out += " modifiable";
  }
  return out;
}

int sqlitePageSize(uint16_t pageSize) {
  for (int p = 512; p <= 65536; p *= 2) {
    if (p == pageSize) return p;
  }
  return 4096;
}

void removeSideFiles(const std::string& path) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
}

// True when some process holds a POSIX lock anywhere in `path`. A WAL
// database's "-shm" file carries a lock of every connection that has the
// database open; its main file carries the locks of running transactions.
// Only called while this process has no connection to the file, so opening
// and closing a descriptor here cannot drop a lock of ours.
bool someoneHoldsLocks(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock query = {};
  query.l_type = F_WRLCK;
  query.l_whence = SEEK_SET;
  query.l_start = 0;
  query.l_len = 0;  // the whole file
  const bool locked = ::fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

// Makes an existing file ready to be replaced: answers 85 while another
// connection has it open (WAL mode) or writes it.
int retireExisting(const std::string& path, const Settings& settings) {
  if (someoneHoldsLocks(path + "-shm") || someoneHoldsLocks(path)) return status::kFileLocked;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(sqliteName(path).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return status::kOk;  // not something SQLite can open: simply replaced
  }
  sqlite3_busy_timeout(db, settings.busyTimeoutMs);
  // Scratch data need not reach the disk on its way out either.
  if (!settings.syncWrites) execSql(db, "PRAGMA synchronous=OFF");
  int result = status::kOk;
  sqlite3_stmt* s = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
  std::string mode;
  if (rc == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    mode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  } else {
    rc = sqlite3_errcode(db);
  }
  sqlite3_finalize(s);
  if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) result = status::kFileLocked;
  if (result == status::kOk && mode == "wal") {
    // Leaving WAL mode needs every other connection gone.
    s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &s, nullptr) != SQLITE_OK ||
        sqlite3_step(s) != SQLITE_ROW ||
        std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "delete") != 0) {
      result = status::kFileLocked;
    }
    sqlite3_finalize(s);
  }
  if (result == status::kOk && !mode.empty()) {
    rc = execSql(db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
      execSql(db, "ROLLBACK");
    } else if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) {
      result = status::kFileLocked;
    }
  }
  sqlite3_close_v2(db);
  if (result == status::kOk) removeSideFiles(path);
  return result;
}

int writeSchema(sqlite3* db, const FileSpec& spec, const std::vector<KeyDef>& keys, const void* specBytes,
                std::size_t specSize) {
  const bool work = spec.fileFlags & kFileFlagWorkFile;
  // The journal settings come first: the header pragmas below are writes of
  // their own. The file is built under a temporary name and thrown away if
  // anything fails, so none of these writes waits for the disk; create syncs
  // the finished file once before it takes its real name.
  std::string sql = "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;";
  sql += "PRAGMA page_size=" + std::to_string(sqlitePageSize(spec.pageSize)) +
         "; PRAGMA application_id=" + std::to_string(kApplicationId) +
         "; PRAGMA user_version=" + std::to_string(kFormatVersion) + ";";
  sql +=
      "BEGIN;"
      "CREATE TABLE spec(format INTEGER NOT NULL, record_length INTEGER NOT NULL, key_count INTEGER NOT NULL,"
      " file_flags INTEGER NOT NULL, key_only INTEGER NOT NULL, work_file INTEGER NOT NULL,"
      " keys TEXT NOT NULL, create_spec BLOB NOT NULL);"
      "CREATE TABLE locks(pos INTEGER PRIMARY KEY, owner TEXT NOT NULL);"
      "CREATE TABLE records(pos INTEGER PRIMARY KEY, data BLOB NOT NULL";
  for (std::size_t k = 0; k < keys.size(); ++k) {
    sql += ", " + keyColumn(static_cast<int>(k)) + (keys[k].autoIncrement ? " INTEGER" : " BLOB");
  }
  sql += ");";
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::string col = keyColumn(static_cast<int>(k));
    sql += keys[k].duplicates ? "CREATE INDEX records_" + col + " ON records(" + col + ", pos);"
                              : "CREATE UNIQUE INDEX records_" + col + " ON records(" + col + ");";
  }
  int rc = execSql(db, sql.c_str());
  if (rc != SQLITE_OK) return rc;

  sqlite3_stmt* s = nullptr;
  rc = sqlite3_prepare_v2(db,
                          "INSERT INTO spec(format, record_length, key_count, file_flags, key_only, work_file,"
                          " keys, create_spec) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                          -1, &s, nullptr);
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_int(s, 1, kFormatVersion);
  sqlite3_bind_int(s, 2, spec.recordLength);
  sqlite3_bind_int(s, 3, static_cast<int>(keys.size()));
  sqlite3_bind_int(s, 4, spec.fileFlags);
  sqlite3_bind_int(s, 5, (spec.fileFlags & kFileFlagKeyOnly) ? 1 : 0);
  sqlite3_bind_int(s, 6, work ? 1 : 0);
  const std::string summary = describeKeys(keys);
  sqlite3_bind_text(s, 7, summary.c_str(), static_cast<int>(summary.size()), SQLITE_TRANSIENT);
  sqlite3_bind_blob(s, 8, specBytes, static_cast<int>(specSize), SQLITE_TRANSIENT);
  rc = sqlite3_step(s);
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) return rc;
  rc = execSql(db, "COMMIT");
  if (rc != SQLITE_OK) return rc;
  // Product files are shared between processes: readers never wait for a writer.
  if (!work) rc = execSql(db, "PRAGMA journal_mode=WAL");
  return rc;
}

// The folder of `path` ("." for a bare name).
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Waits until the finished file at `path` is on the disk.
bool syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

void syncFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::atomic<uint64_t> g_tempSerial{0};

}  // namespace

// ---- create ----------------------------------------------------------------

int RecordFile::create(const std::string& path, const void* specBytes, std::size_t specSize, bool failIfExists,
                       const Settings& settings) {
  if (path.empty()) return status::kInvalidFileName;
  FileSpec spec;
  int st = decodeSpec(specBytes, specSize, spec);
  if (st != status::kOk) return st;
  std::vector<KeyDef> keys;
  st = validateSpec(spec, &keys);
  if (st != status::kOk) return st;

  const std::string target = platform::paths::resolveCase(path);
  if (!networkFileSystemOf(folderOf(target)).empty()) return status::kNetworkFolder;
  struct stat info;
  if (::stat(target.c_str(), &info) == 0) {
    if (failIfExists) return status::kFileExists;
    if (S_ISDIR(info.st_mode)) return status::kCreateError;
    if (SharedFiles::isOpen(info.st_dev, info.st_ino)) return status::kFileLocked;
    st = retireExisting(target, settings);
    if (st != status::kOk) return st;
  }

  // The new file is made under a temporary name and renamed into place, so no
  // half-made file is ever seen under the real name.
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string temp =
      folder + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(++g_tempSerial) + ".new";
  const int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return (errno == EACCES || errno == EPERM) ? status::kPermissionError : status::kCreateError;
  // Held from its making: a file of a create killed halfway is held by
  // nothing, and a work file keeps the hold under its real name until its
  // run holds it (SharedFiles::keepHold).
  paths::InUseLock hold;
  if (!hold.adopt(fd, temp)) return status::kCreateError;

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(sqliteName(temp).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) rc = writeSchema(db, spec, keys, specBytes, specSize);
  const int closeRc = sqlite3_close_v2(db);
  if (rc == SQLITE_OK) rc = closeRc;
  const bool synced = !(spec.fileFlags & kFileFlagWorkFile) && settings.syncWrites;
  if (rc == SQLITE_OK && synced && !syncFile(temp)) rc = SQLITE_IOERR;
  if (rc != SQLITE_OK) {
    ::unlink(temp.c_str());
    removeSideFiles(temp);
    return (rc & 0xFF) == SQLITE_FULL ? status::kDiskFull : status::kCreateError;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return (err == EACCES || err == EPERM) ? status::kPermissionError : status::kCreateError;
  }
  if (synced) syncFolder(target);
  struct stat made;
  if ((spec.fileFlags & kFileFlagWorkFile) && ::fstat(hold.descriptor(), &made) == 0)
    SharedFiles::keepHold(made.st_dev, made.st_ino, std::move(hold));
  return status::kOk;
}

// ---- open and close ----------------------------------------------------------

int RecordFile::open(const std::string& path, int mode, const Settings& settings,
                     std::unique_ptr<RecordFile>& out) {
  if (path.empty()) return status::kInvalidFileName;
  if (mode != kModeNormal && mode != kModeAccelerated && mode != kModeReadOnly && mode != kModeExclusive) {
    return status::kInvalidOperation;
  }
  const std::string resolved = platform::paths::resolveCase(path);
  struct stat info;
  if (::stat(resolved.c_str(), &info) != 0) {
    return (errno == EACCES || errno == EPERM) ? status::kPermissionError : status::kFileNotFound;
  }
  if (S_ISDIR(info.st_mode)) return status::kFileNotFound;
  if (::access(resolved.c_str(), R_OK) != 0) return status::kPermissionError;
  // Before SQLite opens it in WAL mode, which would make shared memory beside it.
  if (!networkFileSystemOf(folderOf(resolved)).empty()) return status::kNetworkFolder;

  std::unique_ptr<RecordFile> f(new RecordFile());
  f->m_path = resolved;
  f->m_settings = settings;
  f->m_dev = info.st_dev;
  f->m_ino = info.st_ino;
  f->m_readOnly = mode == kModeReadOnly;
  const bool writable = ::access(resolved.c_str(), W_OK) == 0;
  const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(sqliteName(resolved).c_str(), &f->m_db, flags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(f->m_db);
    f->m_db = nullptr;
    return (rc & 0xFF) == SQLITE_CANTOPEN ? status::kPermissionError : statusFromSqlite(rc);
  }
  sqlite3_extended_result_codes(f->m_db, 1);
  sqlite3_busy_handler(f->m_db, &RecordFile::busyWait, f.get());
  f->m_statements.attach(f->m_db);

  // Handles of this process meet an exclusive one at once (88), before SQLite
  // would make them wait for its lock.
  int st = SharedFiles::attach(f->m_dev, f->m_ino, mode == kModeExclusive, f->m_shared);
  if (st != status::kOk) {
    f->m_statements.clear();
    sqlite3_close_v2(f->m_db);
    f->m_db = nullptr;
    return st;
  }
  f->m_exclusive = mode == kModeExclusive;
  st = f->readSpec();
  if (st == status::kOk) st = f->configure(mode);
  if (st == status::kOk) st = f->checkTables();
  if (st != status::kOk) {
    f->close();
    return st;
  }
  f->m_gatherInserts = f->gathersInserts();
  f->m_owner = registerOwner();
  f->m_watch.attach(f->m_db, !f->m_workFile && !f->m_exclusive);
  out = std::move(f);
  return status::kOk;
}

int RecordFile::readSpec() {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(m_db, "PRAGMA application_id", -1, &s, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  const int appId = rc == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
  sqlite3_finalize(s);
  if (rc != SQLITE_ROW) return statusFromSqlite(rc);
  if (appId != kApplicationId) return status::kNotARecordFile;

  s = nullptr;
  rc = sqlite3_prepare_v2(m_db, "SELECT format, record_length, key_count, file_flags, create_spec FROM spec", -1, &s,
                          nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(s);
    return (rc & 0xFF) == SQLITE_BUSY ? status::kFileLocked : status::kNotARecordFile;
  }
  rc = sqlite3_step(s);
  int st = status::kOk;
  if (rc != SQLITE_ROW) {
    st = rc == SQLITE_DONE ? status::kNotARecordFile : statusFromSqlite(rc);
  } else if (sqlite3_column_int(s, 0) != kFormatVersion) {
    st = status::kNotARecordFile;
  } else {
    const void* blob = sqlite3_column_blob(s, 4);
    const int size = sqlite3_column_bytes(s, 4);
    FileSpec spec;
    if (decodeSpec(blob, static_cast<std::size_t>(size), spec) != status::kOk ||
        validateSpec(spec, &m_keys) != status::kOk || spec.recordLength != sqlite3_column_int(s, 1) ||
        static_cast<int>(m_keys.size()) != sqlite3_column_int(s, 2) ||
        spec.fileFlags != sqlite3_column_int(s, 3)) {
      st = status::kNotARecordFile;
    } else {
      m_spec = std::move(spec);
      m_keyOnly = m_spec.fileFlags & kFileFlagKeyOnly;
      m_workFile = m_spec.fileFlags & kFileFlagWorkFile;
    }
  }
  sqlite3_finalize(s);
  m_keyScratch.assign(m_keys.size(), std::string());
  return st;
}

int RecordFile::configure(int mode) {
  std::string sql = "PRAGMA cache_size=-8192;";
  sql += m_workFile ? "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; PRAGMA temp_store=MEMORY;"
                    : (m_settings.syncWrites ? "PRAGMA synchronous=FULL;" : "PRAGMA synchronous=OFF;");
  int rc = execSql(m_db, sql.c_str());
  if (rc == SQLITE_OK && mode == kModeExclusive) {
    // Holding the file's exclusive lock until close keeps every other
    // connection out: theirs wait and then answer 85.
    rc = execSql(m_db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;");
  }
  return statusOf(rc);
}

int RecordFile::checkTables() {
  std::string sql = "SELECT pos, data";
  for (std::size_t k = 0; k < m_keys.size(); ++k) sql += ", " + keyColumn(static_cast<int>(k));
  sql += " FROM records LIMIT 0";
  for (const std::string& q : {sql, std::string("SELECT pos, owner FROM locks LIMIT 0")}) {
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, q.c_str(), -1, &s, nullptr);
    sqlite3_finalize(s);
    if (rc != SQLITE_OK) return (rc & 0xFF) == SQLITE_BUSY ? status::kFileLocked : status::kNotARecordFile;
  }
  return status::kOk;
}

RecordFile::~RecordFile() { close(); }

int RecordFile::busyWait(void* handle, int count) {
  auto* self = static_cast<RecordFile*>(handle);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) self->m_busySince = now;
  if (now - self->m_busySince >= std::chrono::milliseconds(self->m_settings.busyTimeoutMs)) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

int RecordFile::close() {
  if (m_db == nullptr) return status::kNotOpen;
  endHeldRead();
  if (RecordFile* other = m_shared ? m_shared->servingGathered : nullptr; other != nullptr && other != this) {
    other->yieldGathered();
  }
  // Rows read from memory are dropped: the work file is deleted at the end
  // of the run, its records are of no more use.
  if (m_servingGathered) dropGathered();
  int st = std::exchange(m_yieldStatus, status::kOk);
  const int written = writeGathered();
  if (st == status::kOk) st = written;
  if (m_batchTxn) {
    const int committed = commitBatch();
    if (st == status::kOk) st = committed;
  }
  if (m_explicitTxn || m_readTxn) {
    // An unfinished transaction is abandoned: none of it is kept.
    execSql(m_db, "ROLLBACK");
    m_explicitTxn = m_readTxn = false;
  }
  m_turn.pass();
  releaseLock();
  if (!m_owner.empty()) {
    releaseOwner(m_owner);
    m_owner.clear();
  }
  m_watch.detach();
  m_statements.clear();
  const int rc = sqlite3_close_v2(m_db);
  if (st == status::kOk && rc != SQLITE_OK) st = statusFromSqlite(rc);
  m_db = nullptr;
  if (m_shared) {
    SharedFiles::detach(m_dev, m_ino, m_exclusive);
    m_shared.reset();
  }
  return st;
}

int RecordFile::statusOf(int rc) const { return statusFromSqlite(rc); }

// ---- statements --------------------------------------------------------------

sqlite3_stmt* RecordFile::query(Query q, bool withData, int keyNumber, int& rc) {
  const std::size_t keySlots = m_keys.size() + 1;
  const std::size_t slot = (static_cast<std::size_t>(q) * 2 + (withData ? 1 : 0)) * keySlots +
                           static_cast<std::size_t>(keyNumber);
  if (sqlite3_stmt* s = m_statements.cached(slot)) {
    rc = SQLITE_OK;
    return s;
  }
  const bool hasKey = keyNumber >= 0 && keyNumber < static_cast<int>(m_keys.size());
  const std::string k = hasKey ? keyColumn(keyNumber) : std::string("NULL");
  // Parameters by number, the same in every query (fetch binds them
  // without looking them up): ?1 the key, ?2 the position, ?3 the limit.
  // A row read with its record takes its key from the record (rowFromStatement),
  // except in a key-only file, whose record is rebuilt from its key.
  std::string sql = "SELECT pos, ";
  sql += withData ? "data" : "X''";
  if (!withData || m_keyOnly) sql += ", " + k;
  sql += " FROM records";
  switch (q) {
    case kQFirst: sql += " ORDER BY " + k + ", pos"; break;
    case kQLast: sql += " ORDER BY " + k + " DESC, pos DESC"; break;
    case kQNextSame: sql += " WHERE " + k + " = ?1 AND pos > ?2 ORDER BY pos"; break;
    case kQNextAfter: sql += " WHERE " + k + " > ?1 ORDER BY " + k + ", pos"; break;
    case kQPrevSame: sql += " WHERE " + k + " = ?1 AND pos < ?2 ORDER BY pos DESC"; break;
    case kQPrevBefore: sql += " WHERE " + k + " < ?1 ORDER BY " + k + " DESC, pos DESC"; break;
    case kQEqual: sql += " WHERE " + k + " = ?1 ORDER BY pos"; break;
    case kQGreaterEq: sql += " WHERE " + k + " >= ?1 ORDER BY " + k + ", pos"; break;
    case kQLessEq: sql += " WHERE " + k + " <= ?1 ORDER BY " + k + " DESC, pos DESC"; break;
    case kQByPos: sql += " WHERE pos = ?2"; break;
    case kQStepFirst: sql += " ORDER BY pos"; break;
    case kQStepLast: sql += " ORDER BY pos DESC"; break;
    case kQStepNext: sql += " WHERE pos > ?2 ORDER BY pos"; break;
    case kQStepPrev: sql += " WHERE pos < ?2 ORDER BY pos DESC"; break;
    case kQueryCount: break;
  }
  sql += " LIMIT ?3";
  return m_statements.get(slot, sql, rc);
}

sqlite3_stmt* RecordFile::statement(Statement s, int& rc, int keyNumber) {
  const std::size_t keySlots = m_keys.size() + 1;
  const std::size_t slot = static_cast<std::size_t>(kQueryCount) * 2 * keySlots +
                           static_cast<std::size_t>(s) * keySlots + static_cast<std::size_t>(keyNumber);
  if (sqlite3_stmt* cached = m_statements.cached(slot)) {
    rc = SQLITE_OK;
    return cached;
  }
  std::string sql;
  const int n = static_cast<int>(m_keys.size());
  switch (s) {
    case kSInsert:
      sql = "INSERT INTO records(data";
      for (int k = 0; k < n; ++k) sql += ", " + keyColumn(k);
      sql += ") VALUES(?1";
      for (int k = 0; k < n; ++k) sql += ", ?" + std::to_string(k + 2);
      sql += ")";
      break;
    case kSUpdate:
      sql = "UPDATE records SET data = ?1";
      for (int k = 0; k < n; ++k) sql += ", " + keyColumn(k) + " = ?" + std::to_string(k + 2);
      sql += " WHERE pos = ?" + std::to_string(n + 2);
      break;
    case kSInsertMany:
      // kInsertManyRows rows of one insert each, numbered on.
      sql = "INSERT INTO records(data";
      for (int k = 0; k < n; ++k) sql += ", " + keyColumn(k);
      sql += ") VALUES";
      for (int row = 0, param = 1; row < kInsertManyRows; ++row) {
        sql += row ? ", (" : "(";
        for (int column = 0; column <= n; ++column, ++param) sql += (column ? ", ?" : "?") + std::to_string(param);
        sql += ")";
      }
      break;
    case kSDelete: sql = "DELETE FROM records WHERE pos = ?1"; break;
    case kSLockOwner: sql = "SELECT owner FROM locks WHERE pos = ?1"; break;
    case kSLockTake: sql = "INSERT OR REPLACE INTO locks(pos, owner) VALUES(?1, ?2)"; break;
    case kSLockDropOwner: sql = "DELETE FROM locks WHERE owner = ?1"; break;
    case kSLockDropPos: sql = "DELETE FROM locks WHERE pos = ?1"; break;
    case kSCount: sql = "SELECT count(*) FROM records"; break;
    case kSBeginImmediate: sql = "BEGIN IMMEDIATE"; break;
    case kSBeginRead: sql = "BEGIN"; break;
    case kSCommit: sql = "COMMIT"; break;
    case kSRollback: sql = "ROLLBACK"; break;
    case kSMax: sql = "SELECT max(" + keyColumn(keyNumber) + ") FROM records"; break;
    case kStatementCount: break;
  }
  return m_statements.get(slot, sql, rc);
}

// ---- key bytes -----------------------------------------------------------------

int RecordFile::bindKey(sqlite3_stmt* s, int param, int keyNumber, const std::string& key) const {
  const KeyDef& def = m_keys[static_cast<std::size_t>(keyNumber)];
  if (def.autoIncrement) {
    // Little-endian signed integer of 2 or 4 bytes.
    const auto* b = reinterpret_cast<const unsigned char*>(key.data());
    int64_t v = 0;
    if (def.length == 2) {
      v = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    } else {
      v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    }
    return sqlite3_bind_int64(s, param, v);
  }
  return sqlite3_bind_blob(s, param, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

void RecordFile::keyFromColumn(sqlite3_stmt* s, int column, int keyNumber, std::string& out) const {
  const KeyDef& def = m_keys[static_cast<std::size_t>(keyNumber)];
  const auto length = static_cast<std::size_t>(def.length);
  if (out.size() != length) out.resize(length);
  if (def.autoIncrement) {
    const auto v = static_cast<uint64_t>(sqlite3_column_int64(s, column));
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return;
  }
  // Bytes the column lacks are zeros.
  const void* blob = sqlite3_column_blob(s, column);
  const std::size_t size = blob ? std::min(static_cast<std::size_t>(sqlite3_column_bytes(s, column)), length) : 0;
  if (size != 0) std::memcpy(out.data(), blob, size);
  if (size < length) std::memset(out.data() + size, 0, length - size);
}

}  // namespace platform::recordengine
