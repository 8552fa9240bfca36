// Step next extended: the records of a stored-order walk that pass a filter,
// in batches, with the currency a walk of single steps would leave.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/recordengine/extended_step.h"
#include "tests/platform/recordengine/engine_fixture.h"

namespace platform::recordengine::testing {
namespace {

// 20-byte records: key 0 "K001".. over bytes 1-4, a type in byte 5 and a
// date in bytes 6-11 (key 1, duplicates).
std::string record(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "K%03d%c2401%02d", n, n % 3 == 0 ? 'B' : 'P', n % 28 + 1);
  return rec(text, 20);
}

ExtendedFilter billsFrom(const std::string& from, std::uint16_t maxRecords, std::uint32_t maxExamined) {
  ExtendedFilter filter;
  filter.MaxRecords = maxRecords;
  filter.MaxExamined = maxExamined;
  filter.Terms.push_back({5, ExtendedCompare::Equal, "B"});
  filter.Terms.push_back({6, ExtendedCompare::GreaterOrEqual, from});
  return filter;
}

// One call: its status, the batch's records.
int stepExtended(Handle& h, const ExtendedFilter& filter, std::vector<std::string>& records,
                 std::size_t room = 4096) {
  std::string data = EncodeExtendedFilter(filter);
  data.resize(std::max(room, data.size()), '\0');
  const int st = h.run(kOpStepNextExtended, data);
  if (st == status::kOk || st == status::kEndOfFile) {
    const ExtendedBatch batch(data);
    EXPECT_TRUE(batch.Sound());
    for (std::string_view r : batch.Records()) records.emplace_back(r);
  }
  return st;
}

class ExtendedStep : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    path = dir.file("bills.qf");
    ASSERT_EQ(createFile(path, makeSpec(20, {seg(1, 4), seg(6, 6, kKeyFlagDuplicates)})), status::kOk);
    ASSERT_EQ(h.open(path), status::kOk);
    // Stored out of key order: the walk follows the order of storage.
    for (int n = 40; n >= 1; --n) ASSERT_EQ(h.insert(record(n)), status::kOk);
  }
  // Every record in stored order, by single steps.
  std::vector<std::string> stepped(Handle& handle) {
    std::vector<std::string> out;
    std::string r;
    for (int st = handle.read(kOpStepFirst, r); st == status::kOk; st = handle.read(kOpStepNext, r)) {
      out.push_back(r.substr(0, 20));
    }
    return out;
  }
  std::string path;
  Handle h;
};

TEST_P(ExtendedStep, BatchesHoldTheFilteredWalkAndLeaveItsCurrency) {
  const ExtendedFilter filter = billsFrom("240110", 2, 7);
  std::vector<std::string> expected;
  const std::vector<std::string> all = stepped(h);
  for (std::size_t i = 1; i < all.size(); ++i) {
    if (filter.Passes(all[i].data(), all[i].size())) expected.push_back(all[i]);
  }
  ASSERT_FALSE(expected.empty());

  std::string r;
  ASSERT_EQ(h.read(kOpStepFirst, r), status::kOk);
  std::vector<std::string> got;
  int st = status::kOk;
  int calls = 0;
  for (; st == status::kOk && calls < 100; ++calls) {
    const std::size_t before = got.size();
    st = stepExtended(h, filter, got);
    EXPECT_LE(got.size() - before, 2u);
  }
  EXPECT_EQ(st, status::kEndOfFile);
  EXPECT_EQ(got, expected);
  EXPECT_GE(calls, 6);  // 39 records, at most 7 examined a call
  // Past the end: the end again, and no records.
  std::vector<std::string> none;
  EXPECT_EQ(stepExtended(h, filter, none), status::kEndOfFile);
  EXPECT_TRUE(none.empty());
}

