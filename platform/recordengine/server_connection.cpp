#include "platform/recordengine/server_connection.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/recordengine/engine_backend.h"
#include "platform/recordengine/record_engine.h"
#include "platform/recordengine/server_location.h"
#include "platform/recordengine/server_waits.h"

namespace platform::recordengine {
namespace {

// Type ids of the built-in types sent as parameters.
constexpr unsigned int kByteaOid = 17;
constexpr unsigned int kInt8Oid = 20;
constexpr unsigned int kTextOid = 25;

std::string bigEndian(uint64_t v, int bytes) {
  std::string out(static_cast<std::size_t>(bytes), '\0');
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) out[static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
  return out;
}

// libpq's message in one line: its lines joined, tabs and the server's
// severity word dropped. libpq never puts a password into its messages.
std::string oneLine(const std::string& message) {
  std::string out;
  for (std::size_t at = 0; at < message.size();) {
    std::size_t end = message.find('\n', at);
    if (end == std::string::npos) end = message.size();
    std::string line = message.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.erase(0, 1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    if (!out.empty()) out += std::strchr(".?!:", out.back()) != nullptr ? " " : ". ";
    out += line;
  }
  for (const char* severity : {"FATAL:  ", "ERROR:  "}) {
    for (std::size_t at; (at = out.find(severity)) != std::string::npos;) out.erase(at, std::strlen(severity));
  }
  return out;
}

// libpq's message without the path of the password file it names: the
// file runs to the last quote of its line (a path may hold quotes).
std::string withoutPasswordFile(std::string message) {
  const std::string opening = "password retrieved from file \"";
  const std::string shown = "The password came from the password file";
  for (std::size_t at = 0; (at = message.find(opening, at)) != std::string::npos;) {
    const std::size_t from = at + opening.size();
    const std::size_t lineEnd = std::min(message.find('\n', from), message.size());
    const std::size_t close = message.rfind('"', lineEnd - 1);
    const std::size_t end = close != std::string::npos && close >= from ? close + 1 : lineEnd;
    message.replace(at, end - at, shown);
    at += shown.size();
  }
  return message;
}

// `text` without the user's name that the server's and libpq's refusals
// give, quoted, after "user " or "role ": `user` (the one libpq used) where
// it stands there whole, quotes in it and all; else up to the next quote.
std::string withoutUser(std::string text, const std::string& user) {
  const std::pair<const char*, const char*> named[] = {
      {"for user \"", "for the location's user"},
      {"user \"", "the location's user"},
      {"role \"", "the location's user"},
  };
  for (const auto& [opening, shown] : named) {
    for (std::size_t at = 0; (at = text.find(opening, at)) != std::string::npos;) {
      const std::size_t from = at + std::strlen(opening);
      std::size_t end;
      if (!user.empty() && text.compare(from, user.size(), user) == 0 && text.compare(from + user.size(), 1, "\"") == 0) {
        end = from + user.size() + 1;
      } else {
        const std::size_t close = text.find('"', from);
        end = close == std::string::npos ? text.size() : close + 1;
      }
      text.replace(at, end - at, shown);
      at += std::strlen(shown);
    }
  }
  return text;
}

// What a failed connection attempt says: the server's own refusal (an
// unknown database or user, a refused login) as the server gave it, never
// naming the user or the password file; any other failure means the server
// was not reached.
std::string connectReason(const std::string& message, const std::string& user) {
  std::string text = oneLine(withoutPasswordFile(message));
  // "connection to server on socket \"...\" failed: <why>": the why.
  const std::size_t failed = text.find(" failed: ");
  const bool answered = message.find("FATAL:") != std::string::npos;
  if (failed != std::string::npos) text.erase(0, failed + 9);
  text = withoutUser(std::move(text), user);
  return answered ? text : "the database server cannot be reached: " + text;
}

// The server a connection tries now, as messages name it: its host (or
// socket folder) and port.
std::string serverOf(const PGconn* conn) {
  const char* host = PQhost(conn);
  const char* port = PQport(conn);
  std::string shown = host != nullptr && *host != '\0' ? host : "localhost";
  if (port != nullptr && *port != '\0') shown += std::string(", port ") + port;
  return shown;
}

}  // namespace

void Params::add(std::string value, unsigned int type, int format) {
  m_values.push_back(std::move(value));
  m_types.push_back(type);
  m_formats.push_back(format);
}

const char* const* Params::values() const {
  m_pointers.clear();
  for (const std::string& v : m_values) m_pointers.push_back(v.data());
  return m_pointers.data();
}

const int* Params::lengths() const {
  m_lengths.clear();
  for (const std::string& v : m_values) m_lengths.push_back(static_cast<int>(v.size()));
  return m_lengths.data();
}

Params& Params::bytes(std::string_view value) {
  add(std::string(value), kByteaOid, 1);
  return *this;
}

Params& Params::int64(int64_t value) {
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
  m_prepared.clear();
}

int ServerConnection::connect(const std::string& conninfo, int lockWaitMs) {
  disconnect();
  m_endedWhy.clear();
  m_timedOut = false;
  // The client library is loaded by the first call: where it is missing the
  // office's server cannot be reached, which is a status like any other.
  try {
    return openSession(conninfo, lockWaitMs);
  } catch (const std::runtime_error& e) {
    m_lastError = e.what();
    noteFailureReason(m_lastError);
    disconnect();
    return status::kIoError;
  }
}

int ServerConnection::openSession(const std::string& conninfo, int lockWaitMs) {
  // A password in the location would show wherever a file's path is shown:
  // it belongs in libpq's password or service file, so such a location is
  // refused before anything is sent.
  char* error = nullptr;
  std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(PQconninfoParse(conninfo.c_str(), &error),
                                                                         PQconninfoFree);
  if (error != nullptr) PQfreemem(error);
  if (!options) {
    noteFailureReason("the server's location cannot be read");
    return status::kInvalidFileName;
  }
  // Messages show it by host, port and database alone, whatever it holds.
  noteServerLocation(conninfo);
  m_location = conninfo;
  std::vector<const char*> keywords, values;
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    if (std::strcmp(o->keyword, "password") == 0 && *o->val != '\0') {
      m_lastError = "a password stands in the server's location";
      noteFailureReason(m_lastError);
      return status::kPermissionError;
    }
    keywords.push_back(o->keyword);
    values.push_back(o->val);
  }
  // A network that drops what is sent is noticed within the answer limit,
  // an idle session's too, unless the location says otherwise.
  const ServerLimits limits = serverLimits();
  m_answerLimit = limits.answer;
  const long long seconds = std::max<long long>(1, (limits.answer.count() + 999) / 1000);
  const std::string probeEvery = std::to_string(std::max<long long>(1, seconds / 4));
  const std::string userTimeout = std::to_string(limits.answer.count());
  const std::pair<const char*, const char*> ours[] = {{"keepalives", "1"},
                                                      {"keepalives_idle", probeEvery.c_str()},
                                                      {"keepalives_interval", probeEvery.c_str()},
                                                      {"keepalives_count", "3"},
                                                      {"tcp_user_timeout", userTimeout.c_str()}};
  for (const auto& [keyword, value] : ours) {
    const auto given = std::find_if(keywords.begin(), keywords.end(),
                                    [keyword = keyword](const char* k) { return std::strcmp(k, keyword) == 0; });
    if (given != keywords.end()) continue;
    keywords.push_back(keyword);
    values.push_back(value);
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);

