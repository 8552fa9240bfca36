// Record locks and file locks between handles and between real processes.
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/recordengine/record_engine.h"
#include "tests/platform/recordengine/child_process.h"
#include "tests/platform/recordengine/engine_fixture.h"

namespace platform::recordengine {
namespace {

using namespace testing;
using vexo::testsupport::Child;

class Locks : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    path = dir.file("Shared.qf");
    ASSERT_EQ(createFile(path, makeSpec(10, {seg(1, 1)})), 0);
    Handle h;
    ASSERT_EQ(h.open(path), 0);
    for (const char* r : {"Aaaaaaaaaa", "Bbbbbbbbbb", "Cccccccccc"}) ASSERT_EQ(h.insert(r), 0);
  }
  std::string path;
};

// Tests of the SQLite engine's own lock table and held reads.
class SqliteLocks : public Locks {};

TEST_P(Locks, BetweenHandlesOfOneProcess) {
  std::string r;
  {
  Handle a, b;
  ASSERT_EQ(a.open(path), 0);
  ASSERT_EQ(b.open(path), 0);
  ASSERT_EQ(a.read(kOpGetEqual + kBiasLockNoWait, r, 0, "A"), 0);
  EXPECT_EQ(b.read(kOpGetEqual + kBiasLockNoWait, r, 0, "A"), status::kRecordLocked);
  EXPECT_EQ(b.read(kOpGetFirst + kBiasLockNoWait, r), status::kRecordLocked);
  // A plain read is not held up by a record lock ...
  ASSERT_EQ(b.read(kOpGetEqual, r, 0, "A"), 0);
  EXPECT_EQ(r, "Aaaaaaaaaa");
  // ... but writing the locked record is.
  r[9] = 'X';
  EXPECT_EQ(b.run(kOpUpdate, r), status::kRecordLocked);
  EXPECT_EQ(b.run(kOpDelete, r), status::kRecordLocked);
  // A refused lock leaves b where it was: the retry meets the same record.
  ASSERT_EQ(b.read(kOpGetEqual, r, 0, "B"), 0);
  EXPECT_EQ(b.read(kOpGetPrevious + kBiasLockNoWait, r), status::kRecordLocked);
  EXPECT_EQ(b.read(kOpGetPrevious + kBiasLockNoWait, r), status::kRecordLocked);
  }

  struct Release {
    const char* name;
    std::function<int(Handle&)> action;
  };
  const Release releases[] = {
      {"NextPlainRead", [](Handle& h) { std::string x; return h.read(kOpGetNext, x); }},
      {"Unlock", [](Handle& h) { return h.run(kOpUnlock); }},
      {"UpdateOfTheLockedRecord",
       [](Handle& h) {
         std::string x;
         h.read(kOpGetEqual + kBiasLockNoWait, x, 0, "A");
         return h.run(kOpUpdate, x);
       }},
      {"Close", [](Handle& h) { return h.close(); }},
  };
  for (const Release& rel : releases) {
    Handle owner, other;
    ASSERT_EQ(owner.open(path), 0);
    ASSERT_EQ(other.open(path), 0);
    ASSERT_EQ(owner.read(kOpGetEqual + kBiasLockNoWait, r, 0, "A"), 0) << rel.name;
    ASSERT_EQ(other.read(kOpGetEqual + kBiasLockNoWait, r, 0, "A"), status::kRecordLocked) << rel.name;
    ASSERT_EQ(rel.action(owner), 0) << rel.name;
    EXPECT_EQ(other.read(kOpGetEqual + kBiasLockNoWait, r, 0, "A"), 0) << rel.name;
  }
}

// A +200 read waits for a writer's transaction (then 85), as a write does:
// it never locks away the record the transaction is about to change.
TEST_P(Locks, LockReadWaitsForAWritersTransaction) {
  Handle writer, reader;
  ASSERT_EQ(writer.open(path), 0);
  ASSERT_EQ(reader.open(path), 0);
  std::string r, x;
  ASSERT_EQ(writer.run(kOpBeginTransaction), 0);
  ASSERT_EQ(writer.read(kOpGetEqual, r, 0, "B"), 0);
  EXPECT_EQ(reader.read(kOpGetEqual + kBiasLockNoWait, x, 0, "B"), status::kFileLocked);
  r[9] = 'T';
  EXPECT_EQ(writer.run(kOpUpdate, r), 0);
  ASSERT_EQ(writer.run(kOpEndTransaction), 0);
  ASSERT_EQ(reader.read(kOpGetEqual + kBiasLockNoWait, x, 0, "B"), 0);
  EXPECT_EQ(x, "BbbbbbbbbT");
}

