// Scan of a record file in key order: the engine's Get First + Get Next
// against one plain SQLite SELECT ... ORDER BY over the same file.
// Usage: bench_record_scan [records [read-ahead 0|1]]   (default 1,000,000, read-ahead on)
// With read-ahead on, every row served from a batch is first checked against
// the file's change counter (the WAL index header), as in real use.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/recordengine/btrieve_call.h"
#include "tools/bench/bench_common.h"

namespace re = platform::recordengine;

namespace {

// 80 bytes is ten 8-byte words, which sumOf adds up exactly.
constexpr int kRecordLength = 80;
// The key is the first 20 bytes: 12 random characters, then an 8-digit serial.
constexpr int kKeyLength = 20;

void check(int status, const char* what) {
  if (status != 0) {
    std::fprintf(stderr, "%s failed with status %d\n", what, status);
    std::exit(1);
  }
}

// One key without the duplicates flag; every insert happens inside a single transaction.
void build(const std::string& path, long count) {
  re::FileSpec spec;
  spec.recordLength = kRecordLength;
  re::KeySegmentSpec key;
  key.position = 1;
  key.length = kKeyLength;
  spec.segments.push_back(key);
  std::string bytes = re::encodeSpec(spec);
  std::string name = path;
  uint32_t length = static_cast<uint32_t>(bytes.size());
  re::PositionBlock creator;
  check(re::btrv(re::kOpCreate, creator, bytes.data(), length, name.data(), static_cast<uint32_t>(name.size()), 0),
        "create");
  re::BtrieveCall file;
  check(file.open(path), "open");
  uint32_t none = 0;
  check(file.execute(re::kOpBeginTransaction, nullptr, none), "begin");
  bench::Rng rng(20240501);
  char record[kRecordLength];
  for (long i = 0; i < count; ++i) {
    // A random key head and a serial tail: unique keys in random order.
    bench::fillText(rng, record, 12);
    // The serial alone keeps keys distinct for up to 100,000,000 records; snprintf's NUL lands on
    // byte 20, which the next fillText overwrites.
    std::snprintf(record + 12, 9, "%08u", static_cast<unsigned>(i % 100000000));
    bench::fillText(rng, record + kKeyLength, kRecordLength - kKeyLength);
    uint32_t n = kRecordLength;
    check(file.execute(re::kOpInsert, record, n), "insert");
  }
  check(file.execute(re::kOpEndTransaction, nullptr, none), "end");
}

// The sum does not depend on row order, so equal sums show the same record contents, not the same
// order.
uint64_t sumOf(const char* record) {
  uint64_t sum = 0;
  for (int i = 0; i < kRecordLength; i += 8) {
    uint64_t v;
    // memcpy reads each word without assuming alignment.
    std::memcpy(&v, record + i, 8);
    sum += v;
  }
  return sum;
}

// Rows are read on key 0 from Get First until a status other than 0; the time covers opening and
// closing with the given settings.
double scanEngine(const std::string& path, const re::Settings& settings, long& rows, uint64_t& sum) {
  const auto start = std::chrono::steady_clock::now();
  re::BtrieveCall file(settings);
  check(file.open(path), "open");
  file.setKeyNumber(0);
  char record[kRecordLength];
  rows = 0;
  sum = 0;
  uint32_t n = kRecordLength;
  for (int st = file.execute(re::kOpGetFirst, record, n); st == 0; st = file.execute(re::kOpGetNext, record, n)) {
    ++rows;
    sum += sumOf(record);
    // n is set back to the record length before the next Get Next.
    n = kRecordLength;
  }
  // End of file is the expected stop; any other status ends the process through check.
  if (file.status() != re::status::kEndOfFile) check(file.status(), "get next");
  file.close();
  return bench::secondsSince(start);
}

double scanPlain(const std::string& path, long& rows, uint64_t& sum) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::exit(1);
  // The same page cache as the engine's connections, so that only the
  // engine's own work is measured.
  sqlite3_exec(db, "PRAGMA cache_size=-8192", nullptr, nullptr, nullptr);
  sqlite3_stmt* s = nullptr;
  // SQLite reads the engine's own file; ordering by k0 follows the key the engine walks.
  sqlite3_prepare_v2(db, "SELECT data FROM records ORDER BY k0", -1, &s, nullptr);
  char record[kRecordLength];
  rows = 0;
  sum = 0;
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::memcpy(record, sqlite3_column_blob(s, 0), kRecordLength);
    ++rows;
    sum += sumOf(record);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return bench::secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: bench_record_scan [RECORDS [READ_AHEAD]]   (default 1,000,000 records, read-ahead 1: on)\n"
      "Walks RECORDS records through the engine (Get First, Get Next) and plain SQLite.\n";
  const bench::CommandLine line = bench::ReadCommandLine(argc, argv, kUsage, {}, 2);
  const long count = line.words.empty() ? 1000000 : bench::PositiveNumber(line.words[0], "RECORDS", kUsage);
  re::Settings settings;
  if (line.words.size() > 1) {
    // Only "0" or "1" is accepted; without a second word the Settings default stays.
    if (line.words[1] != "0" && line.words[1] != "1") bench::Refuse("READ_AHEAD is 0 or 1", kUsage);
    settings.readAhead = line.words[1] == "1";
  }
  bench::Scratch dir("bench-scan");
  const std::string path = dir.file("Scan.qf");
  const auto start = std::chrono::steady_clock::now();
  // Building is timed and printed apart and is not part of the ratio.
  build(path, count);
  std::printf("built %ld records of %d bytes in %.2f s\n", count, kRecordLength, bench::secondsSince(start));

  double bestEngine = 1e9, bestPlain = 1e9;
  // Each round scans with the engine and then with plain SQLite; the best time of each side
  // counts.
  for (int round = 0; round < 3; ++round) {
    long rowsE = 0, rowsP = 0;
    uint64_t sumE = 0, sumP = 0;
    bestEngine = std::min(bestEngine, scanEngine(path, settings, rowsE, sumE));
    bestPlain = std::min(bestPlain, scanPlain(path, rowsP, sumP));
    // Both scans must return every built record with equal sums, else the program stops with
    // status 1.
    if (rowsE != count || rowsP != count || sumE != sumP) {
      std::fprintf(stderr, "scans disagree: %ld/%ld rows\n", rowsE, rowsP);
      return 1;
    }
  }
  const double ratio = bestEngine / bestPlain;
  std::printf("engine Get First + Get Next: %.3f s (%.0f ns/record, read-ahead %s)\n", bestEngine,
              bestEngine * 1e9 / count, settings.readAhead ? "on, checked against each commit" : "off");
  std::printf("plain SELECT ... ORDER BY:   %.3f s (%.0f ns/record)\n", bestPlain, bestPlain * 1e9 / count);
  std::printf("ratio %.2f (target at most 3.00): %s\n", ratio, ratio <= 3.0 ? "met" : "NOT MET");
  // Status 2 marks a missed target; status 1 marks disagreeing scans or a failed call.
  return ratio <= 3.0 ? 0 : 2;
}