  // The connection is made step by step, each wait on its socket bounded.
  m_conn = PQconnectStartParams(keywords.data(), values.data(), 0);
  if (m_conn == nullptr) {
    noteFailureReason("the database server cannot be reached: out of memory");
    return status::kIoError;
  }
  m_server = serverOf(m_conn);
  const ServerWait wait(m_server, limits.connect);
  PostgresPollingStatusType step = PGRES_POLLING_WRITING;
  while (PQstatus(m_conn) != CONNECTION_BAD && step != PGRES_POLLING_OK && step != PGRES_POLLING_FAILED) {
    if (!wait.until(PQsocket(m_conn), step == PGRES_POLLING_READING ? POLLIN : POLLOUT)) {
      const std::string why = "the database server cannot be reached: " + wait.passed(conninfo);
      disconnect();
      m_timedOut = true;
      m_lastError = why;
      noteFailureReason(why);
      return status::kFileNotFound;
    }
    step = PQconnectPoll(m_conn);
    m_server = serverOf(m_conn);  // the host tried now, of several
  }
  if (PQstatus(m_conn) != CONNECTION_OK) {
    m_lastError = PQerrorMessage(m_conn);
    const char* user = PQuser(m_conn);
    noteFailureReason(connectReason(m_lastError, user != nullptr ? user : ""));
    disconnect();
    // libpq says "password authentication failed" or "no password supplied"
    // for a refused login; anything else means the server was not reached.
    const bool refused = m_lastError.find("password") != std::string::npos ||
                         m_lastError.find("authentication") != std::string::npos ||
                         m_lastError.find("permission denied") != std::string::npos;
    return refused ? status::kPermissionError : status::kFileNotFound;
  }
  ServerWait::answered(m_server);
  // Sends never block: each wait goes through the limit's poll.
  if (PQsetnonblocking(m_conn, 1) != 0) {
    noteFailureReason("the connection to the database server cannot be used without blocking");
    disconnect();
    return status::kIoError;
  }
  // Our own settings, whatever the server's defaults: bytea compared as
  // bytes needs no setting, but waits and messages do. The server ends a
  // statement at the answer limit itself, so what it holds goes with it.
  Params p;
  p.text(std::to_string(lockWaitMs < 1 ? 1 : lockWaitMs) + "ms");
  p.text(std::to_string(limits.answer.count()) + "ms");
  int st = exec("SELECT set_config('lock_timeout', $1, false), set_config('statement_timeout', $2, false)", p);
  if (st == status::kOk) st = exec("SET client_min_messages = warning");
  return st;
}

bool ServerConnection::lost() {
  if (m_conn == nullptr) return true;
  // What the server sent since the last statement is read now, nothing waits
  // for more. A server that shuts down sends its reason and then ends the
  // connection, and libpq sees the end only at a read after the reason's.
  for (int round = 0; round < 8 && PQstatus(m_conn) == CONNECTION_OK; ++round) {
    pollfd waiting{PQsocket(m_conn), POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0 || PQconsumeInput(m_conn) == 0) break;
  }
  return PQstatus(m_conn) != CONNECTION_OK;
}

int ServerConnection::lostSession() {
  if (m_conn == nullptr && !m_endedWhy.empty()) {
    noteFailureReason(m_endedWhy);
    return status::kIoError;
  }
  const std::string why = m_conn != nullptr ? oneLine(PQerrorMessage(m_conn)) : std::string();
  noteFailureReason(why.empty() ? "the connection to the database server was lost"
                                : "the connection to the database server was lost: " + why);
  return status::kIoError;
}

int ServerConnection::silent(const ServerWait& wait) {
  const std::string why = wait.passed(m_location);
  disconnect();
  m_timedOut = true;
  m_endedWhy = why;
  m_lastError = why;
  noteFailureReason(why);
  return status::kIoError;
}

bool ServerConnection::flushed(const ServerWait& wait) {
  for (;;) {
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
  const ServerWait wait(m_server, m_answerLimit);
  if (!flushed(wait)) return silent(wait);
  Result last, failed;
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
  if (failed || !last) return failure(failed.get());
  if (out != nullptr) *out = std::move(last);
  return status::kOk;
}

int ServerConnection::statusOf(const PGresult* r) const {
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
  const std::string name = "vx" + std::to_string(slot);
  if (!prepared(slot)) {
    if (PQsendPrepare(m_conn, name.c_str(), sql.c_str(), params.count(), params.types()) == 0) return failure(nullptr);
    const int st = collect(nullptr);
    if (st != status::kOk) return st;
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
  if (PQpipelineSync(m_conn) == 0 && st == status::kOk) st = failure(nullptr);
  const ServerWait wait(m_server, m_answerLimit);
  if (!flushed(wait)) return silent(wait);
  // Each step's results end with a null; the sync point's result ends all.
  std::size_t index = 0;
  for (int nulls = 0; nulls <= static_cast<int>(steps.size()) + 1;) {
    if (!resultReady(wait)) return silent(wait);
    PGresult* r = PQgetResult(m_conn);
    if (r == nullptr) {
      if (PQstatus(m_conn) != CONNECTION_OK) break;
      ++index;
      ++nulls;
      continue;
    }
    const ExecStatusType rs = PQresultStatus(r);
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
  if (PQexitPipelineMode(m_conn) == 0 && st == status::kOk) st = status::kIoError;
  if (PQstatus(m_conn) == CONNECTION_OK) ServerWait::answered(m_server);
  return st;
}

bool ServerConnection::inTransaction() const {
  return m_conn != nullptr && PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

int ServerConnection::failure(PGresult* r) {
  m_lastError = r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn);
  const int st = statusOf(r);
  if (PQstatus(m_conn) != CONNECTION_OK) return lostSession();
  return st;
}

int64_t columnInt64(const PGresult* r, int row, int column) {
  const auto* b = reinterpret_cast<const unsigned char*>(PQgetvalue(r, row, column));
  const int length = PQgetlength(r, row, column);
  uint64_t v = 0;
  for (int i = 0; i < length; ++i) v = (v << 8) | b[i];
  // int4 and int2 columns: sign-extend from their own width.
  if (length == 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
  if (length == 2) return static_cast<int16_t>(static_cast<uint16_t>(v));
  return static_cast<int64_t>(v);
}

bool columnBool(const PGresult* r, int row, int column) {
  return PQgetlength(r, row, column) == 1 && PQgetvalue(r, row, column)[0] != 0;
}

std::string_view columnBytes(const PGresult* r, int row, int column) {
  return std::string_view(PQgetvalue(r, row, column), static_cast<std::size_t>(PQgetlength(r, row, column)));
}

}  // namespace platform::recordengine
