// The server engine when its server goes away and comes back: open handles
// go on after a restart, a transaction a restart cut is reported and never
// half kept, and failed opens and operations give the engine's reason.
// The test program's own server is stopped and started, so these tests have
// a program of their own.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/recordengine/engine_fixture.h"

namespace platform::recordengine::testing {
namespace {

using testing_support::PrivateServer;

constexpr uint16_t kLength = 20;

class ServerSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!place.skipReason().empty()) GTEST_SKIP() << place.skipReason();
    ASSERT_TRUE(place.failure().empty()) << place.failure();
    path = place.file("Session.qf");
    ASSERT_EQ(createFile(path, makeSpec(kLength, {seg(1, 10)})), 0);
  }
  void TearDown() override {
    // A test that failed with the server stopped leaves it running for the next.
    PrivateServer& server = PrivateServer::shared();
    if (!server.programsMissing()) server.startServer();
  }
  static void restart() {
    PrivateServer& server = PrivateServer::shared();
    ASSERT_TRUE(server.stopServer());
    ASSERT_TRUE(server.startServer()) << server.problem();
  }
  std::vector<std::string> firstFields(Handle& h) {
    std::vector<std::string> out;
    std::string r;
    for (int st = h.read(kOpGetFirst, r); st == 0; st = h.read(kOpGetNext, r)) out.push_back(r.substr(0, 10));
    return out;
  }

  Place place{Engine::Server};
  std::string path;
};

TEST_F(ServerSession, AHandleGoesOnAfterARestartBetweenCalls) {
  Handle h;
  ASSERT_EQ(h.open(path), 0);
  ASSERT_EQ(h.insert(rec("Aaaaaaaaaa", kLength)), 0);
  restart();
  std::string r;
  EXPECT_EQ(h.read(kOpGetFirst, r), 0) << lastFailureReason();
  EXPECT_EQ(r.substr(0, 10), "Aaaaaaaaaa");
  EXPECT_EQ(h.insert(rec("Bbbbbbbbbb", kLength)), 0) << lastFailureReason();
  // The same after a restart between two writes, and inside a transaction begun afterwards.
  restart();
  ASSERT_EQ(h.run(kOpBeginTransaction), 0) << lastFailureReason();
  ASSERT_EQ(h.insert(rec("Cccccccccc", kLength)), 0);
  ASSERT_EQ(h.run(kOpEndTransaction), 0);
  EXPECT_EQ(firstFields(h), (std::vector<std::string>{"Aaaaaaaaaa", "Bbbbbbbbbb", "Cccccccccc"}));
  EXPECT_EQ(h.close(), 0);
}

TEST_F(ServerSession, WhileTheServerIsDownEveryCallSaysSoAndTheHandleComesBack) {
  Handle h;
  ASSERT_EQ(h.open(path), 0);
  ASSERT_EQ(h.insert(rec("Aaaaaaaaaa", kLength)), 0);
  PrivateServer& server = PrivateServer::shared();
  ASSERT_TRUE(server.stopServer());
  std::string r;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(h.read(kOpGetFirst, r), status::kIoError);
    EXPECT_NE(lastFailureReason().find("the database server cannot be reached"), std::string::npos)
        << lastFailureReason();
    EXPECT_EQ(h.insert(rec("Bbbbbbbbbb", kLength)), status::kIoError);
  }
  Handle other;
  EXPECT_EQ(other.open(path), status::kFileNotFound);
  EXPECT_NE(lastFailureReason().find("the database server cannot be reached"), std::string::npos)
      << lastFailureReason();
  ASSERT_TRUE(server.startServer()) << server.problem();
  EXPECT_EQ(firstFields(h), std::vector<std::string>{"Aaaaaaaaaa"});
  EXPECT_EQ(h.insert(rec("Bbbbbbbbbb", kLength)), 0) << lastFailureReason();
  EXPECT_EQ(h.close(), 0);
}

