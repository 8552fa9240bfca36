// The demo office's sample reports, run as a new user runs them (through the
// run tool and the real processor, unattended): each prints what its name
// promises, its amounts checked against sums taken here straight from the
// product files with SQLite.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kestrun/exit_codes.h"
#include "tests/kestrun/end_to_end.h"

namespace kestrun {
namespace {

using testing::Amounts;
using testing::Cents;
using testing::DemoOffice;
using testing::Money;
using testing::PackedHex;
using testing::QueryFile;
using testing::TotalAmounts;
using testing::Trim;

// The sample reports' numbers in their sets (the order the generator adds them).
constexpr int kFeesByAtty = 3;     // cases
constexpr int kReceivables = 4;    // cases
constexpr int kTrustActivity = 3;  // transactions
constexpr int kPayments = 5;       // transactions

constexpr const char* kYearEnd = "441231";  // the office's working date, 31 December 2024

struct BillRow {
  std::string File, CaseKey, Type, Date, Invoice;
  std::array<std::int64_t, 6> Parts{};  // fee, direct cost, indirect cost, finance charge, sales tax, retainer
};

std::vector<BillRow> ReadBills() {
  std::vector<BillRow> rows;
  for (const char* file : {"Bill.qf", "HBill.qf"}) {
    for (const auto& r : QueryFile(DemoOffice::Get().Folder() + "/" + file,
                                   "SELECT substr(data,5,14), substr(data,19,1), substr(data,20,6), substr(data,71,8),"
                                   " hex(substr(data,35,6)), hex(substr(data,41,6)), hex(substr(data,47,6)),"
                                   " hex(substr(data,53,6)), hex(substr(data,59,6)), hex(substr(data,65,6))"
                                   " FROM records")) {
      BillRow row{file, r[0], r[1], r[2], r[3], {}};
      for (std::size_t k = 0; k < 6; ++k) row.Parts[k] = PackedHex(r[4 + k]);
      rows.push_back(row);
    }
  }
  return rows;
}


std::vector<std::string> RunSample(const char* family, int number) {
  const std::string path = DemoOffice::Get().ReportPath(std::string("sample-") + family + std::to_string(number) + ".txt");
  const testing::ToolRun run = testing::RunWithTool(DemoOffice::Get().Folder(), family, number, "text", path);
  EXPECT_EQ(run.Status, kExitOk);
  return run.Lines;
}

// Receivables: what each client of the main and downtown offices owes at the
// year's end, over every invoice up to then; each invoice's balance reads the
// file its billing lies in, which holds all of the invoice's transactions.
TEST(SampleReports, ReceivablesAreWhatTheClientsOfTwoOfficesOwe) {
  std::set<std::string> clients;  // of offices 01 and 02
  for (const auto& r : QueryFile(DemoOffice::Get().Folder() + "/YClient.qf",
                                 "SELECT substr(data,5,7), substr(data,368,2) FROM records")) {
    if (r[1] == "01" || r[1] == "02") clients.insert(r[0]);
  }
  const std::vector<BillRow> bills = ReadBills();
  const std::set<std::string> cases = testing::CaseKeys(DemoOffice::Get().Folder());
  std::map<std::string, std::array<std::int64_t, 2>> owed;  // client -> fee, total
  for (const BillRow& bill : bills) {
    const std::string client = bill.CaseKey.substr(0, 7);
    if (bill.Type != "B" || bill.Date > kYearEnd || !clients.count(client) || !cases.count(bill.CaseKey)) continue;
    for (const BillRow& r : bills) {
      if (r.File != bill.File || r.Invoice != bill.Invoice || r.Date > kYearEnd) continue;
      std::int64_t all = 0;
      for (std::size_t k = 0; k < 6; ++k) all += r.Parts[k];
      if (r.Type == "R") all -= r.Parts[5];  // a transfer's retainer is no receivable
      owed[client][0] += r.Parts[0];
      owed[client][1] += all;
    }
  }
  std::int64_t fees = 0, total = 0;
  int owing = 0;
  for (const auto& [client, sums] : owed) {
    if (sums[1] == 0) continue;
    ++owing;
    fees += sums[0];
    total += sums[1];
  }
  ASSERT_GT(owing, 0);
  const auto lines = RunSample("c", kReceivables);
  for (const auto& [client, sums] : owed) {
    if (sums[1] == 0) continue;
    const std::string prefix = client + " ";
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    ASSERT_NE(line, lines.end()) << client;
    EXPECT_EQ(Amounts(*line), (std::vector<std::string>{Money(sums[0]), Money(sums[1])})) << *line;
  }
  EXPECT_EQ(TotalAmounts(lines), (std::vector<std::string>{Money(fees), Money(total)}));
  EXPECT_EQ(lines.back(), std::to_string(owing) + " records printed.");
}

// The places of the decimal points of a line's amounts.
std::vector<std::size_t> DecimalPoints(const std::string& line) {
  std::vector<std::size_t> points;
  for (std::size_t at = line.find('.'); at != std::string::npos; at = line.find('.', at + 1)) {
    const bool digits = at > 0 && at + 2 < line.size() && std::isdigit(static_cast<unsigned char>(line[at - 1])) &&
                        std::isdigit(static_cast<unsigned char>(line[at + 1]));
    if (digits) points.push_back(at);
  }
  return points;
}

// Fees by Atty: the write-up or write-down is the billable amount less the
// actual one, on every line and in the totals; the amounts of a column line
// up on detail, subtotal and total lines.
TEST(SampleReports, FeesByAttyWritesUpOrDownByTheBillableLessTheActual) {
  const auto lines = RunSample("c", kFeesByAtty);
  int checked = 0;
  std::vector<std::size_t> columns;
  for (const std::string& line : lines) {
    const auto amounts = Amounts(line);
    if (amounts.size() != 4) continue;  // hours, actual, billable, write-up/down
    EXPECT_EQ(Cents(amounts[3]), Cents(amounts[2]) - Cents(amounts[1])) << line;
    if (columns.empty()) columns = DecimalPoints(line);
    EXPECT_EQ(DecimalPoints(line), columns) << line;
    ++checked;
  }
  EXPECT_GT(checked, 3);
  const auto total = TotalAmounts(lines);
  ASSERT_EQ(total.size(), 4u);
  EXPECT_EQ(Cents(total[3]), Cents(total[2]) - Cents(total[1]));
  EXPECT_NE(Cents(total[3]), 0);
}

// Trust Activity: every deposit and disbursement with its amount.
TEST(SampleReports, TrustActivityListsTheTrustTransactionsWithTheirAmounts) {
  const std::set<std::string> cases = testing::CaseKeys(DemoOffice::Get().Folder());
  int count = 0;
  std::int64_t amount = 0;
  for (const char* file : {"Fee.qf", "HFee.qf"}) {
    for (const auto& r : QueryFile(DemoOffice::Get().Folder() + "/" + file,
                                   "SELECT substr(data,5,14), substr(data,19,1), hex(substr(data,45,6)) FROM records")) {
      if (r[1] != "T" || !cases.count(r[0])) continue;
      ++count;
      amount += PackedHex(r[2]);
    }
  }
  ASSERT_GT(count, 0);
  const auto lines = RunSample("t", kTrustActivity);
  EXPECT_EQ(TotalAmounts(lines), std::vector<std::string>{Money(amount)});
  EXPECT_EQ(lines.back(), std::to_string(count) + " records printed.");
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  EXPECT_NE(text.find("Deposit to trust account"), std::string::npos);
  EXPECT_NE(text.find("Disbursement from trust account"), std::string::npos);
}

// Payments: the payments' own fee, cost and total amounts (a payment's
// stored amounts reduce what is owed, so they print negated), by month; the
// total is all the money received, a payment that no invoice claims yet
// included.
TEST(SampleReports, PaymentsAreThePaymentsOwnAmounts) {
  const std::set<std::string> cases = testing::CaseKeys(DemoOffice::Get().Folder());
  std::int64_t fee = 0, cost = 0, total = 0;
  for (const BillRow& r : ReadBills()) {
    if (r.Type != "P" || !cases.count(r.CaseKey)) continue;
    const bool invoiced = !Trim(r.Invoice).empty();
    std::int64_t all = 0;
    for (std::int64_t part : r.Parts) all += part;
    fee -= invoiced ? r.Parts[0] : 0;
    cost -= r.Parts[1] + r.Parts[2];
    total -= all;
  }
  ASSERT_GT(fee, 0);
  const auto lines = RunSample("t", kPayments);
  EXPECT_EQ(TotalAmounts(lines), (std::vector<std::string>{Money(fee), Money(cost), Money(total)}));
}

}  // namespace
}  // namespace kestrun
