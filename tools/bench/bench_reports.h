// The reports the benchmarks add to the large demo office beside its sample
// reports (found again by name on the next run), and running a peer in a
// child process of its own, measured as the processor is.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/vexos/store/report_builder.h"
#include "tools/bench/processor_run.h"
#include "tools/bench/report_peers.h"

namespace bench {

// Every case by responsible attorney (subtotals), client and case, with
// fee and cost budgets: the cases set's "Bench Budgets"; its number.
inline int AddCaseBudgetsReport(const BenchOffice& office) {
  namespace build = vexo::store::testing;
  const build::SetPlace place{office.Folder(), office.ProgramFolder(), demo_office::kDemoWorkstationId};
  const std::string name = "Bench Budgets";
  if (auto number = build::SavedReportNumber(vexo::store::ReportFamily::Cases, place, name)) return *number;
  vexo::store::ReportDefinition d;
  build::Sorted(build::GridField(d, 1, "B05", "C", 1, 1, 4), 1, "S");
  build::GridField(d, 2, "A01", "C", 2, 1, 7);
  build::GridField(d, 3, "B01", "C", 3, 1, 7);
  build::GridField(d, 4, "B22", "N", 4);
  build::GridField(d, 5, "B23", "N", 5);
  return build::SaveNewReport(vexo::store::ReportFamily::Cases, place, name, d);
}

// The fees dated `from`..`to` by client with subtotals: actual hours, actual
// and billable amounts ("Bench YYYY" of the transactions set); its number.
inline int AddFeeTransactionsReport(const BenchOffice& office, const std::string& from, const std::string& to) {
  namespace build = vexo::store::testing;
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

// Runs `peer` in a child process: its time and peak memory, and what it
// printed (records and total amounts) through `result`.
inline ChildRun RunPeer(const std::function<PeerResult()>& peer, PeerResult& result) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    int code = 0;
    std::string report;
    try {
      const PeerResult r = peer();
      report = std::to_string(r.Records);
      for (std::int64_t total : r.Totals) report += " " + std::to_string(total);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "peer: %s\n", e.what());
      code = 1;
    }
    if (::write(fds[1], report.data(), report.size()) < 0) code = 1;
    std::_Exit(code);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  const ChildRun run = WaitChild(pid, start);
  result = PeerResult{};
  char* at = text.data();
  char* end = nullptr;
  result.Records = std::strtol(at, &end, 10);
  for (at = end; end && *at != '\0'; at = end) {
    const long long value = std::strtoll(at, &end, 10);
    if (end == at) break;
    result.Totals.push_back(value);
  }
  return run;
}

}  // namespace bench
