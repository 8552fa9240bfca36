// The server engine: create, open and close of record files kept as tables,
// the operation dispatch, and the SQL of a handle's queries.
#include "platform/recordengine/server_file.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/recordengine/record_form.h"
#include "platform/recordengine/server_changes.h"
#include "platform/recordengine/server_waits.h"

namespace platform::recordengine {
namespace {

constexpr int kFormatVersion = 1;
// Advisory lock key prefixes ("VXRF", "VXWR"), joined to a table's object id.
constexpr int64_t kFileLockPrefix = 0x56585246;
constexpr int64_t kWriterLockPrefix = 0x56585752;
// Held while the catalog or a file's table is made or replaced.
constexpr int64_t kCatalogLock = kFileLockPrefix << 32;

const char kCatalogSql[] =
    "CREATE TABLE IF NOT EXISTS vexo_record_files("
    " name text PRIMARY KEY, format integer NOT NULL, record_length integer NOT NULL,"
    " key_count integer NOT NULL, file_flags integer NOT NULL, create_spec bytea NOT NULL)";
const char kNoticeSql[] =
    "CREATE OR REPLACE FUNCTION vexo_record_file_changed() RETURNS trigger LANGUAGE plpgsql AS "
    "$f$BEGIN PERFORM pg_notify('vexo_record_files', TG_TABLE_SCHEMA || '.' || TG_TABLE_NAME); RETURN NULL; END$f$";

std::string keyColumn(int n) { return "k" + std::to_string(n); }

// Open handles of this process by file: exclusive opens meet the others at
// once (88), as they do on the SQLite engine.
struct OpenEntry {
  int handles = 0;
  bool exclusive = false;
};
std::mutex g_openMutex;
std::map<std::string, OpenEntry> g_open;

int attachOpen(const std::string& key, bool exclusive) {
  std::lock_guard<std::mutex> lock(g_openMutex);
  OpenEntry& e = g_open[key];
  if (e.handles > 0 && (exclusive || e.exclusive)) return status::kIncompatibleMode;
  ++e.handles;
  e.exclusive = exclusive;
  return status::kOk;
}

void detachOpen(const std::string& key, bool exclusive) {
  std::lock_guard<std::mutex> lock(g_openMutex);
  auto it = g_open.find(key);
  if (it == g_open.end()) return;
  if (exclusive) it->second.exclusive = false;
  if (--it->second.handles <= 0) g_open.erase(it);
}

// Rolls back an unfinished transaction of a connection it is given.
class Transaction {
 public:
  explicit Transaction(ServerConnection& db) : m_db(db) {}
  int begin() {
    const int st = m_db.exec("BEGIN");
    m_open = st == status::kOk;
    return st;
  }
  int commit() {
    m_open = false;
    return m_db.exec("COMMIT");
  }
  ~Transaction() {
    if (m_open) m_db.exec("ROLLBACK");
  }

 private:
  ServerConnection& m_db;
  bool m_open = false;
};

std::string createTableSql(const std::string& quoted, const std::vector<KeyDef>& keys) {
  std::string sql = "CREATE TABLE " + quoted +
                    " (pos bigint GENERATED ALWAYS AS IDENTITY (MAXVALUE 4294967295) PRIMARY KEY,"
                    " data bytea NOT NULL";
  for (std::size_t k = 0; k < keys.size(); ++k) {
    sql += ", " + keyColumn(static_cast<int>(k)) + (keys[k].autoIncrement ? " bigint NOT NULL" : " bytea NOT NULL");
  }
  return sql + ")";
}

// True (and the reason noted) when the schema the location names does not
// exist: the session then has no current schema.
bool missingSchema(ServerConnection& db) {
  Result schema;
  if (db.exec("SELECT current_schema() IS NULL", Params(), &schema) != status::kOk || !columnBool(schema.get(), 0, 0)) {
    return false;
  }
  noteFailureReason("the schema named in the server's location does not exist");
  return true;
}

}  // namespace

int64_t fileLockKey(int64_t oid) { return (kFileLockPrefix << 32) | (oid & 0xFFFFFFFF); }
int64_t writerLockKey(int64_t oid) { return (kWriterLockPrefix << 32) | (oid & 0xFFFFFFFF); }
int64_t asInt4(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFF)); }

