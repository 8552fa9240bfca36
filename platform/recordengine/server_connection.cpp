/*
 * Runs SQL statements over one libpq session, with parameters always sent in binary and apart from
 * the SQL text, and turns the server's failures into engine statuses. Params builds the parallel
 * value, length, format and type arrays that libpq takes. exec, execPrepared and execPipeline send
 * their statements, then wait within the answer limit through flushed and resultReady. When that
 * limit passes, silent ends the session and keeps the reason in m_endedWhy, which lostSession
 * repeats to later calls. The binary column readers at the end decode the results these calls
 * return.
 */
#include "platform/recordengine/server_connection.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/recordengine/engine_backend.h"
#include "platform/recordengine/record_engine.h"
#include "platform/recordengine/server_location.h"
#include "platform/recordengine/server_messages.h"
#include "platform/recordengine/server_waits.h"

namespace platform::recordengine {
namespace {

// Type ids of the built-in types sent as parameters.
constexpr unsigned int kByteaOid = 17;
constexpr unsigned int kInt8Oid = 20;
constexpr unsigned int kTextOid = 25;

// Fills the buffer from its last byte backwards, shifting v right by 8 each step. For example,
// v=0x0102 with bytes=8 gives six zero bytes, then 01 and 02. Bytes of v above the requested width
// are dropped.
std::string bigEndian(uint64_t v, int bytes) {
  std::string out(static_cast<std::size_t>(bytes), '\0');
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) out[static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
  return out;
}

}  // namespace

// The three vectors grow together, so index i of each describes parameter $(i+1).
void Params::add(std::string value, unsigned int type, int format) {
  m_values.push_back(std::move(value));
  m_types.push_back(type);
  m_formats.push_back(format);
}

// The pointer array is rebuilt on every call, so it always points into this object's own strings.
// It stays valid only while m_values is unchanged.
const char* const* Params::values() const {
  m_pointers.clear();
  for (const std::string& v : m_values) m_pointers.push_back(v.data());
  return m_pointers.data();
}

const int* Params::lengths() const {
  m_lengths.clear();
  // Uses size() rather than strlen, so embedded zero bytes in bytea values are counted.
  for (const std::string& v : m_values) m_lengths.push_back(static_cast<int>(v.size()));
  return m_lengths.data();
}

Params& Params::bytes(std::string_view value) {
  add(std::string(value), kByteaOid, 1);
  return *this;
}

Params& Params::int64(int64_t value) {
  // The cast keeps the two's-complement bits, so -1 is sent as eight 0xFF bytes.
  add(bigEndian(static_cast<uint64_t>(value), 8), kInt8Oid, 1);
  return *this;
}

Params& Params::text(std::string_view value) {
  add(std::string(value), kTextOid, 1);
  return *this;
}

ServerConnection::~ServerConnection() {
  if (m_conn != nullptr) PQfinish(m_conn);
}

void ServerConnection::disconnect() {
  if (m_conn != nullptr) PQfinish(m_conn);
  m_conn = nullptr;
  // Prepared statements live in the server session, so a later session must prepare its slots
  // again.
  m_prepared.clear();
}

bool ServerConnection::lost() {
  if (m_conn == nullptr) return true;
  // What the server sent since the last statement is read now, nothing waits
  // for more. A server that shuts down sends its reason and then ends the
  // connection, and libpq sees the end only at a read after the reason's.
  for (int round = 0; round < 8 && PQstatus(m_conn) == CONNECTION_OK; ++round) {
    pollfd waiting{PQsocket(m_conn), POLLIN, 0};
    // The zero timeout keeps this a pure check. The loop stops when nothing is readable or a read
    // fails, and it makes at most 8 rounds.
    if (::poll(&waiting, 1, 0) <= 0 || PQconsumeInput(m_conn) == 0) break;
  }
  return PQstatus(m_conn) != CONNECTION_OK;
}

int ServerConnection::lostSession() {
  // After a timeout has ended the session, the timeout's reason is repeated instead of a generic
  // one.
  if (m_conn == nullptr && !m_endedWhy.empty()) {
    noteFailureReason(m_endedWhy);
    return status::kIoError;
  }
  const std::string why = m_conn != nullptr ? messageInOneLine(PQerrorMessage(m_conn)) : std::string();
  noteFailureReason(why.empty() ? "the connection to the database server was lost"
                                : "the connection to the database server was lost: " + why);
  return status::kIoError;
}

int ServerConnection::silent(const ServerWait& wait) {
  const std::string why = wait.passed(m_location);
  // The reason is computed before disconnect. It is stored so that later calls on the closed
  // session report the same cause.
  disconnect();
  m_timedOut = true;
  m_endedWhy = why;
  m_lastError = why;
  noteFailureReason(why);
  return status::kIoError;
}

bool ServerConnection::flushed(const ServerWait& wait) {
  for (;;) {
    // PQflush returns 1 while output remains queued. The wait then covers readability as well as
    // writability.
    const int left = PQflush(m_conn);
    if (left <= 0) return true;  // sent, or failed: the results say which
    if (!wait.until(PQsocket(m_conn), POLLIN | POLLOUT)) return false;
    // The server may be waiting for us to read before it reads on.
    if (PQconsumeInput(m_conn) == 0) return true;
  }
}

bool ServerConnection::resultReady(const ServerWait& wait) {
  while (PQisBusy(m_conn)) {
    if (!wait.until(PQsocket(m_conn), POLLIN)) return false;
    PQconsumeInput(m_conn);  // a failure ends the busy state: the result says it
  }
  return true;
}

int ServerConnection::collect(Result* out) {
  // The wait is allowed the answer limit plus a margin, so the server can still deliver its own
  // cancellation at that limit.
  const ServerWait wait(m_server, m_answerLimit, answerMargin(m_answerLimit));
  if (!flushed(wait)) return silent(wait);
  Result last, failed;
  // Reads until the null result so the connection is free for the next command. The last success
  // is kept; only the first failure is kept.
  for (;;) {
    if (!resultReady(wait)) return silent(wait);
    Result r(PQgetResult(m_conn));
    if (!r) break;
    const ExecStatusType st = PQresultStatus(r.get());
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
      last = std::move(r);
    } else if (!failed) {
      failed = std::move(r);
    }
  }
  // An answer, whatever it says: the server speaks.
  if (PQstatus(m_conn) == CONNECTION_OK) ServerWait::answered(m_server);
  // A failure anywhere fails the call, even if a success came after it. No result at all goes to
  // failure(nullptr), which takes the connection's message.
  if (failed || !last) return failure(failed.get());
  if (out != nullptr) *out = std::move(last);
  return status::kOk;
}

