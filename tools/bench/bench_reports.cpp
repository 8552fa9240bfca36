// bench_reports [--office DIR] [--rounds N] [--only NAME]
//
// Four reports of the large demo office, each against its peer (a plain
// SQLite program doing the same work: tools/bench/report_peers.h): the Fee
// Journal (the year's fees by employee and month, descriptions looked up),
// a sorted and subtotalled cases report (case budgets by attorney), the
// Billing List (the year's invoices) and the Fee Revenue allocation report.
// Report and peer run alternately in child processes, the order swapped each
// round; per round the times, processor times and peak memory (getrusage of
// the child), then per report the median ratio of the times and the
// greatest peak memory. The count line of the report is checked against the
// peer's count where both count the same records.
//
// The office is generated into DIR when it is not there yet (a minute or
// two, about 800 MB) and kept for the next run; without --office a temporary
// folder is used and removed. The machine should be otherwise idle: the
// ratios are the figures, the seconds vary with the load.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tools/bench/bench_reports.h"

namespace {

namespace build = vexo::store::testing;

struct BenchReport {
  std::string Name;
  char Family;
  int Number;
  bool SameCount;  // the report's count line counts the peer's records
  std::function<bench::PeerResult(const std::string& out)> Peer;
};

int sampleNumber(const bench::BenchOffice& office, vexo::store::ReportFamily family, const std::string& name) {
  const build::SetPlace place{office.Folder(), office.ProgramFolder(), demo_office::kDemoWorkstationId};
  const auto number = build::SavedReportNumber(family, place, name);
  if (!number) throw std::runtime_error("the office has no sample report " + name);
  return *number;
}

// The count of the report's last line ("N records printed."), -1 without
// one. Only the file's end is read: a child inherits the peak memory of the
// benchmark at its start, which must stay small.
long printedCount(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  std::string tail(4096, '\0');
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, std::max(0L, size - static_cast<long>(tail.size())), SEEK_SET);
  tail.resize(std::fread(tail.data(), 1, tail.size(), file));
  std::fclose(file);
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ' || tail.back() == '\f')) tail.pop_back();
  const std::size_t start = tail.find_last_of('\n');
  if (tail.empty()) return -1;
  return std::strtol(tail.c_str() + (start == std::string::npos ? 0 : start + 1), nullptr, 10);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double megabytes(long kilobytes) { return static_cast<double>(kilobytes) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  const auto options = bench::Options(argc, argv);
  const int rounds = std::max(1, std::atoi(bench::Option(options, "--rounds", "3").c_str()));
  const std::string only = bench::Option(options, "--only", "");
  try {
    const bench::BenchOffice office(bench::Option(options, "--office", ""), "bench-reports", "Fee.qf");
    const std::string folder = office.Folder();
    const std::string from = "440101", to = "441231";  // the demo office's year, 2024
    using F = vexo::store::ReportFamily;
    std::vector<BenchReport> reports = {
        {"Fee Journal", 'T', sampleNumber(office, F::Transactions, "Fee Journal"), true,
         [&](const std::string& out) { return bench::RunFeeListingPeer(folder, bench::FeeListing{}, out); }},
        {"Bench Budgets (cases)", 'C', bench::AddCaseBudgetsReport(office), true,
         [&](const std::string& out) { return bench::RunCaseBudgetsPeer(folder, out); }},
        {"Billing List", 'T', sampleNumber(office, F::Transactions, "Billing List"), true,
         [&](const std::string& out) { return bench::RunBillingListPeer(folder, from, to, out); }},
        {"Fee Revenue (allocation)", 'W', sampleNumber(office, F::RevenueAllocation, "Fee Revenue"), true,
         [&](const std::string& out) { return bench::RunFeeRevenuePeer(folder, from, to, out); }},
    };
    bool met = true;
    std::printf("%-26s %5s %9s %9s %7s %9s %9s %10s %10s\n", "report", "round", "report s", "peer s", "ratio",
                "rep cpu", "peer cpu", "rep peak", "peer peak");
    std::vector<std::string> summary;
    for (const BenchReport& report : reports) {
      if (!only.empty() && report.Name.find(only) == std::string::npos) continue;
      // Print files go to the office's reports folder, never the data folder.
      const std::string reports = folder + "/" + demo_office::kReportsFolder;
      const std::string reportPath = reports + "/bench-report.txt", peerPath = reports + "/bench-peer.txt";
      std::vector<double> ratios, cpuRatios;
      long reportPeak = 0, peerPeak = 0;
      for (int round = 1; round <= rounds; ++round) {
        bench::ChildRun rep, peer;
        bench::PeerResult printed;
        auto runReport = [&] {
          rep = bench::RunReport(office, report.Family, report.Number, vexo::runfront::OutputKind::Text, reportPath);
        };
        auto runPeer = [&] { peer = bench::RunPeer([&] { return report.Peer(peerPath); }, printed); };
        if (round % 2) {
          runReport();
          runPeer();
        } else {
          runPeer();
          runReport();
        }
        if (rep.Status != 0 || peer.Status != 0) {
          std::printf("  (status: report %d, peer %d)\n", rep.Status, peer.Status);
          met = false;
        }
        const long count = printedCount(reportPath);
        if (report.SameCount && count != printed.Records) {
          std::printf("  (the report printed %ld records, the peer %ld)\n", count, printed.Records);
          met = false;
        }
        ratios.push_back(rep.Seconds / peer.Seconds);
        cpuRatios.push_back(rep.CpuSeconds / std::max(peer.CpuSeconds, 1e-3));
        reportPeak = std::max(reportPeak, rep.PeakKilobytes);
        peerPeak = std::max(peerPeak, peer.PeakKilobytes);
        std::printf("%-26s %5d %9.2f %9.2f %7.2f %9.2f %9.2f %7.1f MB %7.1f MB\n", report.Name.c_str(), round,
                    rep.Seconds, peer.Seconds, ratios.back(), rep.CpuSeconds, peer.CpuSeconds,
                    megabytes(rep.PeakKilobytes), megabytes(peer.PeakKilobytes));
        std::fflush(stdout);
      }
      const double ratio = median(ratios);
      const bool fast = ratio <= 2.0, small = reportPeak < 64 * 1024;
      met = met && fast && small;
      char line[256];
      std::snprintf(line, sizeof line, "%-26s median ratio %5.2f (processor time %5.2f), peak %6.1f MB (peer %5.1f MB)%s",
                    report.Name.c_str(), ratio, median(cpuRatios), megabytes(reportPeak), megabytes(peerPeak),
                    fast && small ? "" : (fast ? "  MEMORY OVER 64 MB" : "  SLOWER THAN 2x"));
      summary.push_back(line);
    }
    std::printf("\n");
    for (const std::string& line : summary) std::printf("%s\n", line.c_str());
    std::printf("%s\n", met ? "targets met (each report within 2x of its peer, under 64 MB)" : "TARGETS MISSED");
    return met ? 0 : 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_reports: %s\n", e.what());
    return 1;
  }
}
