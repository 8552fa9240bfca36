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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tools/bench/bench_common.h"
#include "tools/bench/processor_run.h"
#include "tools/demo-office/demo_office.h"
#include "tools/runprep/run_prep.h"
#include "vexos/store/report_set.h"

namespace {

namespace fs = std::filesystem;

// Adds (or finds) the benchmark's report in the office's transactions set; its number.
int addReport(const std::string& office, const std::string& programFolder, const std::string& from,
              const std::string& to) {
  platform::ui::UnattendedUi ui;
  platform::ui::ScopedUi scope(ui);
  vexo::store::ReportSet set(vexo::store::ReportFamily::Transactions, office, programFolder,
                             demo_office::kDemoWorkstationId);
  if (set.Open() != vexo::store::OpenResult::Opened) {
    throw std::runtime_error("The transactions report set cannot be opened.");
  }
  const std::string name = "Bench " + from.substr(0, 2) + to.substr(0, 2);
  if (auto index = set.FindReport(name)) {
    const int number = set.Reports().at(*index).number;
    set.Close();
    return number;
  }
  vexo::store::ReportDefinition d;
  auto field = [&](int slot, const char* code, const char* kind, int column, int width) -> vexo::store::TFld& {
    vexo::store::TFld& f = d.ReportFields[slot];
    f.Code = code;
    f.Kind = kind;
    f.Column = column;
    f.Line = 1;
    f.Width = width;
    f.Lines = 1;
    return f;
  };
  vexo::store::TFld& client = field(1, "A01", "C", 1, 7);
  client.SortOrder = 1;
  client.SortType = "S";
  vexo::store::TFld& date = field(2, "F01", "D", 2, 8);
  date.RangeType = "I";
  date.RangeFrom = from;
  date.RangeTo = to;
  field(3, "F11", "N", 3, 13);
  field(4, "F12", "N", 4, 15);
  field(5, "F14", "N", 5, 15);
  set.AddingReport = true;
  set.CurrentReportName = name;
  set.TransactionType = 1;  // fees
  set.NewReportNumber = set.FirstFreeReportNumber();
  const int number = set.NewReportNumber;
  if (set.FieldsToFile(d) != vexo::store::SaveOutcome::Saved) throw std::runtime_error("The report was not saved.");
  set.Close();
  return number;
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

// "#,###,##0.00" of hundredths, as the report prints them.
std::string money(std::int64_t cents) {
  const bool negative = cents < 0;
  std::int64_t value = negative ? -cents : cents;
  std::string whole = std::to_string(value / 100);
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), ",");
  const std::int64_t hundredths = value % 100;
  return whole + "." + (hundredths < 10 ? "0" : "") + std::to_string(hundredths) + (negative ? "-" : "");
}

// The report's grand total line (the line before the last "=" rule) and its
// count line, as one text to compare.
std::string reportEnd(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::string totals;
  for (std::size_t i = lines.size(); i-- > 1;) {
    const std::string& rule = lines[i];
    if (rule.find("===") == std::string::npos || rule.find_first_not_of(" =") != std::string::npos) continue;
    std::stringstream words(lines[i - 1]);
    for (std::string word; words >> word;) totals += (totals.empty() ? "" : " ") + word;
    break;
  }
  return totals + " / " + (lines.empty() ? std::string() : lines.back());
}

}  // namespace

int main(int argc, char** argv) {
  std::string office;
  int runs = 1;
  std::string from = "430101";
  std::string to = "441231";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--office") office = argv[i + 1];
    else if (arg == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    else if (arg == "--from") from = argv[i + 1];
    else if (arg == "--to") to = argv[i + 1];
  }
  try {
    const std::string programFolder = fs::canonical("/proc/self/exe").parent_path().string();
    std::unique_ptr<bench::Scratch> scratch;
    if (office.empty()) {
      scratch = std::make_unique<bench::Scratch>("bench-transactions");
      office = scratch->file("office");
    }
    office = fs::absolute(office).lexically_normal().string();
    if (!fs::exists(office + "/Fee.qf")) {
      std::printf("generating the large demo office in %s ...\n", office.c_str());
      demo_office::Options options;
      options.OutDir = office;
      options.Size = demo_office::OfficeSize::Large;
      options.ProgramFolder = programFolder;
      const auto start = std::chrono::steady_clock::now();
      demo_office::GenerateDemoOffice(options);
      std::printf("  done in %.1f s\n", bench::secondsSince(start));
    }
    const std::string registry = office + "/registry.ini";
    ::setenv("VEXO_REGISTRY", registry.c_str(), 1);
    const int number = addReport(office, programFolder, from, to);
    const QueryResult query = sqliteQuery(office, from, to);
    std::printf("fee file records: %ld; fees dated %s-%s: %ld of %ld clients\n", query.FileRecords, from.c_str(),
                to.c_str(), query.All.Records, query.Clients);
    const std::string expected = money(query.All.Hours) + " " + money(query.All.Actual) + " " +
                                 money(query.All.Billable) + " / " + std::to_string(query.All.Records) +
                                 " records printed.";

    const std::string kestrun = programFolder + "/kestrun";
    std::printf("%-26s %9s %14s %14s %14s\n", "run", "seconds", "records read/s", "printed/s", "peak memory");
    for (int r = 0; r < runs; ++r) {
      vexo::runprep::RunRequest request;
      request.DataFolder = office;
      request.Family = 'T';
      request.ReportNumber = number;
      request.SetNumber = demo_office::kDemoWorkstationId;
      request.Output = vexo::runprep::OutputKind::Text;
      request.OutputPath = office + "/bench-transactions.txt";
      request.WorkDate = "441231";
      request.Unattended = true;
      fs::remove(request.OutputPath);
      const auto run = vexo::runprep::PrepareRun(request);
      const bench::ChildRun child = bench::RunProcessor(kestrun, run, registry);
      if (child.Status != 0) std::printf("  (the processor ended with status %d)\n", child.Status);
      std::printf("%-26s %9.2f %14.0f %14.0f %11.1f MB  (%ju bytes of output)\n", "sorted report to text",
                  child.Seconds, static_cast<double>(query.FileRecords) / child.Seconds,
                  static_cast<double>(query.All.Records) / child.Seconds,
                  static_cast<double>(child.PeakKilobytes) / 1024.0,
                  static_cast<std::uintmax_t>(fs::exists(request.OutputPath) ? fs::file_size(request.OutputPath) : 0));
      const std::string printed = reportEnd(request.OutputPath);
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
