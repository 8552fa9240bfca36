// Financial columns from the first record to the printed totals, through the
// real processor started by the run tool (vexo-run-report, unattended) on a
// generated demo office: a cases report with fee and billing columns,
// revenue allocation reports of fees and of costs, and the office's own
// revenue allocation samples. Every total is checked against sums taken here
// straight from the product files with SQLite (not through the processor's
// record layer), by the rules the columns follow.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kestrun/exit_codes.h"
#include "tests/kestrun/end_to_end.h"

namespace kestrun {
namespace {

using testing::AmountOf2024;
using testing::Amounts;
using testing::Cents;
using testing::DemoOffice;
using testing::Money;
using testing::PackedHex;
using testing::QueryFile;
using testing::TotalAmounts;
using testing::Trim;
using vexo::store::ReportDefinition;
using vexo::store::ReportFamily;
using vexo::store::TFld;
using vexo::store::testing::GridField;

// --- The transaction files, read with SQLite ---------------------------------------------------

struct FeeRow {
  std::string CaseKey, Type, Date, SubType, Hndr, Invoice, Worker, Group;
  std::int64_t ActAmt = 0, BilAmt = 0, ActHrs = 0, BilHrs = 0;
};

struct BillRow {
  std::string CaseKey, Type, Date, Phb, Invoice;
  std::int64_t Fee = 0, DirCst = 0, IndCst = 0;
};

std::vector<FeeRow> ReadFees(const std::string& file) {
  std::vector<FeeRow> fees;
  for (const auto& r : QueryFile(DemoOffice::Get().Folder() + "/" + file,
                                 "SELECT substr(data,5,14), substr(data,19,1), substr(data,20,6), substr(data,26,1),"
                                 " substr(data,37,1), substr(data,65,8), substr(data,27,4), substr(data,38,2),"
                                 " hex(substr(data,45,6)), hex(substr(data,59,6)), hex(substr(data,41,4)),"
                                 " hex(substr(data,55,4)) FROM records")) {
    fees.push_back({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], PackedHex(r[8]), PackedHex(r[9]),
                    PackedHex(r[10]), PackedHex(r[11])});
  }
  return fees;
}

std::vector<BillRow> ReadBills(const std::string& file) {
  std::vector<BillRow> bills;
  for (const auto& r : QueryFile(DemoOffice::Get().Folder() + "/" + file,
                                 "SELECT substr(data,5,14), substr(data,19,1), substr(data,20,6), substr(data,32,1),"
                                 " substr(data,71,8), hex(substr(data,35,6)), hex(substr(data,41,6)),"
                                 " hex(substr(data,47,6)) FROM records")) {
    bills.push_back({r[0], r[1], r[2], r[3], r[4], PackedHex(r[5]), PackedHex(r[6]), PackedHex(r[7])});
  }
  return bills;
}

std::set<std::string> CaseKeys() {
  std::set<std::string> keys;
  for (const auto& r : QueryFile(DemoOffice::Get().Folder() + "/YCase.qf", "SELECT substr(data,5,14) FROM records")) {
    keys.insert(r[0]);
  }
  return keys;
}

bool In2024(const std::string& fileDate) { return fileDate >= "440101" && fileDate <= "441231"; }
bool InFirstHalf(const std::string& fileDate) { return fileDate >= "440101" && fileDate <= "440630"; }

// --- Reports added to the demo office ----------------------------------------------------------

struct Reports {
  int CaseTotals = 0;    // cases: fees, billable fees, billings and payments of 2024
  int FeeRevenue = 0;    // revenue allocation of fees per worker
  int CostRevenue = 0;   // revenue allocation of costs per group
};

const Reports& TestReports() {
  static const Reports reports = [] {
    Reports r;
    {
      ReportDefinition d;
      GridField(d, 1, "A01", "C", 1, 1, 7);
      GridField(d, 2, "B01", "C", 2, 1, 7);
      AmountOf2024(d, 3, "F12", 3, false);
      AmountOf2024(d, 4, "F14", 4, false);
      AmountOf2024(d, 5, "X21", 5, false);
      AmountOf2024(d, 6, "X31", 6, false);
      r.CaseTotals = testing::AddReport(ReportFamily::Cases, "Year Totals", d);
    }
    {
      ReportDefinition d;
      vexo::store::testing::Sorted(GridField(d, 1, "F20", "C", 1, 1, 4), 1, "S");
      GridField(d, 2, "F21", "C", 2, 1, 30);
      AmountOf2024(d, 3, "F14", 3, true);
      AmountOf2024(d, 4, "X01", 4, true);
      AmountOf2024(d, 5, "X02", 5, true);
      AmountOf2024(d, 6, "X03", 6, true);
      r.FeeRevenue = testing::AddReport(ReportFamily::RevenueAllocation, "Fee Shares", d, 1);
    }
    {
      ReportDefinition d;
      vexo::store::testing::Sorted(GridField(d, 1, "F04", "C", 1, 1, 2), 1, "S");
      AmountOf2024(d, 2, "F14", 2, true);
      AmountOf2024(d, 3, "X01", 3, true);
      r.CostRevenue = testing::AddReport(ReportFamily::RevenueAllocation, "Cost Shares", d, 2);
    }
    return r;
  }();
  return reports;
}

// --- Runs ------------------------------------------------------------------------------------------

class FinancialReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestReports(); }

  // Runs report `number` of `family` ("c", "r") with the run tool, unattended,
  // to a text file; gives the file's lines.
  static std::vector<std::string> Run(const char* family, int number) {
    const std::string path = DemoOffice::Get().ReportPath(std::string("financial-") + family + std::to_string(number) + ".txt");
    const testing::ToolRun run = testing::RunWithTool(DemoOffice::Get().Folder(), family, number, "text", path);
    EXPECT_EQ(run.Status, 0) << "the run ended with " << run.Status;
    return run.Lines;
  }

  // The amounts of the first line that begins with `key` and a blank.
  static std::vector<std::string> LineAmounts(const std::vector<std::string>& lines, const std::string& key) {
    for (const std::string& line : lines) {
      if (line.rfind(key + " ", 0) == 0) return Amounts(line);
    }
    return {};
  }
};