// ---- create --------------------------------------------------------------------

int ServerFile::create(const ServerPath& where, const void* specBytes, std::size_t specSize, bool failIfExists,
                       const Settings& settings) {
  std::string table;
  if (!tableNameFor(where.fileName, table)) return status::kInvalidFileName;
  FileSpec spec;
  int st = decodeSpec(specBytes, specSize, spec);
  if (st != status::kOk) return st;
  std::vector<KeyDef> keys;
  st = validateSpec(spec, &keys);
  if (st != status::kOk) return st;

  ServerConnection db;
  st = db.connect(where.conninfo, settings.busyTimeoutMs);
  if (st != status::kOk) return st == status::kFileNotFound ? status::kCreateError : st;
  if (missingSchema(db)) return status::kCreateError;
  // The whole file is made in one transaction: nobody sees half of it, and
  // a replaced file is gone only when its successor stands.
  Transaction txn(db);
  st = txn.begin();
  if (st == status::kOk) st = db.exec("SELECT pg_advisory_xact_lock($1)", Params().int64(kCatalogLock));
  if (st == status::kOk) st = db.exec(kCatalogSql);
  if (st == status::kOk) st = db.exec(kNoticeSql);
  if (st != status::kOk) return st == status::kFileLocked ? st : status::kCreateError;

  const std::string quoted = quotedTable(table);
  Result found;
  st = db.exec("SELECT to_regclass($2)::oid::bigint FROM vexo_record_files WHERE name = $1",
               Params().text(table).text(quoted), &found);
  if (st != status::kOk) return status::kCreateError;
  if (PQntuples(found.get()) > 0) {
    if (failIfExists) return status::kFileExists;
    // A file that some handle has open is not replaced (85).
    if (!PQgetisnull(found.get(), 0, 0)) {
      Result free;
      st = db.exec("SELECT pg_try_advisory_xact_lock($1)", Params().int64(fileLockKey(columnInt64(found.get(), 0, 0))),
                   &free);
      if (st != status::kOk) return st;
      if (!columnBool(free.get(), 0, 0)) return status::kFileLocked;
    }
    st = db.exec("DELETE FROM vexo_record_files WHERE name = $1", Params().text(table));
    if (st == status::kOk) st = db.exec("DROP TABLE IF EXISTS " + quoted);
    if (st != status::kOk) return st == status::kFileLocked ? st : status::kCreateError;
  }
  st = db.exec(createTableSql(quoted, keys));
  for (std::size_t k = 0; k < keys.size() && st == status::kOk; ++k) {
    const std::string column = keyColumn(static_cast<int>(k));
    st = db.exec(keys[k].duplicates ? "CREATE INDEX ON " + quoted + " (" + column + ", pos)"
                                    : "CREATE UNIQUE INDEX ON " + quoted + " (" + column + ")");
  }
  if (st == status::kOk) {
    st = db.exec("CREATE TRIGGER vexo_changed AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " + quoted +
                 " FOR EACH STATEMENT EXECUTE FUNCTION vexo_record_file_changed()");
  }
  if (st == status::kOk) {
    st = db.exec(
        "INSERT INTO vexo_record_files(name, format, record_length, key_count, file_flags, create_spec)"
        " VALUES($1, $2, $3, $4, $5, $6)",
        Params()
            .text(table)
            .int64(kFormatVersion)
            .int64(spec.recordLength)
            .int64(static_cast<int64_t>(keys.size()))
            .int64(spec.fileFlags)
            .bytes(std::string_view(static_cast<const char*>(specBytes), specSize)));
  }
  if (st == status::kOk) st = txn.commit();
  if (st != status::kOk) return st == status::kDiskFull || st == status::kPermissionError ? st : status::kCreateError;
  return status::kOk;
}

// ---- open and close ----------------------------------------------------------