TEST_P(Locks, LockHeldByAnotherProcess) {
  Child child([&](Child& self) {
    Handle h;
    std::string r;
    if (h.open(path) != 0 || h.read(kOpGetEqual + kBiasLockNoWait, r, 0, "B") != 0) return 1;
    self.send('L');
    if (self.receive() != 'r') return 2;
    if (h.read(kOpGetNext, r) != 0) return 3;  // a plain read releases the lock
    self.send('R');
    self.receive();
    return 0;
  });
  ASSERT_EQ(child.receive(), 'L');
  Handle h;
  ASSERT_EQ(h.open(path), 0);
  std::string r;
  EXPECT_EQ(h.read(kOpGetEqual + kBiasLockNoWait, r, 0, "B"), status::kRecordLocked);
  ASSERT_EQ(h.read(kOpGetEqual, r, 0, "B"), 0);
  r[9] = 'X';
  EXPECT_EQ(h.run(kOpUpdate, r), status::kRecordLocked);
  EXPECT_EQ(h.read(kOpGetEqual + kBiasLockNoWait, r, 0, "C"), 0);  // other records are free
  child.send('r');
  ASSERT_EQ(child.receive(), 'R');
  EXPECT_EQ(h.read(kOpGetEqual + kBiasLockNoWait, r, 0, "B"), 0);
  child.send('x');
  EXPECT_EQ(child.reap(), 0);
}

TEST_P(Locks, LockOfADeadProcessIsFree) {
  for (const bool reaped : {true, false}) {
    Child child([&](Child& self) {
      Handle h;
      std::string r;
      if (h.open(path) != 0 || h.read(kOpGetEqual + kBiasLockNoWait, r, 0, "A") != 0) return 1;
      self.send('L');
      self.receive();
      return 0;
    });
    ASSERT_EQ(child.receive(), 'L');
    Handle h;
    ASSERT_EQ(h.open(path), 0);
    std::string r;
    ASSERT_EQ(h.read(kOpGetEqual + kBiasLockNoWait, r, 0, "A"), status::kRecordLocked);
    child.killNow();
    if (reaped) {
      child.reap();
    } else {
      ASSERT_TRUE(child.waitForZombie());
    }
    // The server ends the session of a dead process as it notices the
    // connection closed, a moment later: awaited there.
    int st = h.read(kOpGetEqual + kBiasLockNoWait, r, 0, "A");
    vexo::testsupport::Eventually([&] {
      if (!onServer() || st != status::kRecordLocked) return true;
      st = h.read(kOpGetEqual + kBiasLockNoWait, r, 0, "A");
      return st != status::kRecordLocked;
    });
    EXPECT_EQ(st, 0) << (reaped ? "reaped" : "zombie");
    r[9] = 'Z';
    EXPECT_EQ(h.run(kOpUpdate, r), 0);
  }
}