TEST_F(FinancialReport, CasesReportTotalsFeesAndBillingsOfTheYear) {
  const std::set<std::string> cases = CaseKeys();
  std::int64_t actual = 0, billable = 0, billed = 0, paid = 0;
  for (const char* file : {"Fee.qf", "HFee.qf"}) {
    for (const FeeRow& f : ReadFees(file)) {
      if (f.Type != "F" || !In2024(f.Date) || !cases.count(f.CaseKey)) continue;
      // An item marked "D" without a billable amount is left out; one marked
      // "R" counts its billable amount as actual.
      if (f.Hndr == "D" && f.BilAmt == 0) continue;
      actual += f.Hndr == "R" ? f.BilAmt : f.ActAmt;
      billable += f.BilAmt;
    }
  }
  for (const char* file : {"Bill.qf", "HBill.qf"}) {
    for (const BillRow& b : ReadBills(file)) {
      if (!In2024(b.Date) || !cases.count(b.CaseKey)) continue;
      if (b.Type == "B") billed += b.Fee;
      if (b.Type == "P" && !Trim(b.Invoice).empty()) paid -= b.Fee;
    }
  }
  ASSERT_GT(actual, 0);
  ASSERT_GT(paid, 0);
  const auto lines = Run("c", TestReports().CaseTotals);
  EXPECT_EQ(TotalAmounts(lines), (std::vector<std::string>{Money(actual), Money(billable), Money(billed), Money(paid)}));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), std::to_string(cases.size()) + " records printed.");
}

// Each invoice of 2024 of the office's cases, read in the billing file that
// holds its billing record: its items of the kind (fees or costs, dummy
// items left out) from the fee file its billing record points at, and the
// billing records of 2024 on it.
using InvoiceVisit =
    std::function<void(const std::vector<const FeeRow*>& items, const std::vector<const BillRow*>& records)>;

