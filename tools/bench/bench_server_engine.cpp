// The server engine against the same work done by a plain libpq program and
// by the SQLite engine: the walks of the Fee Journal (Fee.qf and HFee.qf)
// and the Billing List (Bill.qf and HBill.qf) in key order, over a demo
// office's files loaded into a server. Each walk runs in a process of its
// own, so its peak memory is its own; the three take turns for a few rounds
// and the best time of each counts (a busy machine slows single runs).
// Prints the times, both ratios (target: the server engine within 2x of
// plain libpq) and the peak memory.
//
// Usage: bench_server_engine --office FOLDER [--server LOCATION] [--rounds N]
//   FOLDER: a demo office (vexo-demo-office --out FOLDER --size large)
//   LOCATION: a server location of an empty or earlier-loaded schema, e.g.
//   "postgresql://%2Fvar%2Frun%2Fpostgresql/vexo" or "service=bench" (the
//   password, if any, in ~/.pgpass or the service file). Without it a
//   private server is started in a temporary folder, as the tests do.
#include <libpq-fe.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/recordengine/btrieve_call.h"
#include "platform/recordengine/server_location.h"
#include "tests/platform/private_server.h"
#include "tools/bench/bench_common.h"

namespace re = platform::recordengine;

namespace {

// What a walk computes: the records it read of the wanted type and a sum of
// their bytes, the same for all three ways, so they can be compared.
struct Tally {
  long records = 0;
  long wanted = 0;
  uint64_t sum = 0;
  void add(const char* record, std::size_t size, char type) {
    ++records;
    if (size < 19 || record[18] != type) return;
    ++wanted;
    for (std::size_t i = 0; i < size; ++i) sum = sum * 31 + static_cast<unsigned char>(record[i]);
  }
};

struct Report {
  const char* name;
  std::vector<std::string> files;
  char type;
};

void fail(const std::string& what) {
  std::fprintf(stderr, "bench_server_engine: %s\n", what.c_str());
  std::exit(1);
}

// Copies `name` of the office into the server location through the engine,
// unless it holds the same number of records already.
void load(const std::string& office, const std::string& location, const std::string& name) {
  re::BtrieveCall from;
  if (from.open(office + "/" + name, {}, re::kModeReadOnly) != 0) fail("cannot open " + office + "/" + name);
  std::string spec(re::kFileSpecSize + re::kKeySpecSize * 64, '\0');
  uint32_t length = static_cast<uint32_t>(spec.size());
  if (from.execute(re::kOpStat, spec.data(), length) != 0) fail("cannot stat " + name);
  const uint32_t count = static_cast<uint32_t>(static_cast<unsigned char>(spec[6])) |
                         (static_cast<uint32_t>(static_cast<unsigned char>(spec[7])) << 8) |
                         (static_cast<uint32_t>(static_cast<unsigned char>(spec[8])) << 16) |
                         (static_cast<uint32_t>(static_cast<unsigned char>(spec[9])) << 24);
  {
    re::BtrieveCall there;
    std::string theirs(spec.size(), '\0');
    uint32_t theirLength = static_cast<uint32_t>(theirs.size());
    if (there.open(location + "/" + name) == 0 && there.execute(re::kOpStat, theirs.data(), theirLength) == 0 &&
        std::memcmp(theirs.data() + 6, spec.data() + 6, 4) == 0) {
      return;
    }
  }
  if (from.createLike(location + "/" + name) != 0) fail("cannot create " + name + " on the server");
  re::BtrieveCall to;
  if (to.open(location + "/" + name) != 0) fail("cannot open " + name + " on the server");
  std::printf("loading %s (%u records) ...\n", name.c_str(), count);
  std::fflush(stdout);
  std::string record(static_cast<std::size_t>(from.recordLength()), '\0');
  uint32_t none = 0;
  if (to.execute(re::kOpBeginTransaction, nullptr, none) != 0) fail("begin");
  to.setKeyNumber(-1);
  uint32_t n = static_cast<uint32_t>(record.size());
  for (int op = re::kOpStepFirst; from.execute(op, record.data(), n) == 0; op = re::kOpStepNext) {
    uint32_t size = n;
    if (to.execute(re::kOpInsert, record.data(), size) != 0) fail("insert into " + name);
    n = static_cast<uint32_t>(record.size());
  }
  if (to.execute(re::kOpEndTransaction, nullptr, none) != 0) fail("commit");
}

// The report's walk through an engine (a folder or a server location).
Tally engineWalk(const std::string& place, const Report& report) {
  Tally tally;
  for (const std::string& name : report.files) {
    re::BtrieveCall file;
    if (file.open(place + "/" + name, {}, re::kModeReadOnly) != 0) fail("cannot open " + place + "/" + name);
    std::string record(static_cast<std::size_t>(file.recordLength()), '\0');
    file.setKeyNumber(0);
    uint32_t n = static_cast<uint32_t>(record.size());
    for (int op = re::kOpGetFirst; file.execute(op, record.data(), n) == 0; op = re::kOpGetNext) {
      tally.add(record.data(), n, report.type);
      n = static_cast<uint32_t>(record.size());
    }
  }
  return tally;
}

// The same walk as one query per file, the rows streamed one at a time.
Tally libpqWalk(const std::string& location, const Report& report) {
  Tally tally;
  for (const std::string& name : report.files) {
    re::ServerPath where;
    std::string table;
    if (!re::splitServerPath(location + "/" + name, where) || !re::tableNameFor(name, table)) fail("bad location");
    PGconn* conn = PQconnectdb(where.conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) fail("cannot connect to " + re::describeServer(where.conninfo));
    const std::string sql = "SELECT data FROM " + re::quotedTable(table) + " ORDER BY k0";
    if (!PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1) ||
        !PQsetSingleRowMode(conn)) {
      fail("query");
    }
    while (PGresult* r = PQgetResult(conn)) {
      if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
        tally.add(PQgetvalue(r, 0, 0), static_cast<std::size_t>(PQgetlength(r, 0, 0)), report.type);
      } else if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        fail(PQresultErrorMessage(r));
      }
      PQclear(r);
    }
    PQfinish(conn);
  }
  return tally;
}