TEST_P(Locks, FileHeldByAWriterAnswers85AfterAShortWait) {
  Child child([&](Child& self) {
    Handle h;
    if (h.open(path) != 0 || h.run(kOpBeginTransaction) != 0 || h.insert("Dddddddddd") != 0) return 1;
    self.send('T');
    if (self.receive() != 'e') return 2;
    if (h.run(kOpEndTransaction) != 0) return 3;
    self.send('E');
    self.receive();
    return 0;
  });
  ASSERT_EQ(child.receive(), 'T');
  Handle h;  // busy timeout 150 ms
  ASSERT_EQ(h.open(path), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(h.insert("Eeeeeeeeee"), status::kFileLocked);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  // Readers are not held up, and do not see what is not committed.
  std::string r;
  EXPECT_EQ(h.read(kOpGetEqual, r, 0, "D"), status::kKeyNotFound);
  child.send('e');
  ASSERT_EQ(child.receive(), 'E');
  EXPECT_EQ(h.insert("Eeeeeeeeee"), 0);
  EXPECT_EQ(h.read(kOpGetEqual, r, 0, "D"), 0);
  child.send('x');
  EXPECT_EQ(child.reap(), 0);
}

TEST_P(Locks, ExclusiveOpenKeepsOthersOut) {
  {
    Handle a, b;
    ASSERT_EQ(a.open(path, kModeExclusive), 0);
    EXPECT_EQ(b.open(path), status::kIncompatibleMode);
    EXPECT_EQ(b.open(path, kModeExclusive), status::kIncompatibleMode);
    ASSERT_EQ(a.insert("Ffffffffff"), 0);
  }
  {
    Handle a, b;
    ASSERT_EQ(a.open(path), 0);
    EXPECT_EQ(b.open(path, kModeExclusive), status::kIncompatibleMode);
  }
  Child child([&](Child& self) {
    Handle h;
    if (h.open(path, kModeExclusive) != 0) return 1;
    self.send('X');
    self.receive();
    return 0;
  });
  ASSERT_EQ(child.receive(), 'X');
  Handle h;
  EXPECT_EQ(h.open(path), status::kFileLocked);
  child.send('x');
  EXPECT_EQ(child.reap(), 0);
  ASSERT_EQ(h.open(path), 0);
  std::string r;
  EXPECT_EQ(h.read(kOpGetEqual, r, 0, "F"), 0);
  h.close();

  // While another process has the file open, an exclusive open is refused.
  Child reader([&](Child& self) {
    Handle other;
    if (other.open(path) != 0) return 1;
    std::string x;
    other.read(kOpGetFirst, x);
    self.send('O');
    self.receive();
    return 0;
  });
  ASSERT_EQ(reader.receive(), 'O');
  EXPECT_EQ(h.open(path, kModeExclusive), status::kFileLocked);
  reader.send('x');
  EXPECT_EQ(reader.reap(), 0);
  EXPECT_EQ(h.open(path, kModeExclusive), 0);
}

// Walks the file through a handle with `settings`: the first record and
// `before` more, then another process commits `change` (false: it failed)
// and the walk goes on to the end, giving up a held read transaction after
// the first record when `giveUp` says so. The records read after the commit.
std::vector<std::string> walkAcrossCommit(const std::string& path, const Settings& settings, int before,
                                          const std::function<bool(Handle&)>& change, bool giveUp = false,
                                          int first = kOpGetFirst, int next = kOpGetNext) {
  Child child([&](Child& self) {
    Handle h;
    if (self.receive() != 'c' || h.open(path) != 0) return 1;
    if (!change(h)) return 2;
    self.send('C');
    self.receive();
    return 0;
  });
  Handle h(settings);
  std::vector<std::string> after;
  std::string r;
  EXPECT_EQ(h.open(path), 0);
  EXPECT_EQ(h.read(first, r), 0);
  for (int i = 0; i < before; ++i) EXPECT_EQ(h.read(next, r), 0);
  child.send('c');
  EXPECT_EQ(child.receive(), 'C');
  for (int st = h.read(next, r); st == 0; st = h.read(next, r)) {
    after.push_back(r);
    if (giveUp && after.size() == 1) releaseHeldReads();
  }
  child.send('x');
  EXPECT_EQ(child.reap(), 0);
  return after;
}

TEST_P(Locks, ScanSeesAnotherProcessesChanges) {
  // Read-ahead off: every next call reads the file as it is now.
  Settings exact = fastSettings();
  exact.readAhead = false;
  const auto after = walkAcrossCommit(path, exact, 0, [](Handle& h) {
    std::string r;
    return h.insert("Bzzzzzzzzz") != 0 &&  // B exists: refused
           h.read(kOpGetEqual, r, 0, "C") == 0 && h.run(kOpDelete, r) == 0 && h.insert("Dddddddddd") == 0;
  });
  // C deleted, D inserted by the other process.
  EXPECT_EQ(after, (std::vector<std::string>{"Bbbbbbbbbb", "Dddddddddd"}));
}

// Rewrites record B as "Bchanged!!" through `h`.
bool changeB(Handle& h) {
  std::string r;
  if (h.read(kOpGetEqual, r, 0, "B") != 0) return false;
  r = "Bchanged!!";
  return h.run(kOpUpdate, r) == 0;
}

TEST_P(Locks, ReadAheadRowsNeverOutliveAnotherProcessesCommit) {
  // Read-ahead on: the rows the handle fetched ahead are dropped as soon as
  // the other process commits, with no delay to wait out.
  Child child([&](Child& self) {
    Handle h;
    if (self.receive() != 'u' || h.open(path) != 0) return 1;
    std::string r;
    if (!changeB(h)) return 2;
    if (h.read(kOpGetEqual, r, 0, "C") != 0 || h.run(kOpDelete, r) != 0) return 4;
    self.send('U');
    if (self.receive() != 'h' || h.read(kOpGetEqual, r, 0, "H") != 0) return 5;
    r = "Hchanged!!";
    if (h.run(kOpUpdate, r) != 0) return 6;
    self.send('H');
    self.receive();
    return 0;
  });
  Handle h;
  ASSERT_EQ(h.open(path), 0);
  std::string r;
  ASSERT_EQ(h.read(kOpGetFirst, r), 0);  // fetches the rows after A too
  EXPECT_EQ(r[0], 'A');
  child.send('u');
  ASSERT_EQ(child.receive(), 'U');
  ASSERT_EQ(h.read(kOpGetNext, r), 0);
  EXPECT_EQ(r, "Bchanged!!");
  EXPECT_EQ(h.read(kOpGetNext, r), status::kEndOfFile);  // C is gone
  // A batch fetched by a sequential read is dropped the same way.
  for (const char* key : {"E", "F", "G", "H", "I", "J", "K"}) ASSERT_EQ(h.insert(std::string(key) + "........."), 0);
  std::string order;
  ASSERT_EQ(h.read(kOpGetFirst, r), 0);
  for (int i = 0; i < 4; ++i) {  // B, E, F from the first read's rows, then G fetches the rest
    ASSERT_EQ(h.read(kOpGetNext, r), 0);
    order += r[0];
  }
  EXPECT_EQ(order, "BEFG");
  child.send('h');
  ASSERT_EQ(child.receive(), 'H');
  ASSERT_EQ(h.read(kOpGetNext, r), 0);
  EXPECT_EQ(r, "Hchanged!!");
  child.send('x');
  EXPECT_EQ(child.reap(), 0);
}

TEST_P(Locks, AHeldReadTransactionSeesCommitsAndIsGivenUp) {
  // Reads sharing one read transaction see another process's commit at the
  // next call, and go on after the transaction was given up.
  Settings held;
  held.holdReads = true;
  Child child([&](Child& self) {
    Handle h;
    if (self.receive() != 'u' || h.open(path) != 0) return 1;
    std::string r;
    if (!changeB(h)) return 2;
    self.send('U');
    if (self.receive() != 'd' || h.read(kOpGetEqual, r, 0, "A") != 0 || h.run(kOpDelete, r) != 0) return 4;
    self.send('D');
    self.receive();
    return 0;
  });
  Handle h(held);
  ASSERT_EQ(h.open(path), 0);
  std::string r;
  ASSERT_EQ(h.read(kOpGetEqual, r, 0, "A"), 0);
  ASSERT_EQ(h.read(kOpGetEqual, r, 0, "C"), 0);  // from the same read transaction
  child.send('u');
  ASSERT_EQ(child.receive(), 'U');
  ASSERT_EQ(h.read(kOpGetEqual, r, 0, "B"), 0);
  EXPECT_EQ(r, "Bchanged!!");
  releaseHeldReads();
  ASSERT_EQ(h.read(kOpGetFirst, r), 0);
  EXPECT_EQ(r[0], 'A');
  child.send('d');
  ASSERT_EQ(child.receive(), 'D');
  EXPECT_EQ(h.read(kOpGetEqual, r, 0, "A"), status::kKeyNotFound);
  ASSERT_EQ(h.read(kOpGetFirst, r), 0);
  EXPECT_EQ(r[0], 'B');
  child.send('q');
  EXPECT_EQ(child.reap(), 0);
}

TEST_P(Locks, AWalkStepsOnInAHeldReadAndSeesAnotherProcessesCommit) {
  // In a held read transaction the walk after a positioning read steps its
  // statement row by row: a commit of another process between two steps is
  // seen at the next one, and the walk goes on after the transaction was
  // given up.
  {
    Handle setup;
    ASSERT_EQ(setup.open(path), 0);
    for (const char* r : {"Eeeeeeeeee", "Ffffffffff", "Gggggggggg"}) ASSERT_EQ(setup.insert(r), 0);
  }
  Settings held;
  held.holdReads = true;
  const auto after = walkAcrossCommit(
      path, held, 1,
      [](Handle& h) {
        std::string r;
        if (h.read(kOpGetEqual, r, 0, "C") != 0 || h.run(kOpDelete, r) != 0) return false;
        if (h.read(kOpGetEqual, r, 0, "E") != 0) return false;
        r = "Echanged!!";
        return h.run(kOpUpdate, r) == 0;
      },
      true);
  EXPECT_EQ(after, (std::vector<std::string>{"Echanged!!", "Ffffffffff", "Gggggggggg"}));  // C is gone
}

TEST_P(Locks, AStoredOrderWalkSeesAnotherProcessesCommitBetweenTwoSteps) {
  // The rows a walk in stored order read ahead (in batches, or row by row
  // in a held read transaction) are never served once another process has
  // committed: the next step reads the file as it is.
  {
    Handle setup;
    ASSERT_EQ(setup.open(path), 0);
    for (char c = 'D'; c <= 'J'; ++c) ASSERT_EQ(setup.insert(std::string(10, c)), 0);
  }
  Settings held = fastSettings();
  held.holdReads = true;
  // Each round rewrites a record ahead of the walk (the first round the one
  // its first read fetched with it), deletes one and adds one at the end.
  struct Round {
    Settings settings;
    const char* rewritten;
    const char* deleted;
    const char* added;
    std::vector<std::string> after;  // the records the walk reads after the commit
  };
  const std::vector<Round> rounds = {
      {fastSettings(), "D", "F", "Zzzzzzzzzz",
       {"Dchanged!!", "EEEEEEEEEE", "GGGGGGGGGG", "HHHHHHHHHH", "IIIIIIIIII", "JJJJJJJJJJ", "Zzzzzzzzzz"}},
      {held, "E", "H", "Yyyyyyyyyy",
       {"Dchanged!!", "Echanged!!", "GGGGGGGGGG", "IIIIIIIIII", "JJJJJJJJJJ", "Zzzzzzzzzz", "Yyyyyyyyyy"}},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.settings.holdReads ? "held reads" : "read ahead");
    const auto after = walkAcrossCommit(
        path, round.settings, 2,
        [&round](Handle& h) {
          std::string r;
          if (h.read(kOpGetEqual, r, 0, round.rewritten) != 0) return false;
          r = std::string(round.rewritten) + "changed!!";
          if (h.run(kOpUpdate, r) != 0 || h.read(kOpGetEqual, r, 0, round.deleted) != 0 ||
              h.run(kOpDelete, r) != 0) {
            return false;
          }
          return h.insert(round.added) == 0;
        },
        false, kOpStepFirst, kOpStepNext);
    EXPECT_EQ(after, round.after);
  }
}