TEST_P(ExtendedStep, AStepOrAKeyedReadGoesOnFromTheLastRecordExamined) {
  const std::vector<std::string> all = stepped(h);
  std::string r;
  ASSERT_EQ(h.read(kOpStepFirst, r), status::kOk);
  std::vector<std::string> got;
  // Five records examined: the handle stands on the sixth of the file.
  ASSERT_EQ(stepExtended(h, billsFrom("000000", 100, 5), got), status::kOk);
  ASSERT_EQ(h.read(kOpStepNext, r), status::kOk);
  EXPECT_EQ(r.substr(0, 20), all.at(6));
  // A record that fills the batch is the last examined.
  got.clear();
  ASSERT_EQ(stepExtended(h, billsFrom("000000", 1, 0), got), status::kOk);
  ASSERT_EQ(got.size(), 1u);
  const auto found = std::find(all.begin(), all.end(), got.at(0));
  ASSERT_NE(found, all.end());
  ASSERT_EQ(h.read(kOpStepPrevious, r), status::kOk);
  EXPECT_EQ(r.substr(0, 20), *(found - 1));
  ASSERT_EQ(h.read(kOpStepNext, r), status::kOk);
  EXPECT_EQ(r.substr(0, 20), got.at(0));
  // Its key is the current one of the handle's key: get next goes on by key.
  ASSERT_EQ(h.read(kOpGetEqual, r, 0, all.at(10).substr(0, 4)), status::kOk);
  got.clear();
  ASSERT_EQ(stepExtended(h, billsFrom("000000", 100, 3), got), status::kOk);
  char next[16];
  std::snprintf(next, sizeof next, "K%03d", std::stoi(all.at(13).substr(1, 3)) + 1);
  ASSERT_EQ(h.read(kOpGetNext, r, 0), status::kOk);
  EXPECT_EQ(r.substr(0, 4), next);
}

TEST_P(ExtendedStep, RecordsAddedByAnotherHandleBetweenCallsAreSeen) {
  Handle other;
  ASSERT_EQ(other.open(path), status::kOk);
  std::string r;
  ASSERT_EQ(h.read(kOpStepFirst, r), status::kOk);
  std::vector<std::string> got;
  ASSERT_EQ(stepExtended(h, billsFrom("000000", 100, 10), got), status::kOk);
  ASSERT_EQ(other.insert(rec("K900B240130", 20)), status::kOk);
  while (stepExtended(h, billsFrom("000000", 100, 10), got) == status::kOk) {
  }
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), rec("K900B240130", 20));
}

TEST_P(ExtendedStep, BadCallsGetClearStatuses) {
  std::vector<std::string> got;
  Handle fresh;
  ASSERT_EQ(fresh.open(path), status::kOk);
  EXPECT_EQ(stepExtended(fresh, billsFrom("000000", 5, 0), got), status::kInvalidPositioning);
  std::string r;
  ASSERT_EQ(h.read(kOpStepFirst, r), status::kOk);
  // Room for the descriptor but not for one record.
  ExtendedFilter small;
  small.MaxRecords = 5;
  small.Terms.push_back({5, ExtendedCompare::Equal, "B"});
  EXPECT_EQ(stepExtended(h, small, got, 16), status::kDataBufferTooShort);
  std::string shortBuffer(4, '\0');
  EXPECT_EQ(h.run(kOpStepNextExtended, shortBuffer), status::kDataBufferTooShort);
  EXPECT_EQ(h.run(kOpStepNextExtended + kBiasLockNoWait, shortBuffer), status::kInvalidOperation);
  // Faulty descriptors: each one byte off a good one.
  const std::string good = EncodeExtendedFilter(billsFrom("240101", 5, 0));
  struct Fault {
    const char* name;
    std::size_t at;
    char value;
  };
  const std::vector<Fault> faults = {{"no records", 2, 0},        {"too many terms", 8, 17},
                                     {"more terms than bytes", 8, 3}, {"position 0", 9, 0},
                                     {"length 0", 11, 0},          {"unknown comparison", 13, 9},
                                     {"length past the end", 0, 5}};
  for (const Fault& f : faults) {
    std::string data = good;
    data.at(f.at) = f.value;
    if (f.at == 0) data.at(1) = 0;
    data.resize(4096, '\0');
    EXPECT_EQ(h.run(kOpStepNextExtended, data), status::kIncorrectDescriptor) << f.name;
  }
  std::string trailing = good + "x";
  trailing.at(0) = static_cast<char>(trailing.size());
  trailing.resize(4096, '\0');
  EXPECT_EQ(h.run(kOpStepNextExtended, trailing), status::kIncorrectDescriptor);
}

