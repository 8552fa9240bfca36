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
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kestrun/exit_codes.h"
#include "platform/process/process.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/demo_office_run.h"
#include "vexos/store/report_set.h"

namespace kestrun {
namespace {

using testing::DemoOffice;
using vexo::store::ReportDefinition;
using vexo::store::ReportFamily;
using vexo::store::TFld;

// --- The transaction files, read with SQLite ---------------------------------------------------

std::int64_t PackedCents(const std::string& hex) {
  std::int64_t value = 0;
  for (std::size_t i = 0; i + 1 < hex.size(); ++i) value = value * 10 + (hex[i] - '0');
  return hex.back() == 'F' ? value : -value;
}

struct FeeRow {
  std::string CaseKey, Type, Date, SubType, Hndr, Invoice, Worker, Group;
  std::int64_t ActAmt = 0, BilAmt = 0, ActHrs = 0, BilHrs = 0;
};

struct BillRow {
  std::string CaseKey, Type, Date, Phb, Invoice;
  std::int64_t Fee = 0, DirCst = 0, IndCst = 0;
};

using Rows = std::vector<std::vector<std::string>>;

Rows Query(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << path;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  Rows rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      const void* bytes = sqlite3_column_blob(statement, c);
      row.emplace_back(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

std::vector<FeeRow> ReadFees(const std::string& file) {
  std::vector<FeeRow> fees;
  for (const auto& r : Query(DemoOffice::Get().Folder() + "/" + file,
                             "SELECT substr(data,5,14), substr(data,19,1), substr(data,20,6), substr(data,26,1),"
                             " substr(data,37,1), substr(data,65,8), substr(data,27,4), substr(data,38,2),"
                             " hex(substr(data,45,6)), hex(substr(data,59,6)), hex(substr(data,41,4)),"
                             " hex(substr(data,55,4)) FROM records")) {
    fees.push_back({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], PackedCents(r[8]), PackedCents(r[9]),
                    PackedCents(r[10]), PackedCents(r[11])});
  }
  return fees;
}

std::vector<BillRow> ReadBills(const std::string& file) {
  std::vector<BillRow> bills;
  for (const auto& r : Query(DemoOffice::Get().Folder() + "/" + file,
                             "SELECT substr(data,5,14), substr(data,19,1), substr(data,20,6), substr(data,32,1),"
                             " substr(data,71,8), hex(substr(data,35,6)), hex(substr(data,41,6)),"
                             " hex(substr(data,47,6)) FROM records")) {
    bills.push_back({r[0], r[1], r[2], r[3], r[4], PackedCents(r[5]), PackedCents(r[6]), PackedCents(r[7])});
  }
  return bills;
}

std::set<std::string> CaseKeys() {
  std::set<std::string> keys;
  for (const auto& r : Query(DemoOffice::Get().Folder() + "/YCase.qf", "SELECT substr(data,5,14) FROM records")) {
    keys.insert(r[0]);
  }
  return keys;
}

bool In2024(const std::string& fileDate) { return fileDate >= "440101" && fileDate <= "441231"; }
bool InFirstHalf(const std::string& fileDate) { return fileDate >= "440101" && fileDate <= "440630"; }

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "#,###,##0.00" of cents, with a trailing minus.
std::string Money(std::int64_t cents) {
  const bool negative = cents < 0;
  std::int64_t value = negative ? -cents : cents;
  std::string whole = std::to_string(value / 100);
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), ",");
  const std::int64_t hundredths = value % 100;
  return whole + "." + (hundredths < 10 ? "0" : "") + std::to_string(hundredths) + (negative ? "-" : "");
}

// The cents of a printed amount ("1,234.56", "7.00-").
std::int64_t Cents(const std::string& money) {
  std::int64_t value = 0;
  for (char c : money) {
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
  }
  return !money.empty() && money.back() == '-' ? -value : value;
}

// --- Reports added to the demo office ----------------------------------------------------------

const vexo::store::DateValue kJan1 = vexo::store::ToDateValue({2024, 1, 1});
const vexo::store::DateValue kDec31 = vexo::store::ToDateValue({2024, 12, 31});

TFld& Field(ReportDefinition& d, int slot, const std::string& code, const std::string& kind, int column,
            int width = 0) {
  TFld& f = d.ReportFields[slot];
  f.Code = code;
  f.Kind = kind;
  f.Column = column;
  f.Line = 1;
  f.EffectiveWidth = kind == "N" ? 0 : width;
  return f;
}

// An amount column of the year 2024: transactions (and, for revenue
// allocation, invoices) dated in it.
TFld& Amount(ReportDefinition& d, int slot, const std::string& code, int column, bool allocation) {
  TFld& f = Field(d, slot, code, "N", column);
  f.TransFrom = kJan1;
  f.TransTo = kDec31;
  f.EffectiveWidth = 15;
  if (allocation) {
    f.BillFrom = kJan1;
    f.BillTo = kDec31;
  } else if (code[0] == 'F') {
    f.InvoiceStatus = 2;
  }
  return f;
}

int AddReport(ReportFamily family, const std::string& name, int type, ReportDefinition definition) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  vexo::store::ReportSet set(family, DemoOffice::Get().Folder(), VEXO_BIN_DIR, demo_office::kDemoWorkstationId);
  EXPECT_EQ(set.Open(), vexo::store::OpenResult::Opened) << ui.lastText();
  set.AddingReport = true;
  set.CurrentReportName = name;
  set.TransactionType = type;
  set.NewReportNumber = set.FirstFreeReportNumber();
  const int number = set.NewReportNumber;
  EXPECT_EQ(set.FieldsToFile(definition), vexo::store::SaveOutcome::Saved) << ui.lastText();
  set.Close();
  return number;
}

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
      Field(d, 1, "A01", "C", 1, 7);
      Field(d, 2, "B01", "C", 2, 7);
      Amount(d, 3, "F12", 3, false);
      Amount(d, 4, "F14", 4, false);
      Amount(d, 5, "X21", 5, false);
      Amount(d, 6, "X31", 6, false);
      r.CaseTotals = AddReport(ReportFamily::Cases, "Year Totals", -1, d);
    }
    {
      ReportDefinition d;
      TFld& worker = Field(d, 1, "F20", "C", 1, 4);
      worker.SortOrder = 1;
      worker.SortType = "S";
      Field(d, 2, "F21", "C", 2, 30);
      Amount(d, 3, "F14", 3, true);
      Amount(d, 4, "X01", 4, true);
      Amount(d, 5, "X02", 5, true);
      Amount(d, 6, "X03", 6, true);
      r.FeeRevenue = AddReport(ReportFamily::RevenueAllocation, "Fee Shares", 1, d);
    }
    {
      ReportDefinition d;
      TFld& group = Field(d, 1, "F04", "C", 1, 2);
      group.SortOrder = 1;
      group.SortType = "S";
      Amount(d, 2, "F14", 2, true);
      Amount(d, 3, "X01", 3, true);
      r.CostRevenue = AddReport(ReportFamily::RevenueAllocation, "Cost Shares", 2, d);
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
    const std::string path = DemoOffice::Get().Folder() + "/financial-" + family + std::to_string(number) + ".txt";
    std::filesystem::remove(path);
    platform::process::Command command;
    command.arguments = {std::string(VEXO_BIN_DIR) + "/vexo-run-report", "--data", DemoOffice::Get().Folder(),
                         "--family", family, "--report", std::to_string(number), "--set",
                         demo_office::kDemoWorkstationId, "--output", "text", "--path", path, "--unattended",
                         "--work-date", "441231", "--kestrun", std::string(VEXO_BIN_DIR) + "/kestrun"};
    command.environment = {{"VEXO_REGISTRY", DemoOffice::Get().Registry()},
                           {"QT_QPA_PLATFORM", "offscreen"},
                           {"VEXO_VIEWER_PROGRAM", "none"},
                           {"VEXO_PDF_READER_PROGRAM", "none"}};
    auto child = platform::process::start(command);
    EXPECT_TRUE(child.started()) << child.error();
    auto status = child.wait();
    EXPECT_TRUE(status && status->code == 0) << "the run ended with " << (status ? status->code : -1);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (std::getenv("SHOW_REPORT_TEXT")) std::cout << text.str() << "\n";
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  // The amounts of a printed line.
  static std::vector<std::string> Amounts(const std::string& line) {
    std::vector<std::string> amounts;
    std::stringstream in(line);
    for (std::string word; in >> word;) {
      if (word.find('.') != std::string::npos && word.find_first_not_of("0123456789.,-") == std::string::npos) {
        amounts.push_back(word);
      }
    }
    return amounts;
  }

  // The amounts of the report's total line (the line a "=" rule follows).
  static std::vector<std::string> TotalAmounts(const std::vector<std::string>& lines) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string& rule = lines[i];
      if (rule.find("===") == std::string::npos || rule.find_first_not_of(" =") != std::string::npos) continue;
      return Amounts(lines[i - 1]);
    }
    return {};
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