int ServerFile::open(const ServerPath& where, int mode, const Settings& settings, std::unique_ptr<OpenFile>& out) {
  if (where.fileName.empty()) return status::kInvalidFileName;
  if (mode != kModeNormal && mode != kModeAccelerated && mode != kModeReadOnly && mode != kModeExclusive) {
    return status::kInvalidOperation;
  }
  std::unique_ptr<ServerFile> f(new ServerFile());
  if (!tableNameFor(where.fileName, f->m_table)) return status::kInvalidFileName;
  f->m_quoted = quotedTable(f->m_table);
  f->m_settings = settings;
  f->m_readOnly = mode == kModeReadOnly;
  f->m_conninfo = where.conninfo;
  int st = f->m_db.connect(where.conninfo, settings.busyTimeoutMs);
  if (st != status::kOk) return st;

  Result r;
  st = f->m_db.exec(
      "SELECT format, record_length, key_count, file_flags, create_spec, to_regclass($2)::oid::bigint,"
      " current_schema(), current_database() FROM vexo_record_files WHERE name = $1",
      Params().text(f->m_table).text(f->m_quoted), &r);
  if (st == status::kNotARecordFile) {
    missingSchema(f->m_db);  // no catalog: perhaps no schema
    return status::kFileNotFound;
  }
  if (st == status::kOk && PQntuples(r.get()) == 0) return status::kFileNotFound;
  if (st != status::kOk) return st;
  const std::string_view specBytes = columnBytes(r.get(), 0, 4);
  FileSpec spec;
  if (columnInt64(r.get(), 0, 0) != kFormatVersion || PQgetisnull(r.get(), 0, 5) ||
      decodeSpec(specBytes.data(), specBytes.size(), spec) != status::kOk ||
      validateSpec(spec, &f->m_keys) != status::kOk || spec.recordLength != columnInt64(r.get(), 0, 1) ||
      static_cast<int64_t>(f->m_keys.size()) != columnInt64(r.get(), 0, 2) ||
      spec.fileFlags != columnInt64(r.get(), 0, 3)) {
    return status::kNotARecordFile;
  }
  f->m_spec = std::move(spec);
  f->m_keyOnly = f->m_spec.fileFlags & kFileFlagKeyOnly;
  f->m_oid = columnInt64(r.get(), 0, 5);
  f->m_noticeName = std::string(columnBytes(r.get(), 0, 6)) + "." + f->m_table;
  f->m_changesKey = ServerChanges::keyOf(std::string(columnBytes(r.get(), 0, 7)), f->m_oid);
  f->m_processKey = where.conninfo + '\n' + f->m_table;

  const bool exclusive = mode == kModeExclusive;
  st = attachOpen(f->m_processKey, exclusive);
  if (st != status::kOk) {
    f->m_processKey.clear();
    return st;
  }
  f->m_exclusive = exclusive;
  st = f->openSession();
  if (st != status::kOk) {
    f->close();
    return st;
  }
  out = std::move(f);
  return status::kOk;
}

int ServerFile::openSession() {
  int st = m_db.connected() ? status::kOk : m_db.connect(m_conninfo, m_settings.busyTimeoutMs);
  // Waits at most the busy timeout for a handle of another process that
  // holds the file exclusively (or, for an exclusive open, at all): 85.
  if (st == status::kOk) {
    st = m_db.exec(m_exclusive ? "SELECT pg_advisory_lock($1)" : "SELECT pg_advisory_lock_shared($1)",
                   Params().int64(fileLockKey(m_oid)));
  }
  if (st == status::kOk) st = m_db.exec("LISTEN vexo_record_files");
  return st;
}

bool ServerFile::keepSession(int op, int& answer) {
  answer = status::kOk;
  if (m_cutTxn) {
    if (op == kOpAbortTransaction) {
      m_cutTxn = false;
      return false;  // 0: the server has undone it already
    }
    if (op == kOpEndTransaction) m_cutTxn = false;
    noteFailureReason("the connection to the database server was lost during a transaction; none of its "
                      "changes were kept");
    answer = status::kIoError;
    return false;
  }
  // A read looks at the connection at most every millisecond (a walk's
  // reads come from rows fetched ahead); anything else looks every time.
  const auto now = std::chrono::steady_clock::now();
  if (readsRecord(op) && now - m_sessionSeen < std::chrono::milliseconds(1)) {
    if (!m_db.broken()) return true;
  } else {
    m_sessionSeen = now;
    if (!m_db.lost()) return true;
  }
  // Whatever the session held went with it: its transaction, its record
  // lock, rows read ahead whose changes it can no longer hear of.
  m_batch.op = -1;
  m_lockedPos = 0;
  m_savepoint = m_ownTxn = false;
  if (m_explicitTxn || m_readTxn) {
    // A snapshot read on in a new session would mix two moments.
    if (m_explicitTxn) m_cur.imageValid = false;
    m_explicitTxn = m_readTxn = false;
    m_cutTxn = true;
    return keepSession(op, answer);
  }
  m_db.disconnect();
  const int st = openSession();
  if (st == status::kOk) return true;
  m_db.disconnect();
  // The file stays open: the next operation tries again.
  answer = st == status::kFileLocked ? st : status::kIoError;
  return false;
}

