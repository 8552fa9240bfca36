// bench_cases_report [--office DIR] [--runs N]
//
// A sorted, subtotalled cases report over the large demo office (every case:
// responsible attorney with subtotals, client, case, fee and cost budget),
// run through the real report processor to a text file and to PDF: cases per
// second and the processor's peak memory (getrusage of the child), beside
// one SQLite query over the same case file that selects and sorts the same
// records and sums the budgets (decoded with substr()). The text report's
// total line and count line are checked against the query's sums.
//
// The office is generated into DIR when it is not there yet (about a minute
// for the large size) and kept for the next run; without --office a
// temporary folder is used and removed.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/kestrun/report_text.h"
#include "tools/bench/bench_common.h"
#include "tools/bench/bench_reports.h"

namespace {

namespace fs = std::filesystem;

struct QueryResult {
  double Seconds = 0;
  long Rows = 0;
  std::int64_t Fees = 0;
  std::int64_t Costs = 0;
};

// The same records selected and sorted by SQLite (attorney, client, case).
QueryResult sqliteQuery(const std::string& office) {
  sqlite3* db = nullptr;
  const std::string path = office + "/YCase.qf";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    throw std::runtime_error("cannot open " + path);
  }
  const char* sql =
      "SELECT substr(data,92,4) AS atty, substr(data,5,7), substr(data,12,7), substr(data,147,6), substr(data,153,6)"
      " FROM records ORDER BY atty, substr(data,5,14)";
  QueryResult result;
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  while (sqlite3_step(statement) == SQLITE_ROW) {
    ++result.Rows;
    result.Fees += bench::PackedValue(static_cast<const unsigned char*>(sqlite3_column_blob(statement, 3)), 6);
    result.Costs += bench::PackedValue(static_cast<const unsigned char*>(sqlite3_column_blob(statement, 4)), 6);
  }
  sqlite3_finalize(statement);
  result.Seconds = bench::secondsSince(start);
  sqlite3_close(db);
  return result;
}

// The text report ends with its total line above the "=" rule and the count
// line; both must agree with the query.
bool reportAgrees(const std::string& path, const QueryResult& query) {
  using kestrun::testing::Money;
  const std::vector<std::string> lines = kestrun::testing::FileLines(path);
  const std::string count = std::to_string(query.Rows) + " records printed.";
  if (lines.empty() || lines.back() != count) return false;
  return kestrun::testing::TotalAmounts(lines) == std::vector<std::string>{Money(query.Fees), Money(query.Costs)};
}

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: bench_cases_report [--office DIR] [--runs N]\n"
      "A sorted, subtotalled cases report of the large demo office through the processor (text and\n"
      "PDF) beside one SQLite query. The office is generated into DIR when missing and kept.\n";
  const bench::CommandLine options = bench::ReadCommandLine(argc, argv, kUsage, {"--office", "--runs"});
  const int runs = static_cast<int>(bench::PositiveNumber(options.option("--runs", "1"), "--runs", kUsage));
  try {
    const bench::BenchOffice office(options.option("--office", ""), "bench-cases", "YCase.qf");
    const int number = bench::AddCaseBudgetsReport(office);
    const QueryResult query = sqliteQuery(office.Folder());
    std::printf("cases: %ld (fee budgets %lld.%02lld, cost budgets %lld.%02lld)\n", query.Rows,
                static_cast<long long>(query.Fees / 100), static_cast<long long>(query.Fees % 100),
                static_cast<long long>(query.Costs / 100), static_cast<long long>(query.Costs % 100));

    std::printf("%-22s %9s %12s %14s\n", "run", "seconds", "cases/s", "peak memory");
    for (const auto kind : {vexo::runfront::OutputKind::Text, vexo::runfront::OutputKind::Pdf}) {
      const bool pdf = kind == vexo::runfront::OutputKind::Pdf;
      for (int r = 0; r < runs; ++r) {
        const std::string path = office.Folder() + (pdf ? "/reports/bench.pdf" : "/reports/bench.txt");
        const bench::ChildRun child = bench::RunReport(office, 'C', number, kind, path);
        if (child.Status != 0) std::printf("  (the processor ended with status %d)\n", child.Status);
        if (!pdf && child.Status == 0 && !reportAgrees(path, query)) {
          std::printf("  (the report's total or count line differs from the query)\n");
        }
        std::printf("%-22s %9.2f %12.0f %11.1f MB  (%ju bytes of output)\n",
                    pdf ? "sorted report to PDF" : "sorted report to text", child.Seconds,
                    static_cast<double>(query.Rows) / child.Seconds, static_cast<double>(child.PeakKilobytes) / 1024.0,
                    static_cast<std::uintmax_t>(fs::exists(path) ? fs::file_size(path) : 0));
      }
    }
    std::printf("%-22s %9.3f %12.0f\n", "SQLite select+sort", query.Seconds,
                static_cast<double>(query.Rows) / query.Seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_cases_report: %s\n", e.what());
    return 1;
  }
}
