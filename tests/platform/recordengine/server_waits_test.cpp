// The server engine against a server that stops answering (a silent proxy in
// front of the test's server): every wait ends at its limit with a reason
// that names the server by host and port alone, the process's other
// connections to it give up at once, the waiting thread's pump runs
// meanwhile, and the handles go on once the server answers again. A standby
// after a silent host is reached, and a slow statement is no silent server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/recordengine/server_connection.h"
#include "platform/recordengine/server_waits.h"
#include "tests/platform/recordengine/engine_fixture.h"
#include "tests/platform/silent_proxy.h"
#include "tests/support/eventually.h"

namespace platform::recordengine::testing {
namespace {

using testing_support::PrivateServer;
using testing_support::SilentProxy;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kLength = 20;
// Small limits, set as a person sets them: the waits of these tests are theirs.
constexpr std::chrono::milliseconds kConnectLimit{1000};
constexpr std::chrono::milliseconds kAnswerLimit{1500};

// The look that watched a silent server, stopped as it ends, having found
// the server answering: the test lets it go on.
struct WatchEnd {
  static inline std::string server;  // set before the hook is
  static inline std::atomic<bool> reached{false};
  static inline std::atomic<bool> goOn{false};
  static void hold(const std::string& ending) {
    if (ending != server || reached.exchange(true)) return;
    while (!goOn) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

class SilentServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!place.skipReason().empty()) GTEST_SKIP() << place.skipReason();
    ASSERT_TRUE(place.failure().empty()) << place.failure();
    ::setenv("VEXO_SERVER_CONNECT_SECONDS", "1", 1);
    ::setenv("VEXO_SERVER_ANSWER_SECONDS", "1.5", 1);
    proxy = std::make_unique<SilentProxy>(PrivateServer::shared().socketPath());
    ASSERT_NE(proxy->port(), 0);
    location = PrivateServer::shared().throughPort(place.path(), proxy->port());
    path = location + "/Waits.qf";
    ASSERT_EQ(createFile(path, makeSpec(kLength, {seg(1, 10)})), 0) << lastFailureReason();
  }
  void TearDown() override {
    setSilentWatchEndHook(nullptr);
    WatchEnd::goOn = true;
    setServerWaitPump({});
    proxy.reset();
    ::unsetenv("VEXO_SERVER_CONNECT_SECONDS");
    ::unsetenv("VEXO_SERVER_ANSWER_SECONDS");
  }
  // The reason names the proxy's host and port, never the location's user or options.
  void expectNamedByHostAndPort(const std::string& reason) const {
    EXPECT_NE(reason.find("the database server at 127.0.0.1, port " + std::to_string(proxy->port())),
              std::string::npos)
        << reason;
    EXPECT_EQ(reason.find("vexo"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("search_path"), std::string::npos) << reason;
  }

  // The server speaks again, each answer held longer than half a second:
  // `h` reads its record once the server is waited for in full again. A
  // connection takes several such answers; the limits leave room for them.
  void expectWaitedForInFullOnceItAnswersSlowly(Handle& h) {
    ::setenv("VEXO_SERVER_CONNECT_SECONDS", "60", 1);
    ::setenv("VEXO_SERVER_ANSWER_SECONDS", "60", 1);
    proxy->slowAnswers(std::chrono::milliseconds(600));
    proxy->speak();
    std::string r;
    EXPECT_EVENTUALLY(h.read(kOpGetFirst, r) == 0) << lastFailureReason();
    EXPECT_EQ(r.substr(0, 10), "Aaaaaaaaaa");
    proxy->slowAnswers(std::chrono::milliseconds(0));
  }

  Place place{Engine::Server};
  std::unique_ptr<SilentProxy> proxy;
  std::string location;
  std::string path;
};

template <typename Call>
std::chrono::milliseconds timed(Call call) {
  const auto start = Clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST_F(SilentServer, EveryWaitEndsAtItsLimitAndTheHandlesGoOnOnceItAnswers) {
  Handle first, second;
  ASSERT_EQ(first.open(path), 0) << lastFailureReason();
  // The second's own limit is long: it gives up early only for the first's.
  ::setenv("VEXO_SERVER_ANSWER_SECONDS", "60", 1);
  ASSERT_EQ(second.open(path), 0) << lastFailureReason();
  ::setenv("VEXO_SERVER_ANSWER_SECONDS", "1.5", 1);
  ASSERT_EQ(first.insert(rec("Aaaaaaaaaa", kLength)), 0);
  proxy->goSilent();

  // A statement on an open connection: the answer limit.
  std::string r;
  int st = -1;
  const auto waited = timed([&] { st = first.read(kOpGetFirst, r); });
  EXPECT_EQ(st, status::kIoError);
  EXPECT_GE(waited, kAnswerLimit);
  EXPECT_LT(waited, kAnswerLimit + std::chrono::seconds(20));
  EXPECT_NE(lastFailureReason().find("did not answer within 1.5 seconds"), std::string::npos) << lastFailureReason();
  expectNamedByHostAndPort(lastFailureReason());
  const auto firstPassed = Clock::now();

  // The process's other connection to it, and a new one, give up within a
  // moment, not at their own limits, which are long now: decided with room
  // for a loaded machine. (A read: a write sent to a silent server may
  // still arrive once it speaks again, as on any network.)
  ::setenv("VEXO_SERVER_CONNECT_SECONDS", "120", 1);
  const auto shortly = timed([&] { st = second.read(kOpGetLast, r); });
  EXPECT_EQ(st, status::kIoError);
  EXPECT_LT(shortly, std::chrono::seconds(30));
  EXPECT_NE(lastFailureReason().find("still does not answer"), std::string::npos) << lastFailureReason();
  expectNamedByHostAndPort(lastFailureReason());
  Handle third;
  const auto opening = timed([&] { st = third.open(path); });
  EXPECT_EQ(st, status::kFileNotFound);
  EXPECT_LT(opening, std::chrono::seconds(60));
  expectNamedByHostAndPort(lastFailureReason());

  // So it stays until the server answers, however long ago the limit
  // passed: an operation's later steps never wait a whole limit again.
  ASSERT_EVENTUALLY(Clock::now() > firstPassed + kAnswerLimit + kConnectLimit);
  const auto later = timed([&] { st = third.open(path); });
  EXPECT_EQ(st, status::kFileNotFound);
  EXPECT_LT(later, std::chrono::seconds(60));
  EXPECT_NE(lastFailureReason().find("still does not answer"), std::string::npos) << lastFailureReason();
  ::setenv("VEXO_SERVER_CONNECT_SECONDS", "1", 1);

  // Answering again, the server has both handles back (connected anew).
  proxy->speak();
  EXPECT_EVENTUALLY(first.read(kOpGetFirst, r) == 0) << lastFailureReason();
  EXPECT_EQ(r.substr(0, 10), "Aaaaaaaaaa");
  EXPECT_EQ(second.insert(rec("Bbbbbbbbbb", kLength)), 0) << lastFailureReason();
  EXPECT_EQ(second.read(kOpGetLast, r), 0) << lastFailureReason();
  EXPECT_EQ(r.substr(0, 10), "Bbbbbbbbbb");
  EXPECT_EQ(third.open(path), 0) << lastFailureReason();
}

TEST_F(SilentServer, AConnectionEndsAtTheConnectLimit) {
  proxy->goSilent();
  Handle h;
  int st = -1;
  const auto waited = timed([&] { st = h.open(path); });
  EXPECT_EQ(st, status::kFileNotFound);
  EXPECT_GE(waited, kConnectLimit);
  EXPECT_LT(waited, kConnectLimit + std::chrono::seconds(20));
  const std::string reason = lastFailureReason();
  EXPECT_EQ(reason.rfind("the database server cannot be reached: ", 0), 0u) << reason;
  EXPECT_NE(reason.find("did not answer within 1 second"), std::string::npos) << reason;
  expectNamedByHostAndPort(reason);
  EXPECT_GE(proxy->accepted(), 1);  // it was the server's silence, not a refused connection
}

// A server that answers again, but more slowly than the half second a
// silent server is given: it is waited for in full again, once the look
// that asks it whether it answers again has its answer.
TEST_F(SilentServer, AServerThatAnswersAgainSlowlyIsWaitedForInFull) {
  Handle h;
  ASSERT_EQ(h.open(path), 0) << lastFailureReason();
  ASSERT_EQ(h.insert(rec("Aaaaaaaaaa", kLength)), 0);
  proxy->goSilent();
  std::string r;
  ASSERT_EQ(h.read(kOpGetFirst, r), status::kIoError);
  expectWaitedForInFullOnceItAnswersSlowly(h);
}

// A server that falls silent again while the look that found it answering
// ends is watched again: once it answers, slowly, it is waited for in full.
TEST_F(SilentServer, AServerSilentAgainAsItsLookEndsIsWatchedAgain) {
  Handle h;
  ASSERT_EQ(h.open(path), 0) << lastFailureReason();
  ASSERT_EQ(h.insert(rec("Aaaaaaaaaa", kLength)), 0);
  WatchEnd::server = "127.0.0.1, port " + std::to_string(proxy->port());
  setSilentWatchEndHook(WatchEnd::hold);
  proxy->goSilent();
  std::string r;
  ASSERT_EQ(h.read(kOpGetFirst, r), status::kIoError);
  proxy->speak();
  ASSERT_EVENTUALLY(WatchEnd::reached.load());
  // Silent again, it lets a whole limit pass once more.
  proxy->goSilent();
  EXPECT_NE(h.read(kOpGetFirst, r), 0);
  EXPECT_NE(lastFailureReason().find("did not answer within 1 second"), std::string::npos) << lastFailureReason();
  WatchEnd::goOn = true;
  expectWaitedForInFullOnceItAnswersSlowly(h);
}

// A window program's thread repaints while it waits; its pump is never
// called inside itself.
TEST_F(SilentServer, ThePumpRunsWhileTheThreadWaits) {
  Handle h;
  ASSERT_EQ(h.open(path), 0) << lastFailureReason();
  int pumped = 0;
  bool nested = false;
  setServerWaitPump([&] {
    ++pumped;
    nested = nested || !serverWaitPumping();
  });
  proxy->goSilent();
  std::string r;
  EXPECT_EQ(h.read(kOpGetFirst, r), status::kIoError);
  EXPECT_GE(pumped, 10);  // every few hundredths of a second of the wait
  EXPECT_FALSE(nested);
  EXPECT_FALSE(serverWaitPumping());
}

TEST_F(SilentServer, AProbeNeverHoldsItsCaller) {
  proxy->goSilent();
  {
    // Its look waits a minute for the silent server: the caller goes on
    // meanwhile, and the answer comes once the server speaks.
    ::setenv("VEXO_SERVER_CONNECT_SECONDS", "60", 1);
    std::unique_ptr<ServerProbe> probe;
    const auto started = timed([&] { probe = std::make_unique<ServerProbe>(location); });
    EXPECT_LT(started, std::chrono::seconds(30));
    EXPECT_FALSE(probe->done());  // the server says nothing until it is told to speak
    proxy->speak();
    ASSERT_EVENTUALLY(probe->done());
    EXPECT_TRUE(probe->answered());
  }
  // A silent server at its limit: answered false.
  ::setenv("VEXO_SERVER_CONNECT_SECONDS", "1", 1);
  proxy->goSilent();
  {
    ServerProbe probe(location);
    ASSERT_EVENTUALLY(probe.done());
    EXPECT_FALSE(probe.answered());
  }
  // One dropped before its answer finishes alone.
  { ServerProbe dropped(location); }
}

// A location with a standby: each host has a connect slice of its own (the
// location's connect_timeout, else the program's limit), so a first host
// that says nothing gives way to the second, and only it is taken for
// silent: the standby is waited for in full, also when it answers slowly.
TEST_F(SilentServer, AStandbyAfterASilentHostIsReachedAndWaitedForInFull) {
  struct Case {
    const char* name;
    const char* option;  // added to the location
    std::chrono::milliseconds slice;
  };
  const Case cases[] = {{"the location's connect_timeout", "&connect_timeout=2", std::chrono::seconds(2)},
                        {"the program's connect limit", "", kConnectLimit}};
  Handle first;
  ASSERT_EQ(first.open(path), 0) << lastFailureReason();
  ASSERT_EQ(first.insert(rec("Aaaaaaaaaa", kLength)), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SilentProxy silent(PrivateServer::shared().socketPath());
    SilentProxy standby(PrivateServer::shared().socketPath());
    silent.goSilent();
    const std::string one = "127.0.0.1:" + std::to_string(proxy->port());
    std::string twoHosts = location;
    twoHosts.replace(twoHosts.find(one), one.size(),
                     "127.0.0.1:" + std::to_string(silent.port()) + ",127.0.0.1:" + std::to_string(standby.port()));
    const std::string twoHostPath = twoHosts + c.option + "/Waits.qf";
    Handle h;
    int st = -1;
    const auto waited = timed([&] { st = h.open(twoHostPath); });
    ASSERT_EQ(st, 0) << lastFailureReason();
    EXPECT_GE(waited, c.slice);
    EXPECT_LT(waited, c.slice + std::chrono::seconds(20));
    EXPECT_GE(silent.accepted(), 1);
    Handle again;
    EXPECT_EQ(again.open(twoHostPath), 0) << lastFailureReason();
    if (&c != &cases[0]) continue;
    standby.slowAnswers(std::chrono::milliseconds(600));
    std::string r;
    EXPECT_EQ(h.read(kOpGetFirst, r), 0) << lastFailureReason();
    EXPECT_EQ(r.substr(0, 10), "Aaaaaaaaaa");
  }
}

// A statement that the server is still working on at the answer limit is
// ended by the server itself, which says so: a slow answer, not a silent
// server. The session goes on, and the process's other waits on the server
// are waited in full.
TEST_F(SilentServer, AStatementEndedAtTheLimitIsASlowAnswerNotASilentServer) {
  ServerConnection slow, other;
  ASSERT_EQ(slow.connect(location, 1000), 0) << lastFailureReason();
  ASSERT_EQ(other.connect(location, 1000), 0) << lastFailureReason();
  EXPECT_EQ(slow.exec("SELECT pg_sleep(60)"), status::kIoError);
  EXPECT_NE(lastFailureReason().find("ended a statement that took longer than 1.5 seconds"), std::string::npos)
      << lastFailureReason();
  EXPECT_FALSE(slow.timedOut());
  EXPECT_EQ(slow.exec("SELECT 1"), 0) << lastFailureReason();
  EXPECT_EQ(other.exec("SELECT pg_sleep(0.8)"), 0) << lastFailureReason();
}

// Another program of the print tells, while this one waits, that the server
// is silent (a processor's note, heard as the window handles its events):
// the wait gives up within a moment, not at its own limit.
TEST_F(SilentServer, AWaitGivesUpOnceAnotherProgramTellsTheServerIsSilent) {
  ::setenv("VEXO_SERVER_ANSWER_SECONDS", "60", 1);
  Handle h;
  ASSERT_EQ(h.open(path), 0) << lastFailureReason();
  const std::string server = "127.0.0.1, port " + std::to_string(proxy->port());
  bool told = false;
  setServerWaitPump([&] {
    if (!told) takeSilentServers("silent database server: " + server + "\n");
    told = true;
  });
  proxy->goSilent();
  std::string r;
  int st = -1;
  const auto waited = timed([&] { st = h.read(kOpGetFirst, r); });
  EXPECT_TRUE(told);
  EXPECT_EQ(st, status::kIoError);
  EXPECT_LT(waited, std::chrono::seconds(30));
  EXPECT_NE(lastFailureReason().find("the database server at " + server + ", still does not answer"),
            std::string::npos)
      << lastFailureReason();
  // Its look finds it answering once it speaks: waited for in full again.
  setServerWaitPump({});
  proxy->speak();
  EXPECT_EVENTUALLY(!markedSilent(server));
  EXPECT_EQ(h.read(kOpGetFirst, r), status::kEndOfFile) << lastFailureReason();
}

// A workstation whose link goes silent in the middle of a transaction (a
// laptop off the network, a VPN dropped): the server ends its session once
// it has sat idle in the transaction longer than a program leaves one, so
// its writer lock goes with it, and a colleague's writes, straight to the
// server, go through while that link stays silent. What it wrote is gone
// with its transaction.
TEST_F(SilentServer, AWorkstationGoneSilentInATransactionHoldsUpNoColleague) {
  Handle gone;
  ASSERT_EQ(gone.open(path), 0) << lastFailureReason();
  ASSERT_EQ(gone.run(kOpBeginTransaction), 0) << lastFailureReason();
  ASSERT_EQ(gone.insert(rec("Gggggggggg", kLength)), 0) << lastFailureReason();
  proxy->goSilent();
  const auto silentSince = Clock::now();
  // Its own program gives up at its limit; the server has not heard of that.
  EXPECT_EQ(gone.insert(rec("Hhhhhhhhhh", kLength)), status::kIoError);

  Handle colleague;
  ASSERT_EQ(colleague.open(place.path() + "/Waits.qf"), 0) << lastFailureReason();
  EXPECT_EVENTUALLY(colleague.insert(rec("Cccccccccc", kLength)) == 0) << lastFailureReason();
  const auto through = Clock::now() - silentSince;
  EXPECT_LT(through, idleInTransactionLimit(kAnswerLimit) + std::chrono::seconds(15));
  std::string r;
  EXPECT_EQ(colleague.read(kOpGetFirst, r), 0) << lastFailureReason();
  EXPECT_EQ(r.substr(0, 10), "Cccccccccc");
  EXPECT_EQ(colleague.read(kOpGetNext, r), status::kEndOfFile);
}

}  // namespace
}  // namespace platform::recordengine::testing
