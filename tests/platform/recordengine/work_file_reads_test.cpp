// A work file read in key order while all its inserts are still gathered is
// served from memory: every sequence of operations must give the same
// statuses, records, keys and positions as the same sequence on a file whose
// gathered inserts are written at the first read.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/recordengine/record_engine.h"
#include "tests/platform/recordengine/engine_fixture.h"

namespace platform::recordengine {
namespace {

using namespace testing;

constexpr uint16_t kLength = 12;
constexpr int kRecords = 30;

// Marks an operation of a step that is no engine operation.
constexpr int kUpdateCurrent = -1;  // update the record last read, byte 5 set to 'U'
constexpr int kDirectToPosition = -2;  // get direct at the position last asked for

struct Step {
  Step(int op, int keyNumber = 0, std::string key = {}, std::string record = {}, bool otherHandle = false,
       std::size_t capacity = 64)
      : op(op), keyNumber(keyNumber), key(std::move(key)), record(std::move(record)), otherHandle(otherHandle),
        capacity(capacity) {}
  int op;
  int keyNumber;
  std::string key;     // put into the key buffer first
  std::string record;  // the record of an insert
  bool otherHandle;    // run on a second handle of the same file
  std::size_t capacity;
};

// Records with key 0 in bytes 1-4 (five values, each many times, in no
// order) and key 1 in bytes 9-12 (the serial): 30 of them.
std::vector<std::string> records() {
  std::vector<std::string> out;
  for (int i = 0; i < kRecords; ++i) {
    char r[kLength + 1];
    std::snprintf(r, sizeof r, "k%03d-%03d%04d", (i * 7) % 5, i, 9000 - i);
    out.emplace_back(r, kLength);
  }
  return out;
}

std::vector<Step> reads(int op, int count) { return std::vector<Step>(static_cast<std::size_t>(count), Step{op}); }

std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

struct Case {
  Case(const char* name, std::vector<Step> steps, std::size_t gatherBytes = 1 << 20, bool servedWhole = false)
      : name(name), steps(std::move(steps)), gatherBytes(gatherBytes), servedWhole(servedWhole) {}
  const char* name;
  std::vector<Step> steps;
  std::size_t gatherBytes;
  bool servedWhole;  // every read is served without writing the rows
};

// Runs the inserts and `steps`; answers one line per step: its status, the
// record and the key buffer it gave back.
std::vector<std::string> transcript(const std::string& path, const Case& c, bool inMemory, int64_t* storedAfter) {
  Settings settings = fastSettings();
  settings.workInsertBytes = c.gatherBytes;
  settings.readGatheredInMemory = inMemory;
  EXPECT_EQ(createFile(path, makeSpec(kLength, {seg(1, 4, kKeyFlagDuplicates), seg(9, 4, kKeyFlagDuplicates)},
                                      kFileFlagWorkFile)),
            0);
  Handle h(settings);
  Handle other(settings);
  EXPECT_EQ(h.open(path), 0);
  for (const std::string& r : records()) EXPECT_EQ(h.insert(r), 0);
  std::vector<std::string> lines;
  std::string lastRead, lastPosition;
  for (const Step& step : c.steps) {
    Handle& on = step.otherHandle ? other : h;
    if (step.otherHandle && !other.block().isOpen()) {
      EXPECT_EQ(other.open(path), 0);
    }
    std::string data(step.capacity, '\0');
    int op = step.op;
    if (op == kOpInsert) {
      data = step.record;
    } else if (op == kUpdateCurrent) {
      op = kOpUpdate;
      data = lastRead;
      if (data.size() > 4) data[4] = 'U';
    } else if (op == kDirectToPosition) {
      op = kOpGetDirect;
      data.replace(0, 4, lastPosition);
    }
    if (!step.key.empty()) on.setKey(step.key);
    const int st = on.run(op, data, step.keyNumber);
    if (op == kOpGetPosition && st == 0) lastPosition = data.substr(0, 4);
    if (st == 0 && data.size() == kLength && op != kOpInsert && op != kOpUpdate) lastRead = data;
    lines.push_back(std::to_string(op) + ": " + std::to_string(st) + " " + data + " [" + on.key(4) + "]");
  }
  if (storedAfter != nullptr) {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM records", -1, &s, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(s), SQLITE_ROW);
    *storedAfter = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
  }
  // Whatever the path, the file ends up as a file of all its records read
  // once more from the start.
  std::string r(64, '\0');
  for (int st = h.run(kOpGetFirst, r); st == 0; st = h.run(kOpGetNext, r)) {
    lines.push_back("again: " + r);
    r.assign(64, '\0');
  }
  EXPECT_EQ(h.close(), 0);
  if (other.block().isOpen()) {
    EXPECT_EQ(other.close(), 0);
  }
  return lines;
}

class WorkFileReads : public ::testing::Test {
 protected:
  ScratchDir dir;
};

TEST_F(WorkFileReads, FromMemoryAsFromTheWrittenFile) {
  const Step first{kOpGetFirst};
  const Step position{kOpGetPosition};
  const Case cases[] = {
      {"ToTheEndAndPastIt", join({{first}, reads(kOpGetNext, kRecords + 1), {Step{kOpGetPrevious}}}), 1 << 20,
       false},
      {"OnlyFirstAndNext", join({{first}, reads(kOpGetNext, kRecords + 2)}), 1 << 20, true},
      {"KeysOnly", join({{Step{kOpGetFirst + kBiasKeyOnly}}, reads(kOpGetNext + kBiasKeyOnly, 5), {first},
                         reads(kOpGetNext, 3)}),
       1 << 20, true},
      {"FirstAgainMidway", join({{first}, reads(kOpGetNext, 7), {first}, reads(kOpGetNext, 4)}), 1 << 20, true},
      {"PositionMidway",
       join({{first}, reads(kOpGetNext, 8), {position}, reads(kOpGetNext, 3), {Step{kDirectToPosition}},
             reads(kOpGetNext, 3)})},
      {"PositionAfterTheEnd", join({{first}, reads(kOpGetNext, kRecords), {position}, reads(kOpGetNext, 1)})},
      {"PreviousMidway", join({{first}, reads(kOpGetNext, 6), reads(kOpGetPrevious, 3), reads(kOpGetNext, 5)})},
      {"UpdateMidway", join({{first}, reads(kOpGetNext, 4), {Step{kUpdateCurrent}}, reads(kOpGetNext, 3),
                             {Step{kUpdateCurrent}}})},
      {"DeleteMidway", join({{first}, reads(kOpGetNext, 9), {Step{kOpDelete}}, reads(kOpGetNext, 3)})},
      {"InsertAfterReadsStarted",
       join({{first}, reads(kOpGetNext, 5), {Step{kOpInsert, 0, {}, "k002-new0001"}}, reads(kOpGetNext, 4)})},
      {"SearchMidway", join({{first}, reads(kOpGetNext, 2), {Step{kOpGetEqual, 0, "k003"}}, reads(kOpGetNext, 4)})},
      {"OtherKeyMidway", join({{first}, reads(kOpGetNext, 3), {Step{kOpGetNext, 1}}, {Step{kOpGetFirst, 1}},
                               reads(kOpGetNext, 2)})},
      {"LockedReadMidway",
       join({{first}, reads(kOpGetNext, 3), {Step{kOpGetNext + kBiasLockNoWait}}, reads(kOpGetNext, 2)})},
      {"TransactionMidway", join({{first}, reads(kOpGetNext, 3), {Step{kOpBeginTransaction}}, reads(kOpGetNext, 1),
                                  {Step{kUpdateCurrent}}, {Step{kOpEndTransaction}}, reads(kOpGetNext, 2)})},
      {"StatMidway", join({{first}, reads(kOpGetNext, 2), {Step{kOpStat}}, reads(kOpGetNext, 2)})},
      {"BufferTooShortFirst",
       join({{Step{kOpGetFirst, 0, {}, {}, false, 4}}, reads(kOpGetNext, 2), {first}, reads(kOpGetNext, 2)})},
      {"AnotherHandleComesBetween",
       join({{first}, reads(kOpGetNext, 4), {Step{kOpInsert, 0, {}, "k001-oth0001", true}},
             {Step{kOpGetFirst, 0, {}, {}, true}}, reads(kOpGetNext, 4)})},
      {"AnotherHandleOnlyReads",
       join({{first}, reads(kOpGetNext, 2), {Step{kOpGetEqual, 0, "k004", {}, true}}, reads(kOpGetNext, 3)})},
      // Full after a few records: some are written before the reads, and
      // every read goes to the file.
      {"GatheringFilledEarly", join({{first}, reads(kOpGetNext, kRecords + 1)}), 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t storedServed = -1;
    const auto served = transcript(dir.file(std::string(c.name) + "-memory.SRT"), c, true, &storedServed);
    const auto written = transcript(dir.file(std::string(c.name) + "-written.SRT"), c, false, nullptr);
    EXPECT_EQ(served, written);
    // Reads that only go on in key order never wrote the rows.
    if (c.servedWhole) {
      EXPECT_EQ(storedServed, 0);
    }
  }
}

// The record an insert or a read from memory made current is compared, at
// its update or delete, with the record as the handle last had it, as after
// any read: one nobody changed is updated or deleted at once, one another
// handle changed meanwhile is refused.
TEST_F(WorkFileReads, TheCurrentRecordOfGatheredRowsIsUpdatedAsAnyOther) {
  const auto spec = makeSpec(kLength, {seg(1, 4, kKeyFlagDuplicates), seg(9, 4, kKeyFlagDuplicates)}, kFileFlagWorkFile);
  const std::vector<std::string> all = records();
  const std::string path = dir.file("Current.SRT");
  ASSERT_EQ(createFile(path, spec), 0);
  {
    Handle h;
    ASSERT_EQ(h.open(path), 0);
    // An insert made current, then one that leaves the currency as it is.
    ASSERT_EQ(h.insert(all[0]), 0);
    ASSERT_EQ(h.insert(all[1], -1), 0);
    std::string r = all[0];
    r[4] = 'U';
    EXPECT_EQ(h.run(kOpUpdate, r), 0);
    // Reads from memory of a new gathering.
    for (std::size_t i = 2; i < all.size(); ++i) ASSERT_EQ(h.insert(all[i]), 0);
    std::string got;
    ASSERT_EQ(h.read(kOpGetFirst, got), 0);
    ASSERT_EQ(h.read(kOpGetNext, got), 0);
    const std::string updated = got.replace(4, 1, "V");
    EXPECT_EQ(h.run(kOpUpdate, got), 0);
    ASSERT_EQ(h.read(kOpGetNext, got), 0);
    const std::string deleted = got;
    EXPECT_EQ(h.run(kOpDelete, got), 0);
    std::vector<std::string> stored;
    for (int st = h.read(kOpGetFirst, got, 1); st == 0; st = h.read(kOpGetNext, got, 1)) stored.push_back(got);
    EXPECT_EQ(stored.size(), all.size() - 1);
    EXPECT_NE(std::find(stored.begin(), stored.end(), r), stored.end());
    EXPECT_NE(std::find(stored.begin(), stored.end(), updated), stored.end());
    EXPECT_EQ(std::find(stored.begin(), stored.end(), deleted), stored.end());
  }
  const std::string shared = dir.file("Shared.SRT");
  ASSERT_EQ(createFile(shared, spec), 0);
  Handle h, other;
  ASSERT_EQ(h.open(shared), 0);
  ASSERT_EQ(other.open(shared), 0);
  for (const std::string& r : all) ASSERT_EQ(h.insert(r), 0);
  std::string got, theirs;
  ASSERT_EQ(h.read(kOpGetFirst, got), 0);
  ASSERT_EQ(h.read(kOpGetNext, got), 0);  // served from memory
  ASSERT_EQ(other.read(kOpGetEqual, theirs, 1, got.substr(8, 4)), 0);
  theirs[4] = 'O';
  ASSERT_EQ(other.run(kOpUpdate, theirs), 0);
  ASSERT_EQ(other.close(), 0);  // commits its write
  got[4] = 'H';
  EXPECT_EQ(h.run(kOpUpdate, got), status::kConflict);
}

// The gathered rows are sorted as the file's index orders keys: as unsigned
// bytes, equal keys in insertion order. Keys of several lengths, with bytes
// on both sides of 0x80 and long common beginnings.
TEST_F(WorkFileReads, SortedAsTheIndexOrdersKeys) {
  const char bytes[] = {'\x00', 'a', '\x7f', '\x80', '\xff'};
  std::mt19937 random(21);
  for (const uint16_t keyLength : {uint16_t{1}, uint16_t{3}, uint16_t{8}, uint16_t{9}, uint16_t{12}}) {
    SCOPED_TRACE(keyLength);
    std::vector<std::string> inserted;
    for (int i = 0; i < 300; ++i) {
      std::string r(16, 'a');
      for (std::size_t at = 0; at < keyLength; ++at) {
        // Mostly the same beginning: the last bytes decide.
        if (at + 3 >= keyLength || random() % 4 == 0) r[at] = bytes[random() % sizeof bytes];
      }
      r.replace(12, 4, le32(static_cast<uint32_t>(i)));
      inserted.push_back(r);
    }
    auto readBack = [&](const std::string& name, std::size_t gatherBytes) {
      const std::string path = dir.file(name);
      EXPECT_EQ(createFile(path, makeSpec(16, {seg(1, keyLength, kKeyFlagDuplicates)}, kFileFlagWorkFile)), 0);
      Settings settings = fastSettings();
      settings.workInsertBytes = gatherBytes;
      Handle h(settings);
      EXPECT_EQ(h.open(path), 0);
      for (const std::string& r : inserted) EXPECT_EQ(h.insert(r), 0);
      std::vector<std::string> out;
      std::string r;
      for (int st = h.read(kOpGetFirst, r); st == 0; st = h.read(kOpGetNext, r)) out.push_back(r);
      return out;
    };
    const auto fromMemory = readBack("memory-" + std::to_string(keyLength) + ".SRT", 1 << 20);
    const auto fromIndex = readBack("index-" + std::to_string(keyLength) + ".SRT", 0);
    EXPECT_EQ(fromMemory.size(), inserted.size());
    EXPECT_EQ(fromMemory, fromIndex);
  }
}

}  // namespace
}  // namespace platform::recordengine