void ForEachInvoiceOf2024(bool fees, const InvoiceVisit& visit) {
  const std::set<std::string> cases = CaseKeys();
  const std::vector<FeeRow> current = ReadFees("Fee.qf");
  const std::vector<FeeRow> history = ReadFees("HFee.qf");
  for (const bool historyFile : {true, false}) {
    const std::vector<BillRow> bills = ReadBills(historyFile ? "HBill.qf" : "Bill.qf");
    for (const BillRow& invoice : bills) {
      if (invoice.Type != "B" || !In2024(invoice.Date) || !cases.count(invoice.CaseKey)) continue;
      const bool itemsInHistory = historyFile || invoice.Phb == "H" || invoice.Phb == "B";
      std::vector<const FeeRow*> items;
      for (const FeeRow& item : itemsInHistory ? history : current) {
        if (item.Invoice == invoice.Invoice && item.Type == (fees ? "F" : "C") && item.Hndr != "D") {
          items.push_back(&item);
        }
      }
      std::vector<const BillRow*> records;
      for (const BillRow& b : bills) {
        if (b.Invoice == invoice.Invoice && In2024(b.Date)) records.push_back(&b);
      }
      visit(items, records);
    }
  }
}

// What a payment, adjustment or transfer takes off the fees or the costs.
std::int64_t Part(const BillRow& b, bool fees) { return fees ? b.Fee : b.DirCst + b.IndCst; }

// What a revenue allocation of 2024 adds up to: the billed amounts of the
// invoices' items of the year and the payments, adjustments and transfers of
// those invoices.
struct AllocationSums {
  std::int64_t Billed = 0, Payments = 0, Adjustments = 0, Transfers = 0;
};

AllocationSums ExpectedAllocation(bool fees) {
  AllocationSums sums;
  ForEachInvoiceOf2024(fees, [&](const std::vector<const FeeRow*>& items, const std::vector<const BillRow*>& records) {
    for (const FeeRow* item : items) {
      if (In2024(item->Date)) sums.Billed += item->BilAmt;
    }
    for (const BillRow* b : records) {
      if (b->Type == "P") sums.Payments -= Part(*b, fees);
      if (b->Type == "A") sums.Adjustments += Part(*b, fees);
      if (b->Type == "R") sums.Transfers -= Part(*b, fees);
    }
  });
  return sums;
}

TEST_F(FinancialReport, FeeAllocationSharesOutEveryPaymentAdjustmentAndTransfer) {
  const AllocationSums expected = ExpectedAllocation(true);
  ASSERT_GT(expected.Billed, 0);
  ASSERT_GT(expected.Payments, 0);
  const auto lines = Run("r", TestReports().FeeRevenue);
  EXPECT_EQ(TotalAmounts(lines), (std::vector<std::string>{Money(expected.Billed), Money(expected.Payments),
                                                           Money(expected.Adjustments), Money(expected.Transfers)}));
}

TEST_F(FinancialReport, CostAllocationSharesOutEveryCostPayment) {
  const AllocationSums expected = ExpectedAllocation(false);
  ASSERT_GT(expected.Billed, 0);
  ASSERT_GT(expected.Payments, 0);
  const auto lines = Run("r", TestReports().CostRevenue);
  EXPECT_EQ(TotalAmounts(lines), (std::vector<std::string>{Money(expected.Billed), Money(expected.Payments)}));
}

// --- The demo office's revenue allocation samples ----------------------------------------------

// The demo office writes its samples before the reports above are added:
// "Fee Revenue" and "Cost Revenue" are reports 1 and 2 of the set.
constexpr int kFeeRevenueSample = 1;
constexpr int kCostRevenueSample = 2;

// The least and the most a total of shares can be when each share of an
// amount is rounded to a whole cent.
struct Bounds {
  std::int64_t Low = 0, High = 0;
  // Adds the share part/whole of amount.
  void AddShare(std::int64_t amount, std::int64_t part, std::int64_t whole) {
    const std::int64_t product = amount * part;
    std::int64_t quotient = product / whole;
    if (product % whole != 0 && product < 0) --quotient;
    Low += quotient;
    High += product % whole != 0 ? quotient + 1 : quotient;
  }
  bool Holds(std::int64_t value) const { return Low <= value && value <= High; }
};

// What the samples show, from the files, for the year's work on the year's
// invoices: its actual and billed amounts per worker (fees) or cost group
// (costs); the payments of the year on those invoices, shared by the billed
// amounts of the work of the year or of each half-year; the balance of the
// invoices shared the same way; and the billing rate of the invoices' items.
struct SampleSums {
  std::map<std::string, std::int64_t> Actual, Billed;
  Bounds Paid, PaidFirstHalf, PaidSecondHalf, Owed;
  std::int64_t RateBase = 0, RateHours = 0;
  std::int64_t Unshared = 0;  // paid on invoices that bill no item of the kind
};