bool ServerFile::exists(const ServerPath& where) {
  std::string table;
  if (!tableNameFor(where.fileName, table)) return false;
  ServerConnection db;
  if (db.connect(where.conninfo, 1000) != status::kOk) return false;
  Result r;
  return db.exec("SELECT 1 FROM vexo_record_files WHERE name = $1", Params().text(table), &r) == status::kOk &&
         PQntuples(r.get()) == 1;
}

int ServerFile::list(const std::string& conninfo, std::vector<std::string>& names) {
  names.clear();
  ServerConnection db;
  int st = db.connect(conninfo, 1000);
  if (st != status::kOk) return st;
  // The catalog of the schema that create writes into: another schema's
  // further along the search path lists another office.
  Result catalog;
  st = db.exec("SELECT to_regclass(quote_ident(current_schema()) || '.vexo_record_files') IS NOT NULL",
               Params(), &catalog);
  if (st != status::kOk) return st;
  // No schema (nothing can be there yet) or no catalog: no record file.
  if (PQgetisnull(catalog.get(), 0, 0) || !columnBool(catalog.get(), 0, 0)) return status::kOk;
  Result rows;
  st = db.exec("SELECT name FROM vexo_record_files ORDER BY name", Params(), &rows);
  if (st != status::kOk) return st;
  for (int row = 0; row < PQntuples(rows.get()); ++row) names.emplace_back(columnBytes(rows.get(), row, 0));
  return status::kOk;
}

ServerFile::~ServerFile() { close(); }

int ServerFile::close() {
  if (m_processKey.empty() && !m_db.connected()) return status::kNotOpen;
  // A session the server already ended holds nothing more to let go of,
  // and one on a server taken for silent is ended without a word: the
  // server lets its locks go as it notices the end (or that this
  // workstation is gone), and nothing waits for a server that says nothing.
  if (m_db.lost() || markedSilent(m_db.server())) {
    m_explicitTxn = m_readTxn = m_ownTxn = m_cutTxn = false;
    m_lockedPos = 0;
    m_db.disconnect();
    if (!m_processKey.empty()) detachOpen(m_processKey, m_exclusive);
    m_processKey.clear();
    return status::kOk;
  }
  // Released at once rather than when the server notices the ended session,
  // so another handle may take them the moment close returns.
  if (m_explicitTxn || m_readTxn || m_ownTxn) m_db.exec("ROLLBACK");
  m_explicitTxn = m_readTxn = m_ownTxn = false;
  int st = m_db.exec("SELECT pg_advisory_unlock_all()");
  // A session that ends on the way lets go of its locks all the same.
  if (m_db.broken()) st = status::kOk;
  m_lockedPos = 0;
  m_db.disconnect();
  if (!m_processKey.empty()) detachOpen(m_processKey, m_exclusive);
  m_processKey.clear();
  return st == status::kIoError ? st : status::kOk;
}

// ---- statements --------------------------------------------------------------

