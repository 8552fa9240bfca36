// Peers of the report benchmarks: small programs that do a report's work
// with SQLite directly, as a plain C++ program would (read every record of
// the files the report reads, decode the fields it needs, filter, sort,
// format and write the lines of the report to a text file, page headers and
// subtotals included), so that a report run can be held against the speed of
// its data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// What a peer printed: its records and the amounts of its grand total line.
struct PeerResult {
  long Records = 0;
  std::vector<std::int64_t> Totals;
};

// Fees dated `from`..`to` (file dates) of the fee and history fee files, of
// clients the client file holds, a dummy item without billable amount left
// out (an item booked to a receptor counts its billable hours and amount).
struct FeeListing {
  std::string From = "440101";
  std::string To = "441231";
  // The Fee Journal: by employee with subtotals, then by date with monthly
  // subtotals, with the transaction's description on two lines. Otherwise
  // by client with subtotals, with billable amounts.
  bool Journal = true;
};

PeerResult RunFeeListingPeer(const std::string& office, const FeeListing& listing, const std::string& outPath);

// Every case by responsible attorney (subtotals), client and case, with the
// fee and cost budgets.
PeerResult RunCaseBudgetsPeer(const std::string& office, const std::string& outPath);

// The billings dated `from`..`to` of the billing and history billing files
// by invoice: fee, cost and total billed.
PeerResult RunBillingListPeer(const std::string& office, const std::string& from, const std::string& to,
                              const std::string& outPath);

// Fee revenue by working employee: the actual value of the fees of the
// year's work on invoices of the year, the payments of the year on those
// invoices shared out as the allocation shares them (one line per invoice
// and employee, by billed amount, exact to the cent, then sorted by
// employee), the billing rate and the share collected.
PeerResult RunFeeRevenuePeer(const std::string& office, const std::string& from, const std::string& to,
                             const std::string& outPath);

}  // namespace bench