SampleSums ExpectedSample(bool fees) {
  SampleSums sums;
  ForEachInvoiceOf2024(fees, [&](const std::vector<const FeeRow*>& items, const std::vector<const BillRow*>& records) {
    std::int64_t whole = 0, year = 0, firstHalf = 0;
    std::set<std::string> keys;
    for (const FeeRow* item : items) {
      whole += item->BilAmt;
      sums.RateBase += item->BilAmt;
      sums.RateHours += item->Hndr == "R" ? item->BilHrs : item->ActHrs;
      if (!In2024(item->Date)) continue;
      const std::string key = fees ? Trim(item->Worker) : item->Group;
      sums.Actual[key] += item->Hndr == "R" ? item->BilAmt : item->ActAmt;
      sums.Billed[key] += item->BilAmt;
      keys.insert(key);
      year += item->BilAmt;
      if (InFirstHalf(item->Date)) firstHalf += item->BilAmt;
    }
    // Payments, adjustments and transfers are stored as what they take off the invoice.
    std::int64_t paid = 0, balance = whole;
    for (const BillRow* b : records) {
      if (b->Type == "P") paid -= Part(*b, fees);
      if (b->Type == "P" || b->Type == "A" || b->Type == "R") balance += Part(*b, fees);
    }
    if (whole == 0) {
      sums.Unshared += paid;
      return;
    }
    sums.Paid.AddShare(paid, year, whole);
    sums.PaidFirstHalf.AddShare(paid, firstHalf, whole);
    sums.PaidSecondHalf.AddShare(paid, year - firstHalf, whole);
    sums.Owed.AddShare(balance, year, whole);
    // A group's balance within five cents of zero shows as zero.
    sums.Owed.Low -= 4 * static_cast<std::int64_t>(keys.size());
    sums.Owed.High += 4 * static_cast<std::int64_t>(keys.size());
  });
  return sums;
}

std::int64_t Total(const std::map<std::string, std::int64_t>& amounts) {
  std::int64_t total = 0;
  for (const auto& entry : amounts) total += entry.second;
  return total;
}

// num / den rounded to the nearest whole number (both positive).
std::int64_t Rounded(std::int64_t num, std::int64_t den) { return (2 * num + den) / (2 * den); }

TEST_F(FinancialReport, FeeRevenueSampleAllocatesTheYearsPaidFeesToTheWorkingAttorneys) {
  const SampleSums expected = ExpectedSample(true);
  ASSERT_FALSE(expected.Actual.empty());
  ASSERT_GT(expected.Paid.Low, 0);
  ASSERT_EQ(expected.Unshared, 0);
  const auto lines = Run("r", kFeeRevenueSample);
  // Billed actual fees, fee payments, billing rate, share collected.
  const auto total = TotalAmounts(lines);
  ASSERT_EQ(total.size(), 4u);
  const std::int64_t actual = Total(expected.Actual);
  EXPECT_EQ(total[0], Money(actual));
  const std::int64_t paid = Cents(total[1]);
  EXPECT_TRUE(expected.Paid.Holds(paid)) << total[1] << " not within " << Money(expected.Paid.Low) << " - "
                                         << Money(expected.Paid.High);
  EXPECT_LT(paid, actual);  // the year's last invoices are not paid yet
  EXPECT_EQ(total[2], Money(Rounded(expected.RateBase * 100, expected.RateHours)));  // per hour
  EXPECT_EQ(total[3], Money(Rounded(paid * 10000, actual)));                         // per cent
  for (const auto& [worker, amount] : expected.Actual) {
    const auto amounts = LineAmounts(lines, worker);
    ASSERT_EQ(amounts.size(), 4u) << worker;
    EXPECT_EQ(amounts[0], Money(amount)) << worker;
  }
}