struct Measured {
  double seconds = 0;
  long peakKb = 0;
  Tally tally;
};

// Runs `walk` in a child process: its time, its peak memory and its tally.
Measured measure(const std::function<Tally()>& walk) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) fail("pipe");
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    const Tally t = walk();
    const bool written = ::write(pipeFds[1], &t, sizeof t) == static_cast<ssize_t>(sizeof t);
    ::_exit(written ? 0 : 1);
  }
  ::close(pipeFds[1]);
  Measured m;
  const bool read = ::read(pipeFds[0], &m.tally, sizeof m.tally) == static_cast<ssize_t>(sizeof m.tally);
  ::close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  m.seconds = bench::secondsSince(start);
  m.peakKb = usage.ru_maxrss;
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("a walk failed");
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: bench_server_engine --office FOLDER [--server LOCATION] [--rounds N]\n"
      "Walks the Fee Journal's and the Billing List's files of the demo office in FOLDER through the\n"
      "server engine, a plain libpq program and the SQLite engine (a private server without --server),\n"
      "best of N rounds (default 3).\n";
  const bench::CommandLine line = bench::ReadCommandLine(argc, argv, kUsage, {"--office", "--server", "--rounds"});
  const std::string office = line.option("--office", "");
  std::string location = line.option("--server", "");
  const int rounds = static_cast<int>(bench::PositiveNumber(line.option("--rounds", "3"), "--rounds", kUsage));
  if (office.empty()) bench::Refuse("--office is needed", kUsage);
  if (location.empty()) {
    auto& server = testing_support::PrivateServer::shared();
    if (!server.available()) fail(server.problem());
    location = server.freshLocation();
    std::printf("private server in %s\n", server.folder().c_str());
  } else if (!re::isServerLocation(location)) {
    fail("--server takes a connection URI (postgresql://...) or a service name (service=...)");
  }
  const std::vector<Report> reports = {{"Fee Journal", {"Fee.qf", "HFee.qf"}, 'F'},
                                       {"Billing List", {"Bill.qf", "HBill.qf"}, 'B'}};
  for (const Report& report : reports) {
    for (const std::string& name : report.files) load(office, location, name);
  }
  std::printf("%-13s %9s %9s %9s %8s %8s   peak memory KB (server, libpq, SQLite)\n", "walk", "server s", "libpq s",
              "SQLite s", "srv/pq", "srv/lite");
  for (const Report& report : reports) {
    Measured server, libpq, sqlite;
    for (int round = 0; round < rounds; ++round) {
      const auto best = [round](Measured& kept, const Measured& now) {
        if (round == 0 || now.seconds < kept.seconds) kept = now;
      };
      best(server, measure([&] { return engineWalk(location, report); }));
      best(libpq, measure([&] { return libpqWalk(location, report); }));
      best(sqlite, measure([&] { return engineWalk(office, report); }));
    }
    if (server.tally.sum != libpq.tally.sum || server.tally.sum != sqlite.tally.sum ||
        server.tally.records != sqlite.tally.records) {
      fail(std::string(report.name) + ": the three walks disagree");
    }
    std::printf("%-13s %9.2f %9.2f %9.2f %8.2f %8.2f   %ld, %ld, %ld  (%ld records, %ld of the report's type)\n",
                report.name, server.seconds, libpq.seconds, sqlite.seconds, server.seconds / libpq.seconds,
                server.seconds / sqlite.seconds, server.peakKb, libpq.peakKb, sqlite.peakKb, server.tally.records,
                server.tally.wanted);
  }
  return 0;
}