TEST_P(Locks, ReplacingAFileInUseIsRefused) {
  {
    Handle h;
    ASSERT_EQ(h.open(path), 0);
    EXPECT_EQ(createFile(path, makeSpec(10, {seg(1, 1)})), status::kFileLocked);
  }
  // (No connection of the test may be open across the fork: SQLite keeps
  // per-process lock bookkeeping that a child must not inherit.)
  Child child([&](Child& self) {
    Handle other;
    if (other.open(path) != 0) return 1;
    std::string r;
    other.read(kOpGetFirst, r);
    self.send('O');
    self.receive();
    return 0;
  });
  ASSERT_EQ(child.receive(), 'O');
  EXPECT_EQ(createFile(path, makeSpec(10, {seg(1, 1)})), status::kFileLocked);
  child.send('x');
  EXPECT_EQ(child.reap(), 0);
  EXPECT_EQ(createFile(path, makeSpec(10, {seg(1, 1)})), 0);
}

// An update that releases the handle's lock fails as a whole when the lock
// cannot be dropped: it never leaves the record changed and the lock held
// by a handle that believes it released.
TEST_P(SqliteLocks, UpdateThatCannotDropItsLockFails) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Locks stay once record B has changed (inside the update, before its commit).
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER keep_locks BEFORE DELETE ON locks"
                         " WHEN NOT EXISTS (SELECT 1 FROM records WHERE data = X'42626262626262626262')"
                         " BEGIN SELECT RAISE(ABORT, 'kept'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  Handle h;
  ASSERT_EQ(h.open(path), 0);
  std::string r;
  ASSERT_EQ(h.read(kOpGetEqual + kBiasLockNoWait, r, 0, "B"), 0);
  r[9] = 'X';
  EXPECT_NE(h.run(kOpUpdate, r), 0);
  Handle other;
  ASSERT_EQ(other.open(path), 0);
  ASSERT_EQ(other.read(kOpGetEqual, r, 0, "B"), 0);
  EXPECT_EQ(r, "Bbbbbbbbbb");
}

INSTANTIATE_TEST_SUITE_P(Engines, Locks, ::testing::Values(Engine::Sqlite, Engine::Server), engineName);
INSTANTIATE_TEST_SUITE_P(Engine, SqliteLocks, ::testing::Values(Engine::Sqlite), engineName);

}  // namespace
}  // namespace platform::recordengine
