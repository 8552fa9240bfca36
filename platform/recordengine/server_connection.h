// One connection of the server engine (libpq): statements always with their
// parameters apart from the SQL text, results that free themselves, and the
// server's errors turned into engine statuses in one place.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::recordengine {

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Parameters of one statement, sent in binary form (bytea as raw bytes,
// integers as 8-byte big-endian bigint); $1 is the first added.
class Params {
 public:
  Params& bytes(std::string_view value);
  Params& int64(int64_t value);
  Params& text(std::string_view value);
  int count() const { return static_cast<int>(m_values.size()); }
  // Pointers into the values, taken afresh (a copied Params has its own).
  const char* const* values() const;
  const int* lengths() const;
  const int* formats() const { return m_formats.data(); }
  const unsigned int* types() const { return m_types.data(); }

 private:
  void add(std::string value, unsigned int type, int format);
  std::vector<std::string> m_values;
  mutable std::vector<const char*> m_pointers;
  mutable std::vector<int> m_lengths;
  std::vector<int> m_formats;
  std::vector<unsigned int> m_types;
};

// One wait on a server, with its limit (server_waits.h): half a second at
// most while the server has let a limit pass and not answered since.
class ServerWait {
 public:
  // `server`: the server's host and port, as passed() names it; `limit` as
  // passed() tells it, the wait going on `more` beyond it (for the answer
  // that the server gives at that limit itself).
  ServerWait(const std::string& server, std::chrono::milliseconds limit,
             std::chrono::milliseconds more = std::chrono::milliseconds(0));
  // A wait in which the thread's pump ran tells the thread's `ended` hook.
  ~ServerWait();
  ServerWait(const ServerWait&) = delete;
  ServerWait& operator=(const ServerWait&) = delete;
  // Waits until `socket` is ready for `events` (poll's), the thread's pump
  // running meanwhile: true, or false once the limit has passed.
  bool until(int socket, short events) const;
  // After until() answered false: the reason to note. A wait that had its
  // whole limit marks the server as one the process's waits give up on
  // soon, until it answers again: a thread of its own asks it, with
  // `location`, once a second.
  std::string passed(const std::string& location) const;
  // An answer came: the server's mark goes.
  static void answered(const std::string& server);

 private:
  std::string m_server;
  std::chrono::milliseconds m_limit;
  // Shortened by until() once the server is taken for silent meanwhile.
  mutable std::chrono::steady_clock::time_point m_deadline;
  mutable bool m_shortened = false;
  mutable bool m_pumped = false;
};

// A session with a server. Every wait on it has a limit (server_waits.h):
// at the limit the session is ended and the call answers 2 (12 for
// connect), the reason naming the server by host and port.
class ServerConnection {
 public:
  ServerConnection() = default;
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  // Connects (a libpq URI or key/value string), the hosts of a location in
  // turn, each within its own connect slice (server_waits.h); answers 0, or
  // 12 when no host or database can be reached, 94 when the login is
  // refused or the location holds a password (refused unsent), 11 when it
  // cannot be read. `lockWaitMs` bounds how long a statement waits for a
  // lock (then 85).
  int connect(const std::string& conninfo, int lockWaitMs);
  // The server's host and port ("127.0.0.1, port 5432") once connect began.
  const std::string& server() const { return m_server; }
  bool connected() const { return m_conn != nullptr; }
  // True when the last connect or statement ended at its limit: the server
  // said nothing.
  bool timedOut() const { return m_timedOut; }
  // True when the session is gone: never made, or ended by the server (a
  // restart, a stop) or the network since the last statement. Reads what the
  // server sent meanwhile, without waiting.
  bool lost();
  // The same without reading: true once a statement found the session gone.
  bool broken() const { return m_conn == nullptr || PQstatus(m_conn) != CONNECTION_OK; }
  // Ends the session (the server releases what it still holds).
  void disconnect();
  PGconn* raw() const { return m_conn; }
  // The server's last error text, for the caller's own diagnostics.
  std::string lastError() const { return m_lastError; }

  // Runs one statement; results come in binary form. Answers 0 or the
  // status the failure maps to; `out` holds the result on success.
  int exec(const std::string& sql, const Params& params, Result* out = nullptr);
  int exec(const std::string& sql) { return exec(sql, Params{}); }
  // The same through a statement prepared once per connection and kept in
  // `slot` (the same SQL and parameter types every time for one slot).
  int execPrepared(std::size_t slot, const std::string& sql, const Params& params, Result* out = nullptr);
  bool prepared(std::size_t slot) const { return slot < m_prepared.size() && m_prepared[slot]; }

  // Runs `steps` in one round trip (libpq's pipeline mode). Answers 0 or the
  // status of the first that failed (the server skips the rest); `out`
  // holds the result of step `resultOf`. A transaction a step opened stays
  // open: the caller ends it.
  struct Step {
    std::string sql;
    Params params;
  };
  int execPipeline(const std::vector<Step>& steps, std::size_t resultOf = 0, Result* out = nullptr);
  // True while a transaction is open (also one a failure has spoilt).
  bool inTransaction() const;

  // The status of a failed result (by its SQLSTATE), or of a broken connection.
  int statusOf(const PGresult* r) const;

 private:
  int failure(PGresult* r);
  // Sends what the last PQsend call left queued, then takes its results
  // (the last one, or the first that failed) once each has come, within
  // the answer limit.
  int collect(Result* out);
  bool flushed(const ServerWait& wait);
  // Until a result can be taken without waiting: false once the limit passed.
  bool resultReady(const ServerWait& wait);
  // The limit passed: the session is ended, the reason noted; answers 2.
  int silent(const ServerWait& wait);
  // Notes the reason of a lost session (noteFailureReason) and answers 2.
  int lostSession();
  int openSession(const std::string& conninfo, int lockWaitMs);
  // Connects the session m_conn has started to one host within `slice`:
  // answers 0, or the status with the reason (`why`; `hostWhy` names the
  // host) and the session ended. A silent host's watch uses `hostLocation`.
  int attemptHost(const std::string& hostLocation, std::chrono::milliseconds slice, std::string& why,
                  std::string& hostWhy);
  PGconn* m_conn = nullptr;
  std::string m_server;
  std::string m_location;  // the location of the host connected to, for the watch of a silent server
  std::string m_endedWhy;  // why a limit ended the session, until the next connect
  std::chrono::milliseconds m_answerLimit{0};
  bool m_timedOut = false;
  std::string m_lastError;
  std::vector<bool> m_prepared;
};

// Binary column readers (the result of exec).
int64_t columnInt64(const PGresult* r, int row, int column);
bool columnBool(const PGresult* r, int row, int column);
std::string_view columnBytes(const PGresult* r, int row, int column);

}  // namespace platform::recordengine