TEST_F(ServerSession, ATransactionCutByARestartIsReportedAndNothingOfItIsKept) {
  Handle h;
  ASSERT_EQ(h.open(path), 0);
  ASSERT_EQ(h.insert(rec("Kept", kLength)), 0);
  struct Case {
    const char* name;
    int end;            // how the caller ends the transaction
    int endStatus;      // what that answers
  };
  for (const Case& c : {Case{"commit", kOpEndTransaction, status::kIoError}, Case{"abort", kOpAbortTransaction, 0}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(h.run(kOpBeginTransaction), 0);
    ASSERT_EQ(h.insert(rec("First", kLength)), 0);
    restart();
    // The rest of the transaction is refused, not written on its own.
    EXPECT_EQ(h.insert(rec("Second", kLength)), status::kIoError);
    EXPECT_NE(lastFailureReason().find("lost during a transaction"), std::string::npos) << lastFailureReason();
    EXPECT_EQ(h.insert(rec("Third", kLength)), status::kIoError);
    EXPECT_EQ(h.run(c.end), c.endStatus);
    // Afterwards the handle works again, and only what was committed stands.
    EXPECT_EQ(firstFields(h), std::vector<std::string>{rec("Kept", 10)});
  }
  ASSERT_EQ(h.insert(rec("After", kLength)), 0);
  EXPECT_EQ(firstFields(h), (std::vector<std::string>{rec("After", 10), rec("Kept", 10)}));
}

TEST_F(ServerSession, AHandleWhoseSessionIsGoneClosesWithoutFailure) {
  Handle h;
  ASSERT_EQ(h.open(path), 0);
  ASSERT_EQ(h.run(kOpBeginTransaction), 0);
  restart();
  EXPECT_EQ(h.close(), 0);
  Handle again;
  EXPECT_EQ(again.open(path, kModeExclusive), 0) << lastFailureReason();
}

// Opens that fail give the reason the server or the client library gave,
// never a password.
TEST_F(ServerSession, AFailedOpenGivesTheReason) {
  PrivateServer& server = PrivateServer::shared();
  const std::string socket = place.path().substr(0, place.path().find("/postgres?"));  // postgresql://<socket>
  struct Case {
    const char* name;
    std::string location;
    int status;
    const char* reason;
  };
  const Case cases[] = {
      {"wrong database", socket + "/nodb?user=vexo", status::kFileNotFound, "database \"nodb\" does not exist"},
      {"unknown user", socket + "/postgres?user=nobodyhere", status::kFileNotFound,
       "the location's user does not exist"},
      {"unknown user with a quote in the name", socket + "/postgres?user=nobody%22here", status::kFileNotFound,
       "the location's user does not exist"},
      {"refused port", "postgresql://127.0.0.1:1/postgres?user=vexo&connect_timeout=5", status::kFileNotFound,
       "the database server cannot be reached: "},
      {"missing schema", server.locationFor("noschema"), status::kFileNotFound,
       "the schema named in the server's location does not exist"},
      {"password", socket + "/postgres?user=vexo&password=Secret99", status::kPermissionError,
       "a password stands in the server's location"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle h;
    EXPECT_EQ(h.open(c.location + "/Session.qf"), c.status);
    const std::string reason = lastFailureReason();
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(reason.find("Secret99"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("user="), std::string::npos) << reason;
    EXPECT_EQ(reason.find("nobodyhere"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("here\""), std::string::npos) << reason;
  }
  EXPECT_EQ(createFile(server.locationFor("noschema") + "/Made.qf", makeSpec(kLength, {seg(1, 10)})),
            status::kCreateError);
  EXPECT_EQ(lastFailureReason(), "the schema named in the server's location does not exist");
  // A call that succeeds clears the reason.
  Handle h;
  ASSERT_EQ(h.open(path), 0);
  EXPECT_EQ(lastFailureReason(), "");
}

}  // namespace
}  // namespace platform::recordengine::testing
