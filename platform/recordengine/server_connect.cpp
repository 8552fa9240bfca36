// Opening a session with a server (ServerConnection::connect): the location
// read and checked, then its hosts tried in order, each within a connect
// slice of its own, as libpq's connect_timeout treats several hosts: a
// standby named after a server that says nothing is reached all the same,
// and only the silent host is taken for silent.
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/recordengine/engine_backend.h"
#include "platform/recordengine/record_engine.h"
#include "platform/recordengine/server_connection.h"
#include "platform/recordengine/server_location.h"
#include "platform/recordengine/server_messages.h"
#include "platform/recordengine/server_waits.h"

namespace platform::recordengine {
namespace {

// A location's settings as libpq reads them, in its order.
struct Option {
  std::string keyword;
  std::string value;
};
using Options = std::vector<Option>;

using ParsedOptions = std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)>;

Options optionsOf(const PQconninfoOption* parsed) {
  Options out;
  for (const PQconninfoOption* o = parsed; o != nullptr && o->keyword != nullptr; ++o)
    if (o->val != nullptr) out.push_back({o->keyword, o->val});
  return out;
}

const std::string* valueOf(const Options& options, std::string_view keyword) {
  for (const Option& o : options)
    if (o.keyword == keyword) return &o.value;
  return nullptr;
}

void setValue(Options& options, const char* keyword, std::string value) {
  for (Option& o : options) {
    if (o.keyword == keyword) {
      o.value = std::move(value);
      return;
    }
  }
  options.push_back({keyword, std::move(value)});
}

// The options as a key/value location: what the watch of one host of
// several connects with.
std::string locationText(const Options& options) {
  std::string text;
  for (const Option& o : options) {
    if (!text.empty()) text += ' ';
    text += o.keyword + "='";
    for (const char c : o.value) {
      if (c == '\'' || c == '\\') text += '\\';
      text += c;
    }
    text += '\'';
  }
  return text;
}

std::vector<std::string> listOf(const Options& options, std::string_view keyword) {
  const std::string* list = valueOf(options, keyword);
  return list != nullptr ? listItems(*list) : std::vector<std::string>();
}

// One host of a location: its host name (or socket folder), address and port.
struct HostSlot {
  std::string host, hostaddr, port;
};

// The hosts of a location as libpq resolved them (its service, environment
// and defaults included), when there are several; none when there is one,
// or when the lists do not match (libpq says what is wrong then).
std::vector<HostSlot> hostSlots(const Options& resolved) {
  const std::vector<std::string> hosts = listOf(resolved, "host");
  const std::vector<std::string> addresses = listOf(resolved, "hostaddr");
  const std::vector<std::string> ports = listOf(resolved, "port");
  const std::size_t count = std::max(hosts.size(), addresses.size());
  if (count <= 1) return {};
  if ((!hosts.empty() && hosts.size() != count) || (!addresses.empty() && addresses.size() != count)) return {};
  if (ports.size() > 1 && ports.size() != count) return {};
  std::vector<HostSlot> slots(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!hosts.empty()) slots[i].host = hosts[i];
    if (!addresses.empty()) slots[i].hostaddr = addresses[i];
    if (!ports.empty()) slots[i].port = ports.size() == 1 ? ports[0] : ports[i];
  }
  return slots;
}

// A host as messages name it (serverOf): its name, else its address, and
// its port (libpq's default where none is given).
std::string shownServer(const HostSlot& slot) {
  const std::string& host = !slot.host.empty() ? slot.host : slot.hostaddr;
  return (host.empty() ? std::string("localhost") : host) + ", port " + (slot.port.empty() ? "5432" : slot.port);
}

// How long each host is given to connect: the location's connect_timeout
// where it sets one (whole seconds, at least 2, as libpq takes it), else
// ours. A connect_timeout of 0, which tells libpq to wait for good, or one
// it cannot read leaves ours: no wait goes unbounded.
std::chrono::milliseconds connectSlice(const Options& resolved, std::chrono::milliseconds ours) {
  const std::string* given = valueOf(resolved, "connect_timeout");
  if (given == nullptr || given->empty()) return ours;
  char* end = nullptr;
  const long seconds = std::strtol(given->c_str(), &end, 10);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  if (end == given->c_str() || *end != '\0' || seconds <= 0 || seconds > 86400) return ours;
  return std::chrono::seconds(std::max(2L, seconds));
}

