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
#include <fstream>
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

// Adds the benchmark's report to the office's cases set; its number.
int addReport(const std::string& office, const std::string& programFolder) {
  platform::ui::UnattendedUi ui;
  platform::ui::ScopedUi scope(ui);
  vexo::store::ReportSet set(vexo::store::ReportFamily::Cases, office, programFolder,
                             demo_office::kDemoWorkstationId);
  if (set.Open() != vexo::store::OpenResult::Opened) throw std::runtime_error("The cases report set cannot be opened.");
  const std::string name = "Bench Budgets";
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
    f.EffectiveWidth = std::string(kind) == "N" ? 0 : width;
    return f;
  };
  vexo::store::TFld& attorney = field(1, "B05", "C", 1, 4);
  attorney.SortOrder = 1;
  attorney.SortType = "S";
  field(2, "A01", "C", 2, 7);
  field(3, "B01", "C", 3, 7);
  field(4, "B22", "N", 4, 0);
  field(5, "B23", "N", 5, 0);
  set.AddingReport = true;
  set.CurrentReportName = name;
  set.NewReportNumber = set.FirstFreeReportNumber();
  const int number = set.NewReportNumber;
  if (set.FieldsToFile(d) != vexo::store::SaveOutcome::Saved) throw std::runtime_error("The report was not saved.");
  set.Close();
  return number;
}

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

// Cents as the report prints them ("1,234.50").
std::string printed(std::int64_t cents) {
  std::string whole = std::to_string(cents / 100);
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), ",");
  const std::int64_t hundredths = cents % 100;
  return whole + "." + (hundredths < 10 ? "0" : "") + std::to_string(hundredths);
}

// The text report ends with its total line above the "=" rule and the count
// line; both must agree with the query.
bool reportAgrees(const std::string& path, const QueryResult& query) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const std::string count = std::to_string(query.Rows) + " records printed.";
  if (lines.empty() || lines.back() != count) return false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].find("====") == std::string::npos) continue;
    const std::string& total = lines[i - 1];
    return total.find(printed(query.Fees)) != std::string::npos && total.find(printed(query.Costs)) != std::string::npos;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string office;
  int runs = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--office") office = argv[i + 1];
    else if (arg == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }
  try {
    const std::string programFolder = fs::canonical("/proc/self/exe").parent_path().string();
    std::unique_ptr<bench::Scratch> scratch;
    if (office.empty()) {
      scratch = std::make_unique<bench::Scratch>("bench-cases");
      office = scratch->file("office");
    }
    office = fs::absolute(office).lexically_normal().string();
    if (!fs::exists(office + "/YCase.qf")) {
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
    const int number = addReport(office, programFolder);
    const QueryResult query = sqliteQuery(office);
    std::printf("cases: %ld (fee budgets %lld.%02lld, cost budgets %lld.%02lld)\n", query.Rows,
                static_cast<long long>(query.Fees / 100), static_cast<long long>(query.Fees % 100),
                static_cast<long long>(query.Costs / 100), static_cast<long long>(query.Costs % 100));

    const std::string kestrun = programFolder + "/kestrun";
    std::printf("%-22s %9s %12s %14s\n", "run", "seconds", "cases/s", "peak memory");
    for (const auto kind : {vexo::runprep::OutputKind::Text, vexo::runprep::OutputKind::Pdf}) {
      const bool pdf = kind == vexo::runprep::OutputKind::Pdf;
      for (int r = 0; r < runs; ++r) {
        vexo::runprep::RunRequest request;
        request.DataFolder = office;
        request.Family = 'C';
        request.ReportNumber = number;
        request.SetNumber = demo_office::kDemoWorkstationId;
        request.Output = kind;
        request.OutputPath = office + (pdf ? "/bench.pdf" : "/bench.txt");
        request.WorkDate = "441231";
        request.Unattended = true;
        fs::remove(request.OutputPath);
        const auto run = vexo::runprep::PrepareRun(request);
        const bench::ChildRun child = bench::RunProcessor(kestrun, run, registry);
        if (child.Status != 0) std::printf("  (the processor ended with status %d)\n", child.Status);
        if (!pdf && child.Status == 0 && !reportAgrees(request.OutputPath, query)) {
          std::printf("  (the report's total or count line differs from the query)\n");
        }
        std::printf("%-22s %9.2f %12.0f %11.1f MB  (%ju bytes of output)\n",
                    pdf ? "sorted report to PDF" : "sorted report to text", child.Seconds,
                    static_cast<double>(query.Rows) / child.Seconds, static_cast<double>(child.PeakKilobytes) / 1024.0,
                    static_cast<std::uintmax_t>(fs::exists(request.OutputPath) ? fs::file_size(request.OutputPath) : 0));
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
