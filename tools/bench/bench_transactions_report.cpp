// bench_transactions_report [--office DIR] [--runs N] [--from YYMMDD] [--to YYMMDD]
//
// A fee transactions report over the large demo office (1,000,000 fee, cost
// and trust transactions in the fee and history fee files): the fees dated
// in a range (default 1 January 2023 to 31 December 2024, file dates 430101
// to 441231), subtotalled per client, with actual hours, actual and billable
// amounts, run through the real report processor to a text file: records
// per second and the processor's peak memory (getrusage of the child),
// beside one SQLite query over the same two files that computes the same
// per-client totals (the packed amounts decoded by a small SQL function).
// The report's grand totals and count are compared with the query's.
//
// The office is generated into DIR when it is not there yet (about a minute
// and a half) and kept for the next run; without --office a temporary folder
// is used and removed.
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
#include "tests/vexos/store/report_builder.h"
#include "tools/bench/bench_common.h"
#include "tools/bench/processor_run.h"

namespace {

namespace fs = std::filesystem;
namespace build = vexo::store::testing;
using kestrun::testing::Money;

// Adds the benchmark's report to the office's transactions set (or finds it there); its number.
int addReport(const bench::BenchOffice& office, const std::string& from, const std::string& to) {
  const build::SetPlace place{office.Folder(), office.ProgramFolder(), demo_office::kDemoWorkstationId};
  const std::string name = "Bench " + from.substr(0, 2) + to.substr(0, 2);
  if (auto number = build::SavedReportNumber(vexo::store::ReportFamily::Transactions, place, name)) return *number;
  vexo::store::ReportDefinition d;
  build::Sorted(build::FlowField(d, 1, "A01", "C", 1, 7), 1, "S");
  build::Ranged(build::FlowField(d, 2, "F01", "D", 2, 8), "I", from, to);
  build::FlowField(d, 3, "F11", "N", 3, 13);
  build::FlowField(d, 4, "F12", "N", 4, 15);
  build::FlowField(d, 5, "F14", "N", 5, 15);
  return build::SaveNewReport(vexo::store::ReportFamily::Transactions, place, name, d, 1);  // fees
}

// packed(bytes): the whole number of a packed decimal.
void packedFunction(sqlite3_context* context, int, sqlite3_value** values) {
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(values[0]));
  sqlite3_result_int64(context, bytes ? bench::PackedValue(bytes, sqlite3_value_bytes(values[0])) : 0);
}

struct Totals {
  long Records = 0;
  std::int64_t Hours = 0, Actual = 0, Billable = 0;
};

struct QueryResult {
  double Seconds = 0;
  long Clients = 0;
  long FileRecords = 0;
  Totals All;
};

// The same selection and per-client totals in one query: the fees dated in
// the range of both files, of clients the client file holds; a dummy item
// without a billable amount is left out, an item booked to a receptor counts
// its billable hours and amount as actual.
QueryResult sqliteQuery(const std::string& office, const std::string& from, const std::string& to) {
  sqlite3* db = nullptr;
  const std::string path = office + "/Fee.qf";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    throw std::runtime_error("cannot open " + path);
  }
  sqlite3_create_function(db, "packed", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, packedFunction, nullptr,
                          nullptr);
  auto exec = [&](const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(text);
    }
  };
  exec("ATTACH '" + office + "/HFee.qf' AS history");
  exec("ATTACH '" + office + "/YClient.qf' AS clients");
  const std::string sql =
      "SELECT substr(data,5,7) AS client, count(*),"
      " sum(packed(substr(data, CASE WHEN substr(data,37,1) = x'52' THEN 55 ELSE 41 END, 4))),"
      " sum(packed(substr(data, CASE WHEN substr(data,37,1) = x'52' THEN 59 ELSE 45 END, 6))),"
      " sum(packed(substr(data,59,6)))"
      " FROM (SELECT data FROM main.records UNION ALL SELECT data FROM history.records)"
      " WHERE substr(data,19,1) = x'46'"
      " AND substr(data,20,6) BETWEEN CAST('" + from + "' AS BLOB) AND CAST('" + to + "' AS BLOB)"
      " AND NOT (substr(data,37,1) = x'44' AND packed(substr(data,59,6)) = 0)"
      " AND substr(data,5,7) IN (SELECT substr(data,5,7) FROM clients.records)"
      " GROUP BY client ORDER BY client";
  QueryResult result;
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    ++result.Clients;
    result.All.Records += sqlite3_column_int64(statement, 1);
    result.All.Hours += sqlite3_column_int64(statement, 2);
    result.All.Actual += sqlite3_column_int64(statement, 3);
    result.All.Billable += sqlite3_column_int64(statement, 4);
  }
  sqlite3_finalize(statement);
  result.Seconds = bench::secondsSince(start);
  sqlite3_stmt* count = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT (SELECT count(*) FROM main.records) + (SELECT count(*) FROM history.records)", -1,
                         &count, nullptr) == SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW) {
    result.FileRecords = static_cast<long>(sqlite3_column_int64(count, 0));
  }
  sqlite3_finalize(count);
  sqlite3_close(db);
  return result;
}

