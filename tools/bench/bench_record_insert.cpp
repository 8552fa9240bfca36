// Inserts into a sort work file (one 40-byte key with duplicates) through the
// engine against a plain SQLite bulk insert of the same rows in one
// transaction, into the same schema with the same settings.
// Usage: bench_record_insert [records]   (default 1,000,000)
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/recordengine/btrieve_call.h"
#include "tools/bench/bench_common.h"

namespace re = platform::recordengine;

namespace {

constexpr int kRecordLength = 120;
// The key is the first 40 bytes of each row, the same bytes insertPlain binds as k0.
constexpr int kKeyLength = 40;

// Any nonzero engine status ends the process with status 1.
void check(int status, const char* what) {
  if (status != 0) {
    std::fprintf(stderr, "%s failed with status %d\n", what, status);
    std::exit(1);
  }
}

// Sort keys as a report makes them: a few distinct leading columns, so many
// duplicates, then the rest of the row.
std::vector<char> makeRows(long count) {
  // All rows sit back to back in one buffer, row i at offset i x 120.
  std::vector<char> rows(static_cast<std::size_t>(count) * kRecordLength);
  bench::Rng rng(777);
  for (long i = 0; i < count; ++i) {
    char* r = rows.data() + i * kRecordLength;
    // The first 10 bytes hold a number from 0 to 4999 with leading zeros; snprintf's terminating
    // NUL lands on byte 10, which fillText overwrites next.
    std::snprintf(r, 11, "%010lu", static_cast<unsigned long>(rng.next() % 5000));
    bench::fillText(rng, r + 10, kRecordLength - 10);
    // The key ends up as 10 digits, 20 random characters and 10 spaces.
    std::memset(r + 30, ' ', 10);  // blank tail of the key: more duplicates
  }
  return rows;
}

// The time covers creating the file, opening it, every insert and closing it.
double insertEngine(const std::string& path, const std::vector<char>& rows, long count) {
  const auto start = std::chrono::steady_clock::now();
  re::FileSpec spec;
  spec.recordLength = kRecordLength;
  spec.fileFlags = re::kFileFlagWorkFile;
  re::KeySegmentSpec key;
  key.position = 1;
  key.length = kKeyLength;
  key.flags = re::kKeyFlagDuplicates;
  spec.segments.push_back(key);
  std::string bytes = re::encodeSpec(spec);
  std::string name = path;
  uint32_t length = static_cast<uint32_t>(bytes.size());
  re::PositionBlock creator;
  // The file is created through a separate position block and then opened through BtrieveCall.
  check(re::btrv(re::kOpCreate, creator, bytes.data(), length, name.data(), static_cast<uint32_t>(name.size()), 0),
        "create");
  re::BtrieveCall file;
  check(file.open(path), "open");
  char record[kRecordLength];
  for (long i = 0; i < count; ++i) {
    // Each row is copied into a local buffer and n set afresh, since execute takes a non-const
    // record and a length variable.
    std::memcpy(record, rows.data() + i * kRecordLength, kRecordLength);
    uint32_t n = kRecordLength;
    check(file.execute(re::kOpInsert, record, n), "insert");
  }
  check(file.close(), "close");
  return bench::secondsSince(start);
}

// A failing statement prints its SQL with SQLite's message and ends the process with status 1.
void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The time covers opening, creating the schema, all inserts in one transaction, COMMIT and
// closing.
double insertPlain(const std::string& path, const std::vector<char>& rows, long count) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
  // cache_size=-8192 asks for 8192 KiB of page cache; the index on (k0, pos) orders equal keys by
  // insertion order; BEGIN opens the transaction that COMMIT closes after the loop.
  exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; PRAGMA cache_size=-8192;"
           "CREATE TABLE records(pos INTEGER PRIMARY KEY, data BLOB NOT NULL, k0 BLOB);"
           "CREATE INDEX records_k0 ON records(k0, pos); BEGIN");
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO records(data, k0) VALUES(?1, ?2)", -1, &s, nullptr);
  for (long i = 0; i < count; ++i) {
    const char* r = rows.data() + i * kRecordLength;
    // SQLITE_STATIC is allowed because the rows vector outlives each step.
    sqlite3_bind_blob(s, 1, r, kRecordLength, SQLITE_STATIC);
    sqlite3_bind_blob(s, 2, r, kKeyLength, SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_DONE) std::exit(1);
    // Reset readies the statement for the next row, whose bindings replace these.
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  exec(db, "COMMIT");
  sqlite3_close(db);
  return bench::secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: bench_record_insert [RECORDS]   (default 1,000,000)\n"
      "Inserts RECORDS rows into a sort work file through the engine and into plain SQLite.\n";
  // No options, at most one plain word.
  const bench::CommandLine line = bench::ReadCommandLine(argc, argv, kUsage, {}, 1);
  const long count = line.words.empty() ? 1000000 : bench::PositiveNumber(line.words[0], "RECORDS", kUsage);
  const std::vector<char> rows = makeRows(count);
  // Best of three rounds each; 1e9 seconds is only a starting value for the minimum.
  double bestEngine = 1e9, bestPlain = 1e9;
  for (int round = 0; round < 3; ++round) {
    // A new scratch folder each round, removed at the end of the iteration, so every round starts
    // with no files.
    bench::Scratch dir("bench-insert");
    bestEngine = std::min(bestEngine, insertEngine(dir.file("RUN01.SRT"), rows, count));
    bestPlain = std::min(bestPlain, insertPlain(dir.file("plain.db"), rows, count));
  }
  const double ratio = bestEngine / bestPlain;
  // Nanoseconds per record: 2.5 s for 1,000,000 records prints 2500.
  std::printf("engine inserts into a work file: %.3f s (%.0f ns/record)\n", bestEngine, bestEngine * 1e9 / count);
  std::printf("plain SQLite bulk insert:        %.3f s (%.0f ns/record)\n", bestPlain, bestPlain * 1e9 / count);
  std::printf("ratio %.2f (target at most 3.00): %s\n", ratio, ratio <= 3.0 ? "met" : "NOT MET");
  // Status 2 marks a missed target; failures end earlier with status 1.
  return ratio <= 3.0 ? 0 : 2;
}