// What a revenue allocation of 2024 adds up to: the billed amounts of the
// invoices' items of the year and the payments, adjustments and transfers of
// those invoices, each invoice read in the billing file that holds its
// billing record.
struct AllocationSums {
  std::int64_t Billed = 0, Payments = 0, Adjustments = 0, Transfers = 0;
};

AllocationSums ExpectedAllocation(bool fees) {
  const std::set<std::string> cases = CaseKeys();
  const std::vector<FeeRow> current = ReadFees("Fee.qf");
  const std::vector<FeeRow> history = ReadFees("HFee.qf");
  AllocationSums sums;
  auto pass = [fees](const BillRow& b) { return fees ? b.Fee : b.DirCst + b.IndCst; };
  for (const bool historyFile : {true, false}) {
    const std::vector<BillRow> bills = ReadBills(historyFile ? "HBill.qf" : "Bill.qf");
    for (const BillRow& invoice : bills) {
      if (invoice.Type != "B" || !In2024(invoice.Date) || !cases.count(invoice.CaseKey)) continue;
      const bool itemsInHistory = historyFile || invoice.Phb == "H" || invoice.Phb == "B";
      for (const FeeRow& item : itemsInHistory ? history : current) {
        if (item.Invoice != invoice.Invoice || item.Type != (fees ? "F" : "C") || item.Hndr == "D") continue;
        if (In2024(item.Date)) sums.Billed += item.BilAmt;
      }
      for (const BillRow& b : bills) {
        if (b.Invoice != invoice.Invoice || !In2024(b.Date)) continue;
        if (b.Type == "P") sums.Payments -= pass(b);
        if (b.Type == "A") sums.Adjustments += pass(b);
        if (b.Type == "R") sums.Transfers -= pass(b);
      }
    }
  }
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
  const std::set<std::string> cases = CaseKeys();
  const std::vector<FeeRow> current = ReadFees("Fee.qf");
  const std::vector<FeeRow> history = ReadFees("HFee.qf");
  SampleSums sums;
  auto pass = [fees](const BillRow& b) { return fees ? b.Fee : b.DirCst + b.IndCst; };
  for (const bool historyFile : {true, false}) {
    const std::vector<BillRow> bills = ReadBills(historyFile ? "HBill.qf" : "Bill.qf");
    for (const BillRow& invoice : bills) {
      if (invoice.Type != "B" || !In2024(invoice.Date) || !cases.count(invoice.CaseKey)) continue;
      const bool itemsInHistory = historyFile || invoice.Phb == "H" || invoice.Phb == "B";
      std::int64_t whole = 0, year = 0, firstHalf = 0;
      std::set<std::string> keys;
      for (const FeeRow& item : itemsInHistory ? history : current) {
        if (item.Invoice != invoice.Invoice || item.Type != (fees ? "F" : "C") || item.Hndr == "D") continue;
        whole += item.BilAmt;
        sums.RateBase += item.BilAmt;
        sums.RateHours += item.Hndr == "R" ? item.BilHrs : item.ActHrs;
        if (!In2024(item.Date)) continue;
        const std::string key = fees ? Trim(item.Worker) : item.Group;
        sums.Actual[key] += item.Hndr == "R" ? item.BilAmt : item.ActAmt;
        sums.Billed[key] += item.BilAmt;
        keys.insert(key);
        year += item.BilAmt;
        if (InFirstHalf(item.Date)) firstHalf += item.BilAmt;
      }
      // Payments, adjustments and transfers are stored as what they take off the invoice.
      std::int64_t paid = 0, balance = whole;
      for (const BillRow& b : bills) {
        if (b.Invoice != invoice.Invoice || !In2024(b.Date)) continue;
        if (b.Type == "P") paid -= pass(b);
        if (b.Type == "P" || b.Type == "A" || b.Type == "R") balance += pass(b);
      }
      if (whole == 0) {
        sums.Unshared += paid;
        continue;
      }
      sums.Paid.AddShare(paid, year, whole);
      sums.PaidFirstHalf.AddShare(paid, firstHalf, whole);
      sums.PaidSecondHalf.AddShare(paid, year - firstHalf, whole);
      sums.Owed.AddShare(balance, year, whole);
      // A group's balance within five cents of zero shows as zero.
      sums.Owed.Low -= 4 * static_cast<std::int64_t>(keys.size());
      sums.Owed.High += 4 * static_cast<std::int64_t>(keys.size());
    }
  }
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
  for (const auto& [group, amount] : expected.Billed) {
    const auto amounts = LineAmounts(lines, group);
    ASSERT_EQ(amounts.size(), 4u) << group;
    EXPECT_EQ(amounts[0], Money(amount)) << group;
  }
}

}  // namespace
}  // namespace kestrun