// The amounts of the report's grand total line (the line before the last
// "=" rule) and its count line, as one text to compare.
std::string reportEnd(const std::string& path) {
  const std::vector<std::string> lines = kestrun::testing::FileLines(path);
  std::string totals;
  for (const std::string& amount : kestrun::testing::TotalAmounts(lines)) {
    totals += (totals.empty() ? "" : " ") + amount;
  }
  return totals + " / " + (lines.empty() ? std::string() : lines.back());
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = bench::Options(argc, argv);
  const int runs = std::max(1, std::atoi(bench::Option(options, "--runs", "1").c_str()));
  const std::string from = bench::Option(options, "--from", "430101");
  const std::string to = bench::Option(options, "--to", "441231");
  try {
    const bench::BenchOffice office(bench::Option(options, "--office", ""), "bench-transactions", "Fee.qf");
    const int number = addReport(office, from, to);
    const QueryResult query = sqliteQuery(office.Folder(), from, to);
    std::printf("fee file records: %ld; fees dated %s-%s: %ld of %ld clients\n", query.FileRecords, from.c_str(),
                to.c_str(), query.All.Records, query.Clients);
    const std::string expected = Money(query.All.Hours) + " " + Money(query.All.Actual) + " " +
                                 Money(query.All.Billable) + " / " + std::to_string(query.All.Records) +
                                 " records printed.";

    std::printf("%-26s %9s %14s %14s %14s\n", "run", "seconds", "records read/s", "printed/s", "peak memory");
    for (int r = 0; r < runs; ++r) {
      const std::string path = office.Folder() + "/reports/bench-transactions.txt";
      const bench::ChildRun child = bench::RunReport(office, 'T', number, vexo::runfront::OutputKind::Text, path);
      if (child.Status != 0) std::printf("  (the processor ended with status %d)\n", child.Status);
      std::printf("%-26s %9.2f %14.0f %14.0f %11.1f MB  (%ju bytes of output)\n", "sorted report to text",
                  child.Seconds, static_cast<double>(query.FileRecords) / child.Seconds,
                  static_cast<double>(query.All.Records) / child.Seconds,
                  static_cast<double>(child.PeakKilobytes) / 1024.0,
                  static_cast<std::uintmax_t>(fs::exists(path) ? fs::file_size(path) : 0));
      const std::string printed = reportEnd(path);
      std::printf("  report:  %s\n  SQLite:  %s  (%s)\n", printed.c_str(), expected.c_str(),
                  printed == expected ? "the same" : "DIFFERENT");
    }
    std::printf("%-26s %9.3f %14.0f %14.0f\n", "SQLite query (per client)", query.Seconds,
                static_cast<double>(query.FileRecords) / query.Seconds,
                static_cast<double>(query.All.Records) / query.Seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_transactions_report: %s\n", e.what());
    return 1;
  }
}