TEST_F(FinancialReport, CostRevenueSampleSharesTheYearsCostPaymentsByCostGroup) {
  const SampleSums expected = ExpectedSample(false);
  ASSERT_FALSE(expected.Billed.empty());
  ASSERT_GT(expected.PaidFirstHalf.Low, 0);
  ASSERT_GT(expected.PaidSecondHalf.Low, 0);
  ASSERT_GT(expected.Owed.Low, 0);
  const auto lines = Run("r", kCostRevenueSample);
  // Billed costs, payments for the first and for the second half-year's costs, balance.
  const auto total = TotalAmounts(lines);
  ASSERT_EQ(total.size(), 4u);
  EXPECT_EQ(total[0], Money(Total(expected.Billed)));
  EXPECT_TRUE(expected.PaidFirstHalf.Holds(Cents(total[1]))) << total[1];
  EXPECT_TRUE(expected.PaidSecondHalf.Holds(Cents(total[2]))) << total[2];
  EXPECT_TRUE(expected.Owed.Holds(Cents(total[3]))) << total[3];
  // The balance column (X30) is headed with the designer's caption, on the
  // line of the other columns' captions.
  const auto captions = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("Cost Payment $") != std::string::npos;
  });
  ASSERT_NE(captions, lines.end());
  const std::string caption = Trim(*captions);
  EXPECT_EQ(caption.substr(caption.find_last_of(' ') + 1), "A/R") << *captions;
  for (const auto& [group, amount] : expected.Billed) {
    const auto amounts = LineAmounts(lines, group);
    ASSERT_EQ(amounts.size(), 4u) << group;
    EXPECT_EQ(amounts[0], Money(amount)) << group;
  }
}

// --- Invoices read ahead --------------------------------------------------------------------------

// A copy of the demo office whose fee and billing files store the records of
// every second case last: the stored order differs from the keys'.
const std::string& OfficeInAnotherStoredOrder() {
  static const std::string folder = [] {
    const std::string copy = DemoOffice::Get().Folder() + "-allocation-order";
    testing::CopyOffice(DemoOffice::Get().Folder(), copy);
    for (const char* file : {"Fee.qf", "HFee.qf", "Bill.qf", "HBill.qf"}) {
      sqlite3* db = nullptr;
      EXPECT_EQ(sqlite3_open((copy + "/" + file).c_str(), &db), SQLITE_OK);
      const char* sql = "UPDATE records SET pos = pos + 1000000 WHERE CAST(substr(data,18,1) AS INTEGER) % 2 = 0";
      EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      EXPECT_GT(sqlite3_changes(db), 10) << file;
      sqlite3_close(db);
    }
    return copy;
  }();
  return folder;
}

// An allocation over the whole office reads the invoices ahead; a client
// range covering every client reads them by key. Both print the same lines
// and totals, per client and worker.
TEST_F(FinancialReport, AnAllocationOverTheWholeOfficePrintsWhatTheKeyedReadsPrint) {
  const std::string& folder = OfficeInAnotherStoredOrder();
  auto run = [&](bool ranged) {
    ReportDefinition d;
    TFld& client = vexo::store::testing::Sorted(GridField(d, 1, "A01", "C", 1, 1, 7), 1, " ");
    if (ranged) vexo::store::testing::Ranged(client, "I", "0", "ZZZZZZZ");
    vexo::store::testing::Sorted(GridField(d, 2, "F20", "C", 2, 1, 4), 2, "S");
    AmountOf2024(d, 3, "F12", 3, true);
    AmountOf2024(d, 4, "X01", 4, true);
    AmountOf2024(d, 5, "X11", 5, true);
    AmountOf2024(d, 6, "X30", 6, true);
    const std::string name = ranged ? "Whole Alloc R" : "Whole Alloc";
    const int number = testing::AddReport(ReportFamily::RevenueAllocation, name, d, 1, folder);
    const std::string path = folder + "/reports/allocation-" + std::to_string(number) + ".txt";
    const testing::ToolRun result = testing::RunWithTool(folder, "r", number, "text", path);
    EXPECT_EQ(result.Status, 0);
    return result.Lines;
  };
  // The lines of a client and worker: those that begin with a client code.
  auto records = [](const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
      if (!line.empty() && line[0] >= '0' && line[0] <= '9') found.push_back(line);
    }
    return found;
  };
  const std::vector<std::string> whole = run(false), keyed = run(true);
  EXPECT_GT(records(whole).size(), 10u);
  EXPECT_EQ(records(whole), records(keyed));
  EXPECT_EQ(TotalAmounts(whole), TotalAmounts(keyed));
  ASSERT_FALSE(whole.empty());
  ASSERT_FALSE(keyed.empty());
  EXPECT_EQ(whole.back(), keyed.back());
}

}  // namespace
}  // namespace kestrun
