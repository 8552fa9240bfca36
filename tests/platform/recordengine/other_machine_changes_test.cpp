// A walk over a server file sees a change committed on another machine
// before it serves its next row. One host stands in for two machines: the
// writer counts its changes in counters of its own (the system-call
// stand-in names them apart), so only the server's notice carries its
// commit to the walk.
//
// The change counters are chosen once per process, at the first use of a
// server file: this program holds this one test, and the writer is forked
// before the walker touches any server file.
#include <libpq-fe.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/select.h>
#include <thread>

#include "platform/recordengine/record_engine.h"
#include "tests/platform/recordengine/child_process.h"
#include "tests/platform/recordengine/engine_fixture.h"
#include "tests/support/eventually.h"

namespace platform::recordengine {
namespace {

using namespace testing;
using vexo::testsupport::Child;

// Waits up to `limit` for a notice on `conn` (a connection that listens).
bool noticeArrives(PGconn* conn, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (PQconsumeInput(conn) == 0) return false;
    if (PGnotify* notice = PQnotifies(conn)) {
      PQfreemem(notice);
      return true;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(PQsocket(conn), &readable);
    timeval wait{0, 10000};
    ::select(PQsocket(conn) + 1, &readable, nullptr, nullptr, &wait);
  }
  return false;
}

class OtherMachine : public EngineFixture {};

TEST_P(OtherMachine, AWalkSeesItsCommitBeforeServingTheNextRow) {
  const std::string path = dir.file("Walked.qf");
  const std::string counters = "other-machine-" + std::to_string(::getpid());
  Child writer([&](Child& self) {
    if (self.receive() != 'c') return 1;
    ::setenv("VEXO_SHIM_CHANGES_SUFFIX", counters.c_str(), 1);
    Handle h;
    std::string r;
    if (h.open(path) != 0) return 2;
    self.send('O');
    if (self.receive() != 'w') return 3;
    const int read = h.read(kOpGetEqual, r, 0, rec("K002", 6));
    if (read != 0) return 10 + read;
    r.resize(20);
    r.replace(9, 3, "new");
    const int updated = h.run(kOpUpdate, r);
    if (updated != 0) return 100 + updated;
    self.send('W');
    self.receive();
    return 0;
  });
  ASSERT_EQ(createFile(path, makeSpec(20, {seg(1, 6)})), status::kOk);
  Handle walker;
  ASSERT_EQ(walker.open(path), status::kOk);
  for (int i = 0; i < 40; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "K%03d", i * 2);
    ASSERT_EQ(walker.insert(rec(k, 20)), status::kOk);
  }
  writer.send('c');
  ASSERT_EQ(writer.receive(), 'O');

  // The test's own ear on the server's notices: once it hears the commit,
  // the notice is on its way to the walk's connection too.
  PGconn* ear = PQconnectdb(testing_support::PrivateServer::shared().adminConninfo().c_str());
  ASSERT_EQ(PQstatus(ear), CONNECTION_OK) << PQerrorMessage(ear);
  PQclear(PQexec(ear, "LISTEN vexo_record_files"));

  // The walk reads the first row (the rows after it read ahead with it).
  std::string r;
  ASSERT_EQ(walker.read(kOpGetFirst, r), status::kOk);
  const auto firstServed = std::chrono::steady_clock::now();
  writer.send('w');
  ASSERT_EQ(writer.receive(), 'W') << "the writer ended with " << writer.reap();
  EXPECT_TRUE(noticeArrives(ear, vexo::testsupport::kEventualLimit)) << "the server sent no notice of the commit";
  // The walk looks at its connection at most once a millisecond.
  std::this_thread::sleep_until(firstServed + std::chrono::milliseconds(2));
  ASSERT_EQ(walker.read(kOpGetNext, r), status::kOk);
  EXPECT_EQ(r.substr(0, 4), "K002");
  EXPECT_EQ(r.substr(9, 3), "new") << "the walk served a row read ahead before the other machine's commit";
  // And the rest of the walk goes on from there.
  int rows = 2;
  while (walker.read(kOpGetNext, r) == status::kOk) ++rows;
  EXPECT_EQ(rows, 40);

  PQfinish(ear);
  writer.send('x');
  EXPECT_EQ(writer.reap(), 0);
  // The writer counted in counters of its own.
  const std::string own = "/vexo-record-changes-" + std::to_string(::getuid()) + "-" + counters;
  EXPECT_EQ(::access(("/dev/shm" + own).c_str(), F_OK), 0) << "the writer counted in the shared counters";
  ::shm_unlink(own.c_str());
}

INSTANTIATE_TEST_SUITE_P(Server, OtherMachine, ::testing::Values(Engine::Server), engineName);

}  // namespace
}  // namespace platform::recordengine
