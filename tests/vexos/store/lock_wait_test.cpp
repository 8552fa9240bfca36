// A write transaction begun while another process's writer holds the file:
// it waits for the retry interval without a word (a writer that finishes in
// that time is simply waited for), then asks whether to go on waiting. Busy
// writers of several processes take turns, so none waits long, and a create
// waits as a write does. Real processes, on a folder and on a database
// server.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/recordengine/btrieve_call.h"
#include "platform/recordengine/server_location.h"
#include "platform/ui/ui.h"
#include "store_test_support.h"
#include "tests/platform/recordengine/child_process.h"
#include "tests/platform/recordengine/engine_fixture.h"
#include "tests/support/eventually.h"
#include "vexos/store/manager_file_table.h"
#include "vexos/store/titan_table.h"

namespace vexo::store {
namespace {

namespace re = platform::recordengine;
using platform::ui::Answer;
using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;
using testsupport::Child;

const char kQuestionEnd[] = "\r\rA file lock was encountered.  Retry?";

// Scripted answers, and something to do when the lock question comes.
class UiWithHook : public ScriptedUi {
 public:
  std::function<void()> onQuestion;
  Answer show(platform::ui::Kind kind, const std::string& text, platform::ui::Buttons buttons) override {
    if (onQuestion && text.find(kQuestionEnd) != std::string::npos) onQuestion();
    return ScriptedUi::show(kind, text, buttons);
  }
};

class LockWait : public ::testing::TestWithParam<re::testing::Engine> {
 protected:
  LockWait() : m_place(GetParam()) {}
  void SetUp() override {
    if (!m_place.skipReason().empty()) GTEST_SKIP() << m_place.skipReason();
    ASSERT_TRUE(m_place.failure().empty()) << m_place.failure();
    m_def = LoadTableDefinition(testing::ProgramFolder(), "VEXOCASE");
    m_path = m_place.file("vcsdatL1.qf");
    TitanTable::create(m_def, m_path, false);
  }
  // Another process that begins a write transaction and holds it: for
  // `holdMs` when given, else until told ('r'); it then ends it ('d').
  std::unique_ptr<Child> holder(int holdMs) {
    const std::string path = m_path;
    return std::make_unique<Child>([path, holdMs](Child& self) {
      re::BtrieveCall call;
      std::uint32_t none = 0;
      if (call.open(path) != 0 || call.execute(re::kOpBeginTransaction, nullptr, none) != 0) return 1;
      self.send('h');
      if (holdMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
      } else if (self.receive() != 'r') {
        return 2;
      }
      call.execute(re::kOpEndTransaction, nullptr, none);
      call.close();
      self.send('d');
      return 0;
    });
  }
  // The lock question as the person reads it: a server's location by its
  // host, port and database alone, never its user or options.
  std::string question() const {
    const std::string text = "File:  " + re::hideServerLocations(m_path) + kQuestionEnd;
    EXPECT_EQ(text.find("user="), std::string::npos) << text;
    EXPECT_EQ(text.find("options="), std::string::npos) << text;
    EXPECT_NE(text.find("vcsdatL1.qf"), std::string::npos) << text;
    return text;
  }
  // Begins and commits a transaction on the set; the time it took.
  std::chrono::milliseconds beginAndCommit(TitanTable& table) {
    const auto start = std::chrono::steady_clock::now();
    table.beginTransaction();
    const auto took = std::chrono::steady_clock::now() - start;
    table.insert({{"rptnum", "  1"}, {"rptdata", "mine"}});
    table.commitTransaction();
    return std::chrono::duration_cast<std::chrono::milliseconds>(took);
  }

