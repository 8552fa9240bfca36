// A PostgreSQL server of the test's own: a new cluster made with initdb in a
// temporary folder, reached only through a Unix socket in that folder (no
// TCP port), started when first asked for and stopped when the test program
// ends. As root (CI) the cluster belongs to the user "nobody" and its
// programs run as that user, since the server refuses to run as root.
//
// The server programs are looked for in $VEXO_PG_BIN, the newest
// /usr/lib/postgresql/<version>/bin, then the PATH; without them the tests
// that need a server skip with a message saying so (a server that is there
// but does not start fails them).
#pragma once

#include <dirent.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/eventually.h"

namespace testing_support {

class PrivateServer {
 public:
  // How the server keeps what it commits: scratch data need not wait for the
  // disk (fsync, synchronous commit and full page writes off), which spares
  // the tests' many commits their waits; a durable server runs with the
  // normal settings, for tests of what a commit that was reported stored
  // outlives (an immediate stop).
  enum class Durability { Scratch, Durable };

  // The server of this test program, started on first use.
  static PrivateServer& shared() {
    static PrivateServer server(Durability::Scratch);
    return server;
  }
  // A second server of this test program, with the normal settings.
  static PrivateServer& durable() {
    static PrivateServer server(Durability::Durable);
    return server;
  }

  bool available() const { return m_problem.empty(); }
  // Why the server is not available ("" when it is).
  const std::string& problem() const { return m_problem; }
  // True when the server programs are not installed: the one reason a test
  // skips; any other failure to start fails the test.
  bool programsMissing() const { return m_programsMissing; }

  // A server location (see server_location.h) on a schema of its own, new
  // and empty: each test gets one, so no test sees another's files.
  std::string freshLocation() {
    const std::string schema = "t" + std::to_string(::getpid()) + "_" + std::to_string(++m_schemas);
    PGconn* conn = PQconnectdb(adminConninfo().c_str());
    PGresult* r = PQexec(conn, ("CREATE SCHEMA " + schema).c_str());
    const bool made = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    PQfinish(conn);
    if (!made) return {};
    return locationFor(schema);
  }
  // The location of an existing schema.
  std::string locationFor(const std::string& schema) const {
    return "postgresql://" + encodedSocketFolder() + "/postgres?user=vexo&options=-csearch_path%3D" + schema;
  }
  // A key/value connection string for the test's own SQL.
  std::string adminConninfo() const { return "host=" + m_folder + " dbname=postgres user=vexo"; }
  const std::string& folder() const { return m_folder; }
  // The server's socket, for a test's proxy in front of it.
  std::string socketPath() const { return m_folder + "/.s.PGSQL.5432"; }
  // `location` (one of this server's) reached through TCP on the loopback
  // at `port` instead of the socket.
  std::string throughPort(const std::string& location, int port) const {
    std::string through = location;
    const std::string folder = encodedSocketFolder();
    const std::size_t at = through.find(folder);
    if (at != std::string::npos) through.replace(at, folder.size(), "127.0.0.1:" + std::to_string(port));
    return through;
  }

  // Stops the server (a fast shutdown: sessions are ended) and starts it
  // again on the same cluster, for tests of what clients do meanwhile. Each
  // answers true once the server is gone / answers again.
  bool stopServer() { return stopWith(SIGINT); }
  // An immediate stop, as a power cut leaves the server's processes: no
  // session is ended, nothing is written out; the next start recovers from
  // what its log holds on disk.
  bool stopServerImmediately() { return stopWith(SIGQUIT); }
  bool startServer() { return m_pid <= 0 && launch(); }

  ~PrivateServer() { stop(); }
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

 private:
  explicit PrivateServer(Durability durability) : m_durability(durability) { start(); }

  bool stopWith(int signal) {
    if (m_pid <= 0) return false;
    ::kill(m_pid, signal);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    return true;
  }

