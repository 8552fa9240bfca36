// bench_reports [--office DIR] [--rounds N] [--only NAME]
//
// Four reports of the large demo office, each against its peer (a plain
// SQLite program doing the same work: tools/bench/report_peers.h): the Fee
// Journal (the year's fees by employee and month, descriptions looked up),
// a sorted and subtotalled cases report (case budgets by attorney), the
// Billing List (the year's invoices) and the Fee Revenue allocation report.
// Report and peer run alternately in child processes, the order swapped each
// round; per round the times, processor times and peak memory (getrusage of
// the child), then per report the medians of the times and their ratio with
// its spread over the rounds, and the greatest peak memory of each side. The
// report's count line is checked against the peer's count, and its grand
// total line against the peer's totals to the cent. The target: each report
// within 1.5x of its peer, under 64 MB.
//
// The office is generated into DIR when it is not there yet (a minute or
// two, about 800 MB) and kept for the next run; without --office a temporary
// folder is used and removed. The machine should be otherwise idle: the
// ratios are the figures, the seconds vary with the load.
#include <algorithm>
#include <cctype>
#include <cstdint>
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
  std::function<bench::PeerResult(const std::string& out)> Peer;
};

int sampleNumber(const bench::BenchOffice& office, vexo::store::ReportFamily family, const std::string& name) {
  const build::SetPlace place{office.Folder(), office.ProgramFolder(), demo_office::kDemoWorkstationId};
  const auto number = build::SavedReportNumber(family, place, name);
  if (!number) throw std::runtime_error("the office has no sample report " + name);
  return *number;
}

// How a report ends: the count of its last line ("N records printed."), -1
// without one, and the amounts of its grand total line (the line above the
// last rule of "="), in cents. Only the file's end is read: a child inherits
// the peak memory of the benchmark at its start, which must stay small.
struct ReportEnd {
  long Count = -1;
  std::vector<std::int64_t> Totals;
};

// The amounts of a line ("1,234.56", "-0.50") as whole cents.
std::vector<std::int64_t> amountsOf(const std::string& line) {
  std::vector<std::int64_t> amounts;
  for (std::size_t i = 0; i < line.size();) {
    const bool negative = line[i] == '-' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]));
    if (!negative && !std::isdigit(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    std::int64_t value = 0;
    std::size_t j = negative ? i + 1 : i;
    for (; j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == ',' || line[j] == '.'); ++j) {
      if (line[j] != ',' && line[j] != '.') value = value * 10 + (line[j] - '0');
    }
    amounts.push_back(negative ? -value : value);
    i = j;
  }
  return amounts;
}

ReportEnd reportEnd(const std::string& path) {
  ReportEnd end;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return end;
  std::string tail(8192, '\0');
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, std::max(0L, size - static_cast<long>(tail.size())), SEEK_SET);
  tail.resize(std::fread(tail.data(), 1, tail.size(), file));
  std::fclose(file);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < tail.size();) {
    std::size_t next = tail.find('\n', at);
    if (next == std::string::npos) next = tail.size();
    std::string line = tail.substr(at, next - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\f')) line.pop_back();
    if (line.find_first_not_of(" \f") != std::string::npos) lines.push_back(line);
    at = next + 1;
  }
  if (lines.empty()) return end;
  end.Count = std::strtol(lines.back().c_str(), nullptr, 10);
  for (std::size_t i = lines.size(); i-- > 1;) {
    if (lines[i].find('=') != std::string::npos && lines[i].find_first_not_of(" =") == std::string::npos) {
      end.Totals = amountsOf(lines[i - 1]);
      break;
    }
  }
  return end;
}