std::string ServerFile::querySql(Query q, bool withData, int keyNumber) const {
  const bool hasKey = keyNumber >= 0 && keyNumber < static_cast<int>(m_keys.size());
  const std::string k = hasKey ? keyColumn(keyNumber) : "NULL::bytea";
  // A unique key orders by itself; equal keys of a key with duplicates
  // follow their positions (insertion order).
  const bool dup = hasKey && m_keys[static_cast<std::size_t>(keyNumber)].duplicates;
  const std::string asc = dup ? k + ", pos" : k;
  const std::string desc = dup ? k + " DESC, pos DESC" : k + " DESC";
  // Parameters: the key (when the query takes one), then the position (when
  // it takes one), then the limit.
  std::string sql = "SELECT pos, ";
  sql += withData && !m_keyOnly ? "data, " : "''::bytea, ";
  sql += k + " FROM " + m_quoted;
  switch (q) {
    case kQFirst: sql += " ORDER BY " + asc + " LIMIT $1"; break;
    case kQLast: sql += " ORDER BY " + desc + " LIMIT $1"; break;
    case kQNext:
      sql += dup ? " WHERE (" + k + ", pos) > ($1, $2) ORDER BY " + asc + " LIMIT $3"
                 : " WHERE " + k + " > $1 ORDER BY " + asc + " LIMIT $2";
      break;
    case kQPrev:
      sql += dup ? " WHERE (" + k + ", pos) < ($1, $2) ORDER BY " + desc + " LIMIT $3"
                 : " WHERE " + k + " < $1 ORDER BY " + desc + " LIMIT $2";
      break;
    case kQGreaterEq: sql += " WHERE " + k + " >= $1 ORDER BY " + asc + " LIMIT $2"; break;
    case kQGreater: sql += " WHERE " + k + " > $1 ORDER BY " + asc + " LIMIT $2"; break;
    case kQLess: sql += " WHERE " + k + " < $1 ORDER BY " + desc + " LIMIT $2"; break;
    case kQLessEq: sql += " WHERE " + k + " <= $1 ORDER BY " + desc + " LIMIT $2"; break;
    case kQEqual: sql += " WHERE " + k + " = $1 ORDER BY " + asc + " LIMIT $2"; break;
    case kQByPos: sql += " WHERE pos = $1 LIMIT $2"; break;
    case kQStepFirst: sql += " ORDER BY pos LIMIT $1"; break;
    case kQStepLast: sql += " ORDER BY pos DESC LIMIT $1"; break;
    case kQStepNext: sql += " WHERE pos > $1 ORDER BY pos LIMIT $2"; break;
    case kQStepPrev: sql += " WHERE pos < $1 ORDER BY pos DESC LIMIT $2"; break;
    case kQueryCount: break;
  }
  return sql;
}

// ---- key bytes -----------------------------------------------------------------

void ServerFile::keyFromRecord(const char* record, int keyNumber, std::string& out) const {
  cutKey(m_keys[static_cast<std::size_t>(keyNumber)], record, out);
}

namespace {

int64_t littleEndianInt(const char* p, int length) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  if (length == 2) return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

}  // namespace

void ServerFile::bindKey(Params& p, int keyNumber, const std::string& key) const {
  const KeyDef& def = m_keys[static_cast<std::size_t>(keyNumber)];
  if (def.autoIncrement) {
    p.int64(littleEndianInt(key.data(), def.length));
  } else {
    p.bytes(key);
  }
}

void ServerFile::bindKeys(Params& p, const char* record) const {
  std::string key;
  for (std::size_t k = 0; k < m_keys.size(); ++k) {
    keyFromRecord(record, static_cast<int>(k), key);
    bindKey(p, static_cast<int>(k), key);
  }
}

bool ServerFile::decodeRow(const PGresult* r, int row, bool withData, int keyNumber, Row& out) const {
  out.pos = columnInt64(r, row, 0);
  const bool hasKey = keyNumber < static_cast<int>(m_keys.size());
  out.key.clear();
  if (hasKey) {
    const KeyDef& def = m_keys[static_cast<std::size_t>(keyNumber)];
    if (def.autoIncrement) {
      const auto v = static_cast<uint64_t>(columnInt64(r, row, 2));
      out.key.assign(static_cast<std::size_t>(def.length), '\0');
      for (int i = 0; i < def.length; ++i) out.key[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    } else {
      out.key.assign(columnBytes(r, row, 2));
    }
  }
  out.data.clear();
  if (!withData) return true;
  if (m_keyOnly) {
    // The record is its key: the segments put back in place, zeros elsewhere.
    out.data.assign(m_spec.recordLength, '\0');
    std::size_t at = 0;
    for (const KeySegmentSpec& seg : m_keys[0].segments) {
      out.data.replace(seg.position - 1, seg.length, out.key, at, seg.length);
      at += seg.length;
    }
    return true;
  }
  out.data.assign(columnBytes(r, row, 1));
  return out.data.size() == m_spec.recordLength;  // otherwise a damaged record
}

}  // namespace platform::recordengine