int ServerConnection::statusOf(const PGresult* r) const {
  // A broken connection outranks any SQLSTATE. Codes not listed here map to kIoError.
  if (m_conn == nullptr || PQstatus(m_conn) != CONNECTION_OK) return status::kIoError;
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  const std::string code = state ? state : "";
  if (code == "23505") return status::kDuplicateKey;        // unique_violation
  if (code == "55P03" || code == "40P01") return status::kFileLocked;  // lock_not_available, deadlock
  if (code == "42P01" || code == "42703") return status::kNotARecordFile;  // a table or column missing
  if (code == "42501") return status::kPermissionError;    // insufficient_privilege
  if (code == "25006") return status::kAccessDenied;       // read_only_sql_transaction
  if (code == "53100") return status::kDiskFull;
  if (code == "40001") return status::kConflict;           // serialization_failure
  return status::kIoError;
}

int ServerConnection::exec(const std::string& sql, const Params& params, Result* out) {
  if (m_conn == nullptr) return lostSession();
  if (PQsendQueryParams(m_conn, sql.c_str(), params.count(), params.types(), params.values(), params.lengths(),
                        params.formats(), 1) == 0) {
    return failure(nullptr);
  }
  return collect(out);
}

int ServerConnection::execPrepared(std::size_t slot, const std::string& sql, const Params& params, Result* out) {
  if (m_conn == nullptr) return lostSession();
  // The statement name follows the slot, so slot 3 becomes "vx3".
  const std::string name = "vx" + std::to_string(slot);
  if (!prepared(slot)) {
    if (PQsendPrepare(m_conn, name.c_str(), sql.c_str(), params.count(), params.types()) == 0) return failure(nullptr);
    const int st = collect(nullptr);
    if (st != status::kOk) return st;
    // The slot is marked only after the prepare succeeded, so a failed prepare is tried again on
    // the next call.
    if (slot >= m_prepared.size()) m_prepared.resize(slot + 1, false);
    m_prepared[slot] = true;
  }
  if (PQsendQueryPrepared(m_conn, name.c_str(), params.count(), params.values(), params.lengths(), params.formats(),
                          1) == 0) {
    return failure(nullptr);
  }
  return collect(out);
}