INSTANTIATE_TEST_SUITE_P(Engines, ExtendedStep, ::testing::Values(Engine::Sqlite, Engine::Server), engineName);

// Eight records, the fifth cut short behind the engine's back.
void writeDamagedFile(const std::string& path) {
  ASSERT_EQ(createFile(path, makeSpec(20, {seg(1, 4)})), status::kOk);
  {
    Handle w;
    ASSERT_EQ(w.open(path), status::kOk);
    for (int n = 1; n <= 8; ++n) ASSERT_EQ(w.insert(record(n)), status::kOk);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "UPDATE records SET data = X'41' WHERE pos = 5", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// A record cut short behind the engine's back ends the batch before it; the
// next call reports it, as the single step that reaches it does.
TEST(ExtendedStepDamage, EndsTheBatchBeforeADamagedRecord) {
  ScratchDir dir;
  const std::string path = dir.file("damaged.qf");
  ASSERT_NO_FATAL_FAILURE(writeDamagedFile(path));
  Handle h;
  ASSERT_EQ(h.open(path), status::kOk);
  std::string r;
  ASSERT_EQ(h.read(kOpStepFirst, r), status::kOk);
  std::vector<std::string> got;
  ASSERT_EQ(stepExtended(h, billsFrom("000000", 100, 0), got), status::kOk);
  EXPECT_EQ(got, (std::vector<std::string>{record(3)}));
  EXPECT_EQ(stepExtended(h, billsFrom("000000", 100, 0), got), status::kNotARecordFile);
}

TEST(ExtendedStepDamage, LeavesTheHandleOnTheRecordBeforeIt) {
  ScratchDir dir;
  const std::string path = dir.file("damaged.qf");
  ASSERT_NO_FATAL_FAILURE(writeDamagedFile(path));
  Handle h;
  ASSERT_EQ(h.open(path), status::kOk);
  std::string r;
  ASSERT_EQ(h.read(kOpStepFirst, r), status::kOk);
  std::vector<std::string> got;
  ASSERT_EQ(stepExtended(h, billsFrom("000000", 100, 0), got), status::kOk);
  ASSERT_EQ(h.read(kOpStepPrevious, r), status::kOk);
  EXPECT_EQ(r.substr(0, 20), record(3));
}

TEST(ExtendedDescriptor, RoundTripsAndBatchesAreCheckedAgainstTheirLength) {
  const ExtendedFilter filter = billsFrom("240115", 300, 70000);
  const std::string bytes = EncodeExtendedFilter(filter);
  ExtendedFilter read;
  ASSERT_TRUE(DecodeExtendedFilter(bytes.data(), bytes.size(), read));
  EXPECT_EQ(read.MaxRecords, 300);
  EXPECT_EQ(read.MaxExamined, 70000u);
  ASSERT_EQ(read.Terms.size(), 2u);
  EXPECT_EQ(read.Terms[1].Value, "240115");
  EXPECT_FALSE(DecodeExtendedFilter(bytes.data(), bytes.size() - 1, read));
  // A term past the record's end fails it.
  EXPECT_FALSE(filter.Passes("K001B", 5));
  // Two records of 3 bytes; any byte short, or one too many, is unsound.
  const std::string batch = std::string("\x02\x00\x03\x00" "abc" "\x03\x00" "def", 12);
  EXPECT_EQ(ExtendedBatch(batch).Records().size(), 2u);
  EXPECT_FALSE(ExtendedBatch(batch.substr(0, 11)).Sound());
  EXPECT_FALSE(ExtendedBatch(batch + "x").Sound());
  EXPECT_TRUE(ExtendedBatch(batch.substr(0, 11)).Records().empty());
}

}  // namespace
}  // namespace platform::recordengine::testing