  re::testing::Place m_place;
  TableDefinition m_def;
  std::string m_path;
  UiWithHook m_ui;
  ScopedUi m_scope{m_ui};
};

TEST_P(LockWait, AWriterThatFinishesWithinTheIntervalIsWaitedForWithoutAQuestion) {
  // Longer than the engine's own wait, shorter than the retry interval.
  const auto other = holder(1800);
  ASSERT_EQ(other->receive(), 'h');
  TitanTable table(m_def);
  table.open(m_path);
  const auto took = beginAndCommit(table);
  EXPECT_GE(took.count(), 1000);
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  EXPECT_EQ(other->receive(), 'd');
  EXPECT_EQ(other->reap(), 0);
}

TEST_P(LockWait, AWriterThatHoldsOnIsAskedAboutAndWaitedForOnYes) {
  const auto other = holder(0);
  ASSERT_EQ(other->receive(), 'h');
  TitanTable table(m_def);
  table.open(m_path);
  // The other writer finishes while the question is open; Yes waits on.
  m_ui.onQuestion = [&] { other->send('r'); };
  m_ui.queueAnswer(Answer::Yes);
  const auto took = beginAndCommit(table);
  EXPECT_GE(took.count(), 3000);
  ASSERT_EQ(m_ui.shown().size(), 1u);
  EXPECT_EQ(m_ui.shown()[0].text, question());
  EXPECT_EQ(other->receive(), 'd');
  EXPECT_EQ(other->reap(), 0);
}

TEST_P(LockWait, NoGivesUpWithTheLockedFileMessage) {
  const auto other = holder(0);
  ASSERT_EQ(other->receive(), 'h');
  TitanTable table(m_def);
  table.open(m_path);
  m_ui.queueAnswer(Answer::No);  // what a program without a person answers
  try {
    table.beginTransaction();
    ADD_FAILURE() << "the transaction began while the other writer held the file";
  } catch (const TableError& e) {
    EXPECT_EQ(e.status(), re::status::kFileLocked);
    EXPECT_NE(std::string(e.what()).find("Unable to begin a transaction on the file " + m_path), std::string::npos)
        << e.what();
  }
  ASSERT_EQ(m_ui.shown().size(), 1u);
  EXPECT_EQ(m_ui.shown()[0].text, question());
  other->send('r');
  EXPECT_EQ(other->receive(), 'd');
  EXPECT_EQ(other->reap(), 0);
  // Nothing is left held: the next try begins at once.
  table.beginTransaction();
  table.abortTransaction();
}

// Four processes that write one file as fast as they can, each transaction
// short: the lock goes round, so none waits long for it. (SQLite's own wait
// polls with ever longer sleeps, and a writer that committed took the lock
// back at once: one process could keep the others out for seconds.) The
// question comes here after a second's wait instead of three, which no
// writer comes near when the writers take turns.
TEST_P(LockWait, BusyWritersOfFourProcessesTakeTurnsWithoutAQuestion) {
  constexpr int kProcesses = 4;
  constexpr auto kBusyFor = std::chrono::milliseconds(2500);
  // Each process answers how many questions it met and its longest wait (in
  // tens of milliseconds) after the last of them began.
  const std::string path = m_path;
  std::vector<std::unique_ptr<Child>> writers;
  for (int p = 0; p < kProcesses; ++p) {
    writers.push_back(std::make_unique<Child>([path, p, kBusyFor](Child& me) {
      struct CountingUi : ScriptedUi {
        int questions = 0;
        Answer show(platform::ui::Kind, const std::string&, platform::ui::Buttons) override {
          ++questions;
          return Answer::Yes;
        }
      } ui;
      ScopedUi scope(ui);
      BtrLayerSettings settings;
      settings.LockRetryInterval = 1000;
      ManagerFileTable files(settings);
      files.BtrOpenFile(1, path, 0);
      int length = 0;
      files.BtrBufferLength(1, length);
      me.send('r');
      if (me.receive() != 'g') return 1;
      const auto end = std::chrono::steady_clock::now() + kBusyFor;
      std::chrono::steady_clock::duration longest{};
      int done = 0;
      for (; std::chrono::steady_clock::now() < end || done == 0; ++done) {
        const auto asked = std::chrono::steady_clock::now();
        files.BtrBeginTransaction(1);
        longest = std::max(longest, std::chrono::steady_clock::now() - asked);
        std::string text = "p" + std::to_string(p) + " " + std::to_string(done);
        text.resize(static_cast<std::size_t>(length - 4), ' ');
        files.BtrInsert(1, text);
        files.BtrEndTransaction(1);
      }
      me.send(static_cast<char>(std::min(ui.questions, 100)));
      me.send(static_cast<char>(std::min<long>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() / 10,
                                               120)));
      files.BtrCloseFile(1);
      return 0;
    }));
  }
  for (auto& w : writers) ASSERT_EQ(w->receive(), 'r');
  for (auto& w : writers) w->send('g');
  for (int p = 0; p < kProcesses; ++p) {
    const int questions = writers[p]->receive();
    const int longest = writers[p]->receive();
    EXPECT_EQ(writers[p]->reap(), 0) << "process " << p;
    EXPECT_EQ(questions, 0) << "process " << p << " waited up to " << longest * 10 << " ms";
  }
}

// Another office made on the same server at once holds the server's catalog
// (its create of a file) for longer than the engine's own wait: a create of
// the report manager and one of the record-file layer wait for it as a
// write waits, without a question, instead of failing with 85.
TEST(ServerCreate, ACreateWaitsForAnotherOfficesCreateAsWritesWait) {
  re::testing::Place place(re::testing::Engine::Server);
  if (!place.skipReason().empty()) GTEST_SKIP() << place.skipReason();
  ASSERT_TRUE(place.failure().empty()) << place.failure();
  const TableDefinition def = LoadTableDefinition(testing::ProgramFolder(), "VEXOCASE");
  Child creator([&](Child& me) {
    ScriptedUi ui;
    ScopedUi scope(ui);
    if (me.receive() != 'g') return 1;
    try {
      TitanTable::create(def, place.file("vcsdatC1.qf"), false);
    } catch (const TableError& e) {
      std::fprintf(stderr, "the report set was not created: %s\n", e.what());
      return 2;
    }
    ManagerFileTable files;
    std::string error;
    if (!files.BtrCreateFile(place.file("stack.x99"), 40, {{0, 1, 4, false, false, true}}, false, error)) {
      std::fprintf(stderr, "the file was not created: %s\n", error.c_str());
      return 3;
    }
    return ui.shown().empty() ? 0 : 4;
  });
  // The catalog lock of the server engine, as a create of another office holds it.
  constexpr long long kCatalogLock = 0x56585246LL << 32;
  PGconn* other = PQconnectdb(testing_support::PrivateServer::shared().adminConninfo().c_str());
  ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
  PQclear(PQexec(other, "BEGIN"));
  PQclear(PQexec(other, ("SELECT pg_advisory_xact_lock(" + std::to_string(kCatalogLock) + ")").c_str()));
  creator.send('g');
  // The create waits for the lock, gives that wait up after the engine's
  // timeout and waits again, in a session of its own each time: two of its
  // sessions are seen waiting before the lock is let go.
  const std::string waiting =
      "SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND NOT granted AND classid = " +
      std::to_string(kCatalogLock >> 32) + " AND objid = 0";
  std::set<std::string> waiters;
  ASSERT_EVENTUALLY([&] {
    PGresult* result = PQexec(other, waiting.c_str());
    for (int row = 0; row < PQntuples(result); ++row) waiters.insert(PQgetvalue(result, row, 0));
    PQclear(result);
    return waiters.size() >= 2;
  }()) << "sessions seen waiting: " << waiters.size();
  PQclear(PQexec(other, "COMMIT"));
  PQfinish(other);
  EXPECT_EQ(creator.reap(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, LockWait,
                         ::testing::Values(re::testing::Engine::Sqlite, re::testing::Engine::Server),
                         re::testing::engineName);

}  // namespace
}  // namespace vexo::store
