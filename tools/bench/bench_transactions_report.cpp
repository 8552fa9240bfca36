// bench_transactions_report [--office DIR] [--runs N] [--from YYMMDD] [--to YYMMDD]
//
// A fee transactions report over the large demo office (1,000,000 fee, cost
// and trust transactions in the fee and history fee files): the fees dated
// in a range (default 1 January 2023 to 31 December 2024, file dates 430101
// to 441231), subtotalled per client, with actual hours, actual and billable
// amounts, run through the real report processor to a text file, against its
// peer: a plain SQLite program that does the same work (reads every fee
// record of both files, decodes and filters them, sorts them by client and
// writes the same listing with subtotals and page headers). Both run in
// child processes, alternately; per run the time, records per second and
// peak memory (getrusage of the child). The report's record count and grand
// totals are compared with the peer's.
//
// The office is generated into DIR when it is not there yet (about a minute
// and a half) and kept for the next run; without --office a temporary folder
// is used and removed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/kestrun/report_text.h"
#include "tools/bench/bench_reports.h"

namespace {

namespace fs = std::filesystem;
using kestrun::testing::Money;

// The amounts of the report's grand total line and its count line, as one text to compare.
std::string reportEnd(const std::string& path) {
  const std::vector<std::string> lines = kestrun::testing::FileLines(path);
  std::string totals;
  for (const std::string& amount : kestrun::testing::TotalAmounts(lines)) {
    totals += (totals.empty() ? "" : " ") + amount;
  }
  return totals + " / " + (lines.empty() ? std::string() : lines.back());
}

std::string peerEnd(const bench::PeerResult& peer) {
  std::string totals;
  for (std::int64_t amount : peer.Totals) totals += (totals.empty() ? "" : " ") + Money(amount);
  return totals + " / " + std::to_string(peer.Records) + " records printed.";
}

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: bench_transactions_report [--office DIR] [--runs N] [--from YYMMDD] [--to YYMMDD]\n"
      "A fee transactions report of the large demo office through the processor against a plain\n"
      "SQLite peer. The office is generated into DIR when missing and kept.\n";
  const bench::CommandLine options =
      bench::ReadCommandLine(argc, argv, kUsage, {"--office", "--runs", "--from", "--to"});
  const int runs = static_cast<int>(bench::PositiveNumber(options.option("--runs", "1"), "--runs", kUsage));
  bench::FeeListing listing;
  listing.Journal = false;
  listing.From = options.option("--from", "430101");
  listing.To = options.option("--to", "441231");
  try {
    const bench::BenchOffice office(options.option("--office", ""), "bench-transactions", "Fee.qf");
    const int number = bench::AddFeeTransactionsReport(office, listing.From, listing.To);
    const std::string reportPath = office.Folder() + "/reports/bench-transactions.txt";
    const std::string peerPath = office.Folder() + "/bench-transactions-peer.txt";
    std::printf("%-22s %9s %14s %14s\n", "run", "seconds", "printed/s", "peak memory");
    std::vector<double> ratios;
    for (int r = 0; r < runs; ++r) {
      bench::PeerResult peer;
      bench::ChildRun peerRun, child;
      auto runPeer = [&] {
        peerRun = bench::RunPeer([&] { return bench::RunFeeListingPeer(office.Folder(), listing, peerPath); }, peer);
      };
      auto runReport = [&] {
        child = bench::RunReport(office, 'T', number, vexo::runfront::OutputKind::Text, reportPath);
      };
      if (r % 2) {
        runPeer();
        runReport();
      } else {
        runReport();
        runPeer();
      }
      if (child.Status != 0) std::printf("  (the processor ended with status %d)\n", child.Status);
      const double records = static_cast<double>(peer.Records);
      std::printf("%-22s %9.2f %14.0f %11.1f MB  (%ju bytes of output)\n", "report to text", child.Seconds,
                  records / child.Seconds, static_cast<double>(child.PeakKilobytes) / 1024.0,
                  static_cast<std::uintmax_t>(fs::exists(reportPath) ? fs::file_size(reportPath) : 0));
      std::printf("%-22s %9.2f %14.0f %11.1f MB  (%ju bytes of output)\n", "peer (SQLite, C++)", peerRun.Seconds,
                  records / peerRun.Seconds, static_cast<double>(peerRun.PeakKilobytes) / 1024.0,
                  static_cast<std::uintmax_t>(fs::exists(peerPath) ? fs::file_size(peerPath) : 0));
      ratios.push_back(child.Seconds / peerRun.Seconds);
      const std::string printed = reportEnd(reportPath), expected = peerEnd(peer);
      std::printf("  report: %s\n  peer:   %s  (%s); ratio %.2f\n", printed.c_str(), expected.c_str(),
                  printed == expected ? "the same" : "DIFFERENT", ratios.back());
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio %.2f\n", ratios[ratios.size() / 2]);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_transactions_report: %s\n", e.what());
    return 1;
  }
}