  static std::string findBin() {
    if (const char* env = std::getenv("VEXO_PG_BIN"); env && *env) return env;
    std::string best;
    int bestVersion = -1;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      const std::string name = entry.path().filename().string();
      const int version = std::atoi(name.c_str());
      if (version > bestVersion && std::filesystem::exists(entry.path() / "bin" / "postgres")) {
        bestVersion = version;
        best = (entry.path() / "bin").string();
      }
    }
    if (!best.empty()) return best;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t at = 0; at <= dirs.size();) {
      const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
      const std::string dir = dirs.substr(at, colon - at);
      if (!dir.empty() && ::access((dir + "/postgres").c_str(), X_OK) == 0 &&
          ::access((dir + "/initdb").c_str(), X_OK) == 0) {
        return dir;
      }
      at = colon + 1;
    }
    return {};
  }

  std::string encodedSocketFolder() const {
    std::string out;
    for (const char c : m_folder) {
      if (c == '/') {
        out += "%2F";
      } else {
        out += c;
      }
    }
    return out;
  }

  // Runs `argv` as the server's user; with `wait` false answers the pid.
  pid_t run(const std::vector<std::string>& argv, bool wait, int* exitStatus = nullptr) const {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
      if (m_dropTo != static_cast<uid_t>(-1)) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(m_dropGroup) != 0 || ::setuid(m_dropTo) != 0) ::_exit(126);
      }
      // Its own process group: a signal to the test's group does not reach it.
      ::setpgid(0, 0);
      const std::string log = m_folder + "/server.log";
      std::FILE* out = std::freopen(log.c_str(), "a", stdout);
      if (out != nullptr) ::dup2(::fileno(stdout), 2);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::setenv("LC_ALL", "C", 1);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    if (!wait) return child;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (exitStatus) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return child;
  }

  void start() {
    m_owner = ::getpid();
    const std::string bin = findBin();
    if (bin.empty() || ::access((bin + "/initdb").c_str(), X_OK) != 0) {
      m_programsMissing = true;
      m_problem = "the PostgreSQL server programs (initdb, postgres) are not installed: "
                  "scripts/install-deps.sh installs them (Debian package postgresql)";
      return;
    }
    // A short folder: the socket's path must fit a Unix socket address.
    std::string pattern = "/tmp/vexo-pg-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      m_problem = "no temporary folder for the server";
      return;
    }
    m_folder = pattern;
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr) {
        m_problem = "running as root, and there is no user \"nobody\" to run the server as";
        return;
      }
      m_dropTo = nobody->pw_uid;
      m_dropGroup = nobody->pw_gid;
      if (::chown(m_folder.c_str(), m_dropTo, m_dropGroup) != 0) {
        m_problem = "cannot hand the server's folder to \"nobody\"";
        return;
      }
    }
    const std::string data = m_folder + "/data";
    int st = -1;
    run({bin + "/initdb", "-D", data, "-U", "vexo", "--auth=trust", "-E", "UTF8", "--locale=C", "--no-sync"}, true,
        &st);
    if (st != 0) {
      m_problem = "initdb failed (see " + m_folder + "/server.log)";
      return;
    }
    m_bin = bin;
    launch();
  }

  // Starts the server on the cluster made by start(); false (with the
  // problem noted) when it does not answer.
  bool launch() {
    std::vector<std::string> argv = {m_bin + "/postgres", "-D", m_folder + "/data", "-k", m_folder, "-c",
                                     "listen_addresses=", "-c", "max_connections=200", "-c", "shared_buffers=32MB"};
    if (m_durability == Durability::Scratch) {
      for (const char* setting : {"fsync=off", "synchronous_commit=off", "full_page_writes=off"}) {
        argv.push_back("-c");
        argv.push_back(setting);
      }
    }
    m_pid = run(argv, false);
    // Ready once it answers on its socket (or gone: its log says why).
    const auto deadline = std::chrono::steady_clock::now() + vexo::testsupport::kEventualLimit;
    while (PQping(adminConninfo().c_str()) != PQPING_OK) {
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid || std::chrono::steady_clock::now() > deadline) {
        m_pid = -1;
        m_problem = "the server did not start (see " + m_folder + "/server.log)";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  void stop() {
    // Only the process that started it stops it (not a forked child).
    if (m_pid > 0 && m_owner == ::getpid()) {
      ::kill(m_pid, SIGINT);  // a fast shutdown
      int status = 0;
      while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
      }
      m_pid = -1;
    }
    // A server that did not start keeps its folder: its log says why.
    if (!m_folder.empty() && m_owner == ::getpid() && m_problem.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(m_folder, ec);
    }
  }

  Durability m_durability;
  std::string m_folder;
  std::string m_bin;
  std::string m_problem;
  pid_t m_pid = -1;
  pid_t m_owner = -1;
  uid_t m_dropTo = static_cast<uid_t>(-1);
  gid_t m_dropGroup = static_cast<gid_t>(-1);
  int m_schemas = 0;
  bool m_programsMissing = false;
};

}  // namespace testing_support