std::string amountsText(const std::vector<std::int64_t>& amounts) {
  std::string text;
  for (std::int64_t a : amounts) text += (text.empty() ? "" : " ") + std::to_string(a);
  return text;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

constexpr double kTargetRatio = 1.5;
constexpr long kTargetPeakKilobytes = 64 * 1024;

double megabytes(long kilobytes) { return static_cast<double>(kilobytes) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: bench_reports [--office DIR] [--rounds N] [--only NAME]\n"
      "Runs four reports of the large demo office against plain SQLite programs doing the\n"
      "same work. The office in DIR is generated when missing; the benchmark adds its own\n"
      "report to the office's cases set and writes its print files to DIR/reports.\n";
  const bench::CommandLine options = bench::ReadCommandLine(argc, argv, kUsage, {"--office", "--rounds", "--only"});
  const int rounds = static_cast<int>(bench::PositiveNumber(options.option("--rounds", "3"), "--rounds", kUsage));
  const std::string only = options.option("--only", "");
  try {
    const bench::BenchOffice office(options.option("--office", ""), "bench-reports", "Fee.qf");
    const std::string folder = office.Folder();
    const std::string from = "440101", to = "441231";  // the demo office's year, 2024
    using F = vexo::store::ReportFamily;
    std::vector<BenchReport> reports = {
        {"Fee Journal", 'T', sampleNumber(office, F::Transactions, "Fee Journal"),
         [&](const std::string& out) { return bench::RunFeeListingPeer(folder, bench::FeeListing{}, out); }},
        {"Bench Budgets (cases)", 'C', bench::AddCaseBudgetsReport(office),
         [&](const std::string& out) { return bench::RunCaseBudgetsPeer(folder, out); }},
        {"Billing List", 'T', sampleNumber(office, F::Transactions, "Billing List"),
         [&](const std::string& out) { return bench::RunBillingListPeer(folder, from, to, out); }},
        {"Fee Revenue (allocation)", 'W', sampleNumber(office, F::RevenueAllocation, "Fee Revenue"),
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
      std::vector<double> ratios, cpuRatios, repSeconds, peerSeconds, repCpu, peerCpu;
      long reportPeak = 0, peerPeak = 0;
      bool same = true;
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
          same = false;
        }
        const ReportEnd end = reportEnd(reportPath);
        if (end.Count != printed.Records) {
          std::printf("  (the report printed %ld records, the peer %ld)\n", end.Count, printed.Records);
          same = false;
        }
        if (end.Totals != printed.Totals) {
          std::printf("  (the report's totals are %s, the peer's %s)\n", amountsText(end.Totals).c_str(),
                      amountsText(printed.Totals).c_str());
          same = false;
        }
        ratios.push_back(rep.Seconds / peer.Seconds);
        cpuRatios.push_back(rep.CpuSeconds / std::max(peer.CpuSeconds, 1e-3));
        repSeconds.push_back(rep.Seconds);
        peerSeconds.push_back(peer.Seconds);
        repCpu.push_back(rep.CpuSeconds);
        peerCpu.push_back(peer.CpuSeconds);
        reportPeak = std::max(reportPeak, rep.PeakKilobytes);
        peerPeak = std::max(peerPeak, peer.PeakKilobytes);
        std::printf("%-26s %5d %9.2f %9.2f %7.2f %9.2f %9.2f %7.1f MB %7.1f MB\n", report.Name.c_str(), round,
                    rep.Seconds, peer.Seconds, ratios.back(), rep.CpuSeconds, peer.CpuSeconds,
                    megabytes(rep.PeakKilobytes), megabytes(peer.PeakKilobytes));
        std::fflush(stdout);
      }
      const double ratio = median(ratios);
      const bool fast = ratio <= kTargetRatio, small = reportPeak < kTargetPeakKilobytes;
      met = met && same && fast && small;
      const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
      const auto [cpuLow, cpuHigh] = std::minmax_element(cpuRatios.begin(), cpuRatios.end());
      char line[512];
      std::snprintf(line, sizeof line,
                    "%-26s %6.2f s (cpu %5.2f) vs %6.2f s (cpu %5.2f): ratio %5.2f (%4.2f-%4.2f), "
                    "cpu %5.2f (%4.2f-%4.2f), peak %5.1f MB (peer %5.1f MB)%s%s%s",
                    report.Name.c_str(), median(repSeconds), median(repCpu), median(peerSeconds), median(peerCpu), ratio,
                    *low, *high, median(cpuRatios), *cpuLow, *cpuHigh, megabytes(reportPeak), megabytes(peerPeak),
                    same ? "" : "  OUTPUT DIFFERS", fast ? "" : "  SLOWER THAN 1.5x", small ? "" : "  OVER 64 MB");
      summary.push_back(line);
    }
    std::printf("\nmedians of %d alternating rounds: report (processor time) vs peer, ratio of the times and of the "
                "processor times (their spread), peak memory\n",
                rounds);
    for (const std::string& line : summary) std::printf("%s\n", line.c_str());
    std::printf("%s\n", met ? "targets met (counts and totals equal; each report within 1.5x of its peer, under 64 MB)"
                            : "TARGETS MISSED");
    return met ? 0 : 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_reports: %s\n", e.what());
    return 1;
  }
}