int ServerConnection::execPipeline(const std::vector<Step>& steps, std::size_t resultOf, Result* out) {
  if (m_conn == nullptr) return lostSession();
  if (PQenterPipelineMode(m_conn) == 0) return status::kIoError;
  int st = status::kOk;
  for (const Step& step : steps) {
    const Params& p = step.params;
    if (PQsendQueryParams(m_conn, step.sql.c_str(), p.count(), p.types(), p.values(), p.lengths(), p.formats(), 1) ==
        0) {
      st = failure(nullptr);
      break;
    }
  }
  // The sync is sent even after a send failure, so the server still closes the pipeline.
  if (PQpipelineSync(m_conn) == 0 && st == status::kOk) st = failure(nullptr);
  const ServerWait wait(m_server, m_answerLimit, answerMargin(m_answerLimit));
  if (!flushed(wait)) return silent(wait);
  // Each step's results end with a null; the sync point's result ends all.
  std::size_t index = 0;
  // The loop normally ends at the sync result. The null count only bounds it: with 3 steps it
  // stops after 5 nulls.
  for (int nulls = 0; nulls <= static_cast<int>(steps.size()) + 1;) {
    if (!resultReady(wait)) return silent(wait);
    PGresult* r = PQgetResult(m_conn);
    if (r == nullptr) {
      if (PQstatus(m_conn) != CONNECTION_OK) break;
      // Each step's results end with a null, so index is the zero-based step whose results are
      // arriving.
      ++index;
      ++nulls;
      continue;
    }
    const ExecStatusType rs = PQresultStatus(r);
    // Results of steps after a failed one come as PGRES_PIPELINE_ABORTED and are dropped.
    if (rs == PGRES_PIPELINE_SYNC) {
      PQclear(r);
      break;
    }
    if (rs == PGRES_FATAL_ERROR || rs == PGRES_NONFATAL_ERROR) {
      if (st == status::kOk) st = failure(r);
      if (m_conn == nullptr) {
        PQclear(r);
        return st;
      }
    } else if (index == resultOf && out != nullptr && rs != PGRES_PIPELINE_ABORTED) {
      *out = Result(r);
      continue;
    }
    PQclear(r);
  }
  if (m_conn == nullptr) return st == status::kOk ? lostSession() : st;
  // When leaving pipeline mode fails, a call that otherwise succeeded answers kIoError.
  if (PQexitPipelineMode(m_conn) == 0 && st == status::kOk) st = status::kIoError;
  if (PQstatus(m_conn) == CONNECTION_OK) ServerWait::answered(m_server);
  return st;
}

bool ServerConnection::inTransaction() const {
  // Any non-idle state counts, including a failed transaction that is waiting for ROLLBACK.
  return m_conn != nullptr && PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

int ServerConnection::failure(PGresult* r) {
  // The message is taken before anything else, so lastError() holds it even when the session turns
  // out to be lost.
  m_lastError = r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn);
  const int st = statusOf(r);
  if (PQstatus(m_conn) != CONNECTION_OK) return lostSession();
  // The server ended a statement that ran past the answer limit: it
  // answers, only slowly, and the session goes on.
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  if (state != nullptr && std::strcmp(state, "57014") == 0) {
    noteFailureReason("the database server at " + m_server + ", ended a statement that took longer than " +
                      limitText(m_answerLimit));
  }
  return st;
}

int64_t columnInt64(const PGresult* r, int row, int column) {
  const auto* b = reinterpret_cast<const unsigned char*>(PQgetvalue(r, row, column));
  const int length = PQgetlength(r, row, column);
  uint64_t v = 0;
  // Accumulates the bytes in big-endian order. For example, 4 bytes FF FF FF FE give 0xFFFFFFFE,
  // which the check below turns into -2. A zero-length value gives 0.
  for (int i = 0; i < length; ++i) v = (v << 8) | b[i];
  // int4 and int2 columns: sign-extend from their own width.
  if (length == 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
  if (length == 2) return static_cast<int16_t>(static_cast<uint16_t>(v));
  return static_cast<int64_t>(v);
}

bool columnBool(const PGresult* r, int row, int column) {
  // A binary bool is a single byte. Any other length, such as an empty value, reads as false.
  return PQgetlength(r, row, column) == 1 && PQgetvalue(r, row, column)[0] != 0;
}

std::string_view columnBytes(const PGresult* r, int row, int column) {
  // The view points into the result's memory and is valid only while that PGresult lives.
  return std::string_view(PQgetvalue(r, row, column), static_cast<std::size_t>(PQgetlength(r, row, column)));
}

}  // namespace platform::recordengine