// The password file libpq reads: the location's passfile, else $PGPASSFILE,
// else .pgpass in the home folder ($HOME first, as libpq looks). (One that a
// service file names is not looked at here.)
std::string passwordFile(const Options& location) {
  if (const std::string* given = valueOf(location, "passfile"); given != nullptr && !given->empty()) return *given;
  if (const char* env = std::getenv("PGPASSFILE"); env != nullptr && *env != '\0') return env;
  std::string home;
  if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') {
    home = env;
  } else if (const passwd* user = ::getpwuid(::geteuid()); user != nullptr && user->pw_dir != nullptr) {
    home = user->pw_dir;
  }
  return home.empty() ? std::string() : home + "/.pgpass";
}

// Why libpq would pass over the password file (and say so on standard
// error, naming the file): "" when it would read it, or when there is none.
std::string passwordFileProblem(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) return "it is not a plain file";
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) return "it has group or world access; permissions should be u=rw (0600) or less";
  return {};
}

// A password file that cannot exist (a name under a file that is no
// folder): libpq finds none there and says nothing, as it would read none
// from a file it passes over.
constexpr const char* kNoPasswordFile = "/dev/null/vexo-no-password-file";

// A database name that libpq could read as a location of its own holds a
// password: sent as a name, the server would write it to its log.
bool databaseNameHoldsPassword(const Options& location) {
  const std::string* dbname = valueOf(location, "dbname");
  if (dbname == nullptr || !namesALocation(*dbname)) return false;
  std::string lower = *dbname;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("password") != std::string::npos) return true;
  char* error = nullptr;
  ParsedOptions inner(PQconninfoParse(dbname->c_str(), &error), PQconninfoFree);
  if (error != nullptr) PQfreemem(error);
  const Options nested = inner ? optionsOf(inner.get()) : Options();
  const std::string* password = valueOf(nested, "password");
  return password != nullptr && !password->empty();
}

// The server a connection tries, as messages name it: its host (or socket
// folder) and port.
std::string serverOf(const PGconn* conn) {
  const char* host = PQhost(conn);
  const char* port = PQport(conn);
  std::string shown = host != nullptr && *host != '\0' ? host : "localhost";
  if (port != nullptr && *port != '\0') shown += std::string(", port ") + port;
  return shown;
}

// How often an idle connection is probed, in whole seconds: three probes
// unanswered end it within about the answer limit.
constexpr int kKeepaliveProbes = 3;
long long keepaliveSeconds(std::chrono::milliseconds answer) {
  const long long seconds = std::max<long long>(1, (answer.count() + 999) / 1000);
  return std::max<long long>(1, seconds / 4);
}

// Starts a connection with `options` and our own settings where the
// location gives none: a network that drops what is sent is noticed within
// the answer limit, an idle session's too.
PGconn* startConnection(const Options& options, const ServerLimits& limits) {
  Options all = options;
  const std::string probeEvery = std::to_string(keepaliveSeconds(limits.answer));
  const std::pair<const char*, std::string> ours[] = {{"keepalives", "1"},
                                                      {"keepalives_idle", probeEvery},
                                                      {"keepalives_interval", probeEvery},
                                                      {"keepalives_count", std::to_string(kKeepaliveProbes)},
                                                      {"tcp_user_timeout", std::to_string(limits.answer.count())}};
  for (const auto& [keyword, value] : ours)
    if (valueOf(all, keyword) == nullptr) all.push_back({keyword, value});
  std::vector<const char*> keywords, values;
  for (const Option& o : all) {
    keywords.push_back(o.keyword.c_str());
    values.push_back(o.value.c_str());
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* conn = PQconnectStartParams(keywords.data(), values.data(), 0);
  if (conn != nullptr) PQsetNoticeProcessor(conn, serverNoticeProcessor, nullptr);
  return conn;
}

}  // namespace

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
  char* error = nullptr;
  ParsedOptions parsed(PQconninfoParse(conninfo.c_str(), &error), PQconninfoFree);
  if (error != nullptr) PQfreemem(error);
  if (!parsed) {
    noteFailureReason("the server's location cannot be read");
    return status::kInvalidFileName;
  }
  // Messages show it by host, port and database alone, whatever it holds.
  noteServerLocation(conninfo);
  Options location = optionsOf(parsed.get());
  // A password in the location would show wherever a file's path is shown,
  // and one in a database name in the server's log: it belongs in libpq's
  // password or service file, so such a location is refused before
  // anything is sent.
  const std::string* password = valueOf(location, "password");
  if ((password != nullptr && !password->empty()) || databaseNameHoldsPassword(location)) {
    m_lastError = password != nullptr && !password->empty()
                      ? "a password stands in the server's location"
                      : "a password stands in the database name of the server's location";
    noteFailureReason(m_lastError);
    return status::kPermissionError;
  }
  // libpq tells of a password file it passes over on standard error, with
  // the file's path: it is passed over here instead, and said our way.
  std::string passwordFileNote;
  if (const std::string problem = passwordFileProblem(passwordFile(location)); !problem.empty()) {
    passwordFileNote = "the password file is not used: " + problem;
    reportServerNotice(passwordFileNote);
    setValue(location, "passfile", kNoPasswordFile);
  }

  const ServerLimits limits = serverLimits();
  m_answerLimit = limits.answer;
  // The first start resolves the location (its service, the environment,
  // libpq's defaults): with one host it is that host's attempt.
  m_conn = startConnection(location, limits);
  if (m_conn == nullptr) {
    noteFailureReason("the database server cannot be reached: out of memory");
    return status::kIoError;
  }
  ParsedOptions resolvedOptions(PQconninfo(m_conn), PQconninfoFree);
  const Options resolved = optionsOf(resolvedOptions.get());
  const std::chrono::milliseconds slice = connectSlice(resolved, limits.connect);
  const std::vector<HostSlot> slots = hostSlots(resolved);
  int st = status::kFileNotFound;
  std::string why, hostWhy;
  if (slots.empty()) {
    st = attemptHost(conninfo, slice, why, hostWhy);
  } else {
    disconnect();
    // Several hosts: each in turn, in a session of its own, until one takes
    // it; a refused login ends the search, as libpq's does. A host that let
    // a limit pass and has not answered since comes last: the others are
    // not kept waiting for it.
    std::vector<HostSlot> order = slots;
    std::stable_partition(order.begin(), order.end(),
                          [](const HostSlot& slot) { return !markedSilent(shownServer(slot)); });
    std::string reasons;
    for (const HostSlot& slot : order) {
      Options one = location;
      setValue(one, "host", slot.host);
      setValue(one, "hostaddr", slot.hostaddr);
      setValue(one, "port", slot.port);
      m_conn = startConnection(one, limits);
      if (m_conn == nullptr) {
        noteFailureReason("the database server cannot be reached: out of memory");
        return status::kIoError;
      }
      st = attemptHost(locationText(one), slice, why, hostWhy);
      if (st == status::kOk || st == status::kPermissionError) break;
      reasons += (reasons.empty() ? "" : "; ") + hostWhy;
      why = "the database server cannot be reached: " + reasons;
    }
  }
  if (st != status::kOk) {
    if (!passwordFileNote.empty() && st == status::kPermissionError) why += " (" + passwordFileNote + ")";
    m_lastError = why;
    noteFailureReason(why);
    return st;
  }
  // Sends never block: each wait goes through the limit's poll.
  if (PQsetnonblocking(m_conn, 1) != 0) {
    noteFailureReason("the connection to the database server cannot be used without blocking");
    disconnect();
    return status::kIoError;
  }
  // Our own settings, whatever the server's defaults: bytea compared as
  // bytes needs no setting, but waits and messages do. The server ends a
  // statement that runs past the answer limit itself, so what it holds goes
  // with it, and the statement's answer says so (a slow answer, not a
  // silent server).
  //
  // The server's side of the session follows the same limit, so that a
  // workstation that is gone (a laptop off the network, a VPN dropped) holds
  // none of its locks for long: its keepalives and user timeout end a
  // session on a cut link, and a session left idle inside a transaction
  // ends with its transaction (and the writer lock it holds) once idle for
  // longer than a program of ours ever leaves one: one other wait on the
  // server inside it (the answer limit and its margin) and its own work
  // between statements (one margin more). A program never holds a write
  // transaction open while it asks the person anything: a write that waits
  // for a lock holds none, and a refusal is shown once it has ended.
  const long long probeEvery = keepaliveSeconds(limits.answer);
  Params p;
  p.text(std::to_string(lockWaitMs < 1 ? 1 : lockWaitMs) + "ms");
  p.text(std::to_string(limits.answer.count()) + "ms");
  p.text(std::to_string(probeEvery) + "s");
  p.text(std::to_string(kKeepaliveProbes));
  p.text(std::to_string(idleInTransactionLimit(limits.answer).count()) + "ms");
  st = exec(
      "SELECT set_config('lock_timeout', $1, false), set_config('statement_timeout', $2, false),"
      " set_config('tcp_user_timeout', $2, false), set_config('tcp_keepalives_idle', $3, false),"
      " set_config('tcp_keepalives_interval', $3, false), set_config('tcp_keepalives_count', $4, false),"
      " set_config('idle_in_transaction_session_timeout', $5, false),"
      " set_config('client_min_messages', 'warning', false)",
      p);
  // A server that can look for a gone client during a statement (version
  // 14 on, on the systems that tell it) does so as often as it probes an
  // idle one; one that cannot refuses the setting, which changes nothing.
  if (st == status::kOk && PQserverVersion(m_conn) >= 140000) {
    const int checked = exec("SELECT set_config('client_connection_check_interval', $1, false)",
                             Params().text(std::to_string(probeEvery) + "s"));
    if (checked != status::kOk && broken()) st = checked;
  }
  return st;
}

int ServerConnection::attemptHost(const std::string& hostLocation, std::chrono::milliseconds slice, std::string& why,
                                  std::string& hostWhy) {
  m_server = serverOf(m_conn);
  const ServerWait wait(m_server, slice);
  PostgresPollingStatusType step = PGRES_POLLING_WRITING;
  while (PQstatus(m_conn) != CONNECTION_BAD && step != PGRES_POLLING_OK && step != PGRES_POLLING_FAILED) {
    if (!wait.until(PQsocket(m_conn), step == PGRES_POLLING_READING ? POLLIN : POLLOUT)) {
      // Only this host is taken for silent; its watch asks it alone.
      hostWhy = wait.passed(hostLocation);
      why = "the database server cannot be reached: " + hostWhy;
      disconnect();
      m_timedOut = true;
      return status::kFileNotFound;
    }
    step = PQconnectPoll(m_conn);
  }
  if (PQstatus(m_conn) != CONNECTION_OK) {
    const std::string message = PQerrorMessage(m_conn);
    const char* user = PQuser(m_conn);
    std::string bare;
    why = connectFailureText(message, user != nullptr ? user : "", &bare);
    hostWhy = "the database server at " + m_server + ": " + bare;
    disconnect();
    m_timedOut = false;
    // libpq says "password authentication failed" or "no password supplied"
    // for a refused login; anything else means the server was not reached.
    const bool refused = message.find("password") != std::string::npos ||
                         message.find("authentication") != std::string::npos ||
                         message.find("permission denied") != std::string::npos;
    return refused ? status::kPermissionError : status::kFileNotFound;
  }
  ServerWait::answered(m_server);
  m_location = hostLocation;
  return status::kOk;
}

}  // namespace platform::recordengine
