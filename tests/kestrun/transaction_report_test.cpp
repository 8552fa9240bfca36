// Transactions reports from the product files to the delivered output,
// through the run tool (vexo-run-report, unattended) and the real processor
// on a generated demo office: each transaction type (fees and costs, fees,
// costs, trust activity, billings, payments, adjustments, retainer
// transfers), printed directly and through the sort work file, with client,
// case, date, employee and invoice ranges. Every total and count is checked
// against the records read here straight from the files with SQLite (not
// through the processor's record layer), by the rules the columns follow.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kestrun/exit_codes.h"
#include "tests/kestrun/end_to_end.h"

namespace kestrun {
namespace {

using testing::DemoOffice;
using testing::Money;
using testing::PackedHex;
using testing::QueryFile;
using testing::Trim;
using vexo::store::ReportDefinition;
using vexo::store::ReportFamily;
using vexo::store::TFld;
using vexo::store::testing::FlowField;
using vexo::store::testing::Ranged;

// --- The product files, read with SQLite --------------------------------------------------------

struct FeeRow {
  std::string Client, Suffix, Type, Date, Emp, Hndr, Invoice;
  std::int64_t ActHrs = 0, ActAmt = 0, BilHrs = 0, BilAmt = 0;
};

struct BillRow {
  std::string Client, Suffix, Type, Date, Invoice;
  std::array<std::int64_t, 6> Parts{};  // fee, direct cost, indirect cost, finance charge, sales tax, retainer
};

std::vector<FeeRow> ReadFees(const char* file) {
  std::vector<FeeRow> rows;
  for (const auto& r : QueryFile(DemoOffice::Get().Folder() + "/" + file,
                                 "SELECT substr(data,5,7), substr(data,12,7), substr(data,19,1), substr(data,20,6),"
                                 " substr(data,27,4), substr(data,37,1), substr(data,65,8), hex(substr(data,41,4)),"
                                 " hex(substr(data,45,6)), hex(substr(data,55,4)), hex(substr(data,59,6))"
                                 " FROM records")) {
    rows.push_back({r[0], r[1], r[2], r[3], r[4], r[5], r[6], PackedHex(r[7]), PackedHex(r[8]), PackedHex(r[9]),
                    PackedHex(r[10])});
  }
  return rows;
}

std::vector<BillRow> ReadBills(const char* file) {
  std::vector<BillRow> rows;
  for (const auto& r : QueryFile(DemoOffice::Get().Folder() + "/" + file,
                                 "SELECT substr(data,5,7), substr(data,12,7), substr(data,19,1), substr(data,20,6),"
                                 " substr(data,71,8), hex(substr(data,35,6)), hex(substr(data,41,6)),"
                                 " hex(substr(data,47,6)), hex(substr(data,53,6)), hex(substr(data,59,6)),"
                                 " hex(substr(data,65,6)) FROM records")) {
    BillRow row{r[0], r[1], r[2], r[3], r[4], {}};
    for (std::size_t k = 0; k < 6; ++k) row.Parts[k] = PackedHex(r[5 + k]);
    rows.push_back(row);
  }
  return rows;
}

const std::set<std::string>& CaseKeys() {
  static const std::set<std::string> keys = [] {
    std::set<std::string> all;
    for (const auto& r : QueryFile(DemoOffice::Get().Folder() + "/YCase.qf", "SELECT substr(data,5,14) FROM records")) {
      all.insert(r[0]);
    }
    return all;
  }();
  return keys;
}

// --- Reports ---------------------------------------------------------------------------------------

// A text range of one field, as the designer stores it.
struct TextRange {
  char Kind = 'I';
  std::string From, To;
};

struct ReportCase {
  const char* Name;
  int Subtype;
  bool Sorted;  // sorted by client with subtotals (subtype 0 always sorts)
  std::optional<TextRange> Client, Case, Date, Employee, Invoice;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.Name; }

void Apply(TFld& f, const std::optional<TextRange>& range) {
  if (range) Ranged(f, std::string(1, range->Kind), range->From, range->To);
}

bool Fees(int subtype) { return subtype <= 3; }

// Client, case, date, employee (fees) and invoice, then the amounts.
ReportDefinition Definition(const ReportCase& c) {
  ReportDefinition d;
  TFld& client = FlowField(d, 1, "A01", "C", 1, 7);
  if (c.Sorted) {
    client.SortOrder = 1;
    client.SortType = "S";
  }
  Apply(client, c.Client);
  Apply(FlowField(d, 2, "B01", "C", 2, 7), c.Case);
  const bool fees = Fees(c.Subtype);
  Apply(FlowField(d, 3, fees ? "F01" : "X01", "D", 3, 8), c.Date);
  int slot = 4;
  if (fees) Apply(FlowField(d, slot++, "F20", "C", 4, 4), c.Employee);
  Apply(FlowField(d, slot++, fees ? "F07" : "X07", "C", 5, 8), c.Invoice);
  int column = 6;
  for (const char* code : fees ? std::vector<const char*>{"F11", "F12", "F14"}
                               : std::vector<const char*>{"X21", "X27", "X28", "X31", "X38", "X40"}) {
    FlowField(d, slot++, code, "N", column++, 15);
  }
  return d;
}

int AddReport(const ReportCase& c) {
  return testing::AddReport(ReportFamily::Transactions, std::string(c.Name).substr(0, 14), Definition(c), c.Subtype);
}

bool Inside(const std::optional<TextRange>& range, const std::string& value) {
  if (!range) return true;
  const bool within = range->From <= value && value <= range->To;
  return range->Kind == 'I' ? within : !within;
}

// What a report must print: its records' count and the total line's amounts.
struct Expected {
  int Count = 0;
  std::vector<std::int64_t> Totals;
};

Expected ExpectedFees(const ReportCase& c) {
  const std::string types = c.Subtype == 0 ? "CF" : c.Subtype == 1 ? "F" : c.Subtype == 2 ? "C" : "T";
  Expected e;
  e.Totals.assign(3, 0);
  for (const char* file : {"Fee.qf", "HFee.qf"}) {
    for (const FeeRow& f : ReadFees(file)) {
      if (types.find(f.Type) == std::string::npos || !CaseKeys().count(f.Client + f.Suffix)) continue;
      if (!Inside(c.Client, f.Client) || !Inside(c.Case, f.Suffix) || !Inside(c.Date, f.Date) ||
          !Inside(c.Employee, f.Emp) || !Inside(c.Invoice, f.Invoice)) {
        continue;
      }
      // A dummy item without a billable amount is no transaction of a report;
      // an item booked to a receptor counts its billable hours and amount.
      if (f.Hndr == "D" && f.BilAmt == 0) continue;
      const bool receptor = f.Hndr == "R";
      ++e.Count;
      e.Totals[0] += receptor ? f.BilHrs : f.ActHrs;
      e.Totals[1] += receptor ? f.BilAmt : f.ActAmt;
      e.Totals[2] += f.BilAmt;
    }
  }
  return e;
}

Expected ExpectedBills(const ReportCase& c) {
  const std::string type(1, "    BPAR"[c.Subtype]);
  const int sign = c.Subtype == 5 || c.Subtype == 7 ? -1 : 1;
  const bool transfer = c.Subtype == 7;
  Expected e;
  e.Totals.assign(6, 0);
  for (const char* file : {"Bill.qf", "HBill.qf"}) {
    const std::vector<BillRow> rows = ReadBills(file);
    for (const BillRow& b : rows) {
      if (b.Type != type || !CaseKeys().count(b.Client + b.Suffix)) continue;
      if (!Inside(c.Client, b.Client) || !Inside(c.Case, b.Suffix) || !Inside(c.Date, b.Date) ||
          !Inside(c.Invoice, b.Invoice)) {
        continue;
      }
      ++e.Count;
      const auto& p = b.Parts;
      const bool invoiced = !Trim(b.Invoice).empty();
      const std::int64_t withoutRetainer = p[0] + p[1] + p[2] + p[3] + p[4];
      e.Totals[0] += invoiced ? sign * p[0] : 0;                                        // X21
      e.Totals[1] += sign * (p[1] + p[2]);                                               // X27
      e.Totals[2] += sign * (!invoiced ? p[5] : transfer ? withoutRetainer : withoutRetainer + p[5]);  // X28
      e.Totals[5] += invoiced ? 0 : sign * p[5];                                         // X40
      if (!invoiced) continue;
      // The invoice's balance in the record's own file: every record of the
      // invoice, a transfer's retainer left out.
      for (const BillRow& other : rows) {
        if (other.Invoice != b.Invoice) continue;
        e.Totals[3] += other.Parts[0];                                                   // X31
        std::int64_t all = other.Parts[0] + other.Parts[1] + other.Parts[2] + other.Parts[3] + other.Parts[4];
        if (other.Type != "R") all += other.Parts[5];
        e.Totals[4] += all;                                                              // X38
      }
    }
  }
  return e;
}

// --- Runs ----------------------------------------------------------------------------------------------

using Output = testing::ToolRun;
using testing::TotalAmounts;

Output RunReport(int number, const std::string& kind, const std::string& folder = DemoOffice::Get().Folder()) {
  const std::string path = folder + "/reports/transactions-" + std::to_string(number) +
                           (kind == "delimited" ? ".csv" : kind == "pdf" ? ".pdf" : ".txt");
  return testing::RunWithTool(folder, "t", number, kind, path);
}

class TransactionReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(TransactionReport, TotalsAndCountAreThoseOfTheFiles) {
  const ReportCase& c = GetParam();
  const Expected expected = Fees(c.Subtype) ? ExpectedFees(c) : ExpectedBills(c);
  ASSERT_GT(expected.Count, 0) << "the demo office has records for " << c.Name;
  const Output out = RunReport(AddReport(c), "text");
  ASSERT_EQ(out.Status, kExitOk);
  std::vector<std::string> totals;
  for (std::int64_t value : expected.Totals) totals.push_back(Money(value));
  EXPECT_EQ(TotalAmounts(out.Lines), totals);
  // Printed directly or sorted, the report ends with an empty line and the count.
  ASSERT_GE(out.Lines.size(), 2u);
  EXPECT_EQ(out.Lines.back(), std::to_string(expected.Count) + " records printed.");
  EXPECT_EQ(out.Lines[out.Lines.size() - 2], "");
}

const TextRange k2024{'I', "440101", "441231"};

INSTANTIATE_TEST_SUITE_P(
    DemoOffice, TransactionReport,
    ::testing::Values(
        ReportCase{"FeesAndCostsOfACaseRange", 0, true, {}, TextRange{'I', "  10003", "  10009"}, {}, {}, {}},
        ReportCase{"FeesAndCostsOfAClientIn2024", 0, true, TextRange{'I', "1002   ", "1002   "}, {}, k2024, {}, {}},
        ReportCase{"EveryFee", 1, false, {}, {}, {}, {}, {}},
        ReportCase{"EveryFeeByClient", 1, true, {}, {}, {}, {}, {}},
        ReportCase{"FeesOfOneClientIn2024", 1, false, TextRange{'I', "1002   ", "1002   "}, {}, k2024, {}, {}},
        ReportCase{"FeesOfAnEmployeeBand", 1, true, {}, {}, TextRange{'I', "430701", "441231"},
                   TextRange{'I', "EDJ ", "JNW "}, {}},
        ReportCase{"CostsOfABandOfInvoices", 2, false, {}, {}, {}, {}, TextRange{'I', "   10010", "   10060"}},
        ReportCase{"CostsOfClientsAndCases", 2, true, TextRange{'I', "1001   ", "1003   "},
                   TextRange{'I', "  10001", "  10006"}, {}, {}, {}},
        ReportCase{"TrustWithoutHalfOf2024", 3, false, {}, {}, TextRange{'E', "440101", "440630"}, {}, {}},
        ReportCase{"TrustFrom2024On", 3, true, {}, {}, TextRange{'E', "010101", "431231"}, {}, {}},
        ReportCase{"BillingsOfOneClientIn2024", 4, false, TextRange{'I', "1003   ", "1003   "}, {}, k2024, {}, {}},
        ReportCase{"BillingsOfACaseRange", 4, true, {}, TextRange{'I', "  10010", "  10020"}, {}, {}, {}},
        ReportCase{"PaymentsOf2024", 5, false, {}, {}, k2024, {}, {}},
        ReportCase{"PaymentsOfABandOfInvoices", 5, true, {}, {}, {}, {}, TextRange{'I', "   10100", "   10180"}},
        ReportCase{"Adjustments", 6, false, {}, {}, {}, {}, {}},
        ReportCase{"AdjustmentsOfClients", 6, true, TextRange{'I', "1001   ", "1010   "}, {}, {}, {}, {}},
        ReportCase{"TransfersAfter2022", 7, false, {}, {}, TextRange{'E', "010101", "421231"}, {}, {}},
        ReportCase{"TransfersOfClientsAndCases", 7, true, TextRange{'I', "1001   ", "1014   "},
                   TextRange{'I', "  10001", "  10030"}, {}, {}, {}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.Name; });

// The table rate of a record: looked up while printing directly, kept as the
// rate file's key in the sort work file and looked up when the sorted report
// prints; both give the same rate for each record.
TEST(TransactionTableRate, ASortedReportPrintsTheRatesOfADirectOne) {
  auto add = [](bool sorted) {
    ReportDefinition d;
    TFld& client = Ranged(FlowField(d, 1, "A01", "C", 1, 7), "I", "1002   ", "1002   ");
    if (sorted) client.SortOrder = 1;
    Ranged(FlowField(d, 2, "F01", "D", 2, 8), "I", "440101", "441231");
    FlowField(d, 3, "F20", "C", 3, 4);
    FlowField(d, 4, "F04", "C", 4, 2);
    FlowField(d, 5, "F99", "N", 5, 13);
    return testing::AddReport(ReportFamily::Transactions, sorted ? "Rates Sorted" : "Rates Direct", d, 1);
  };
  // The last word of each detail line (one with a date): the rate.
  auto rates = [](const Output& out) {
    std::vector<std::string> found;
    for (const std::string& line : out.Lines) {
      if (line.find('/') == std::string::npos || line.find("records printed") != std::string::npos) continue;
      std::stringstream words(line);
      std::string word, last;
      bool dated = false;
      while (words >> word) {
        if (word.size() == 8 && word[2] == '/' && word[5] == '/') dated = true;
        last = word;
      }
      if (dated) found.push_back(last);
    }
    return found;
  };
  const Output direct = RunReport(add(false), "text");
  const Output sorted = RunReport(add(true), "text");
  ASSERT_EQ(direct.Status, kExitOk);
  ASSERT_EQ(sorted.Status, kExitOk);
  const std::vector<std::string> expected = rates(direct);
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](const std::string& r) { return r != "0.00"; }))
      << "the demo office's rate files give some of these fees a rate";
  EXPECT_EQ(rates(sorted), expected);
}

// A copy of the demo office whose billing file is changed by `sql` (once per
// name): its stored order made to differ from the key's.
std::string OfficeInAnotherStoredOrder(const std::string& name, const char* sql) {
  static std::map<std::string, std::string> made;
  if (const auto found = made.find(name); found != made.end()) return found->second;
  const std::string copy = DemoOffice::Get().Copy(name);
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open((copy + "/Bill.qf").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  EXPECT_GT(sqlite3_changes(db), 0);
  sqlite3_close(db);
  return made[name] = copy;
}

// The records of every second case stored last: out of key order within each type.
const char kEverySecondCaseLast[] =
    "UPDATE records SET pos = pos + 1000000 WHERE CAST(substr(data,18,1) AS INTEGER) % 2 = 0";
// Only the first billing in key order stored last: every other billing
// stands in key order, so only a look at each neighbour finds it out.
const char kFirstBillingLast[] =
    "UPDATE records SET pos = (SELECT max(pos) FROM records) + 1 WHERE pos = (SELECT pos FROM records "
    "WHERE CAST(substr(data,19,1) AS TEXT) = 'B' ORDER BY substr(data,5,21), pos LIMIT 1)";

struct FileOrderCase {
  const char* Name;
  int Subtype;
  bool Sorted;
  const char* DateRange;  // "I" or "E" over the first half of 2024, or none
};

// A billing report over the whole file reads it in stored order and sorts
// what qualifies in memory; a client range covering every client walks the
// file by key. Both list the same records in the same order, printed
// directly or sorted by client.
void ExpectTheRecordsOfTheKeyedWalk(const std::string& folder, const FileOrderCase& c) {
  SCOPED_TRACE(c.Name);
  auto report = [&](bool ranged) {
    ReportDefinition d;
    TFld& client = FlowField(d, 1, "A01", "C", 1, 7);
    if (c.Sorted) {
      client.SortOrder = 1;
      client.SortType = "S";
    }
    if (ranged) Ranged(client, "I", "0", "ZZZZZZZ");
    FlowField(d, 2, "B01", "C", 2, 7);
    TFld& date = FlowField(d, 3, "X01", "D", 3, 8);
    if (*c.DateRange) Ranged(date, c.DateRange, "440101", "440630");
    FlowField(d, 4, "X07", "C", 4, 8);
    int column = 5;
    for (const char* code : {"X21", "X27", "X28"}) FlowField(d, column, code, "N", column, 15), ++column;
    const std::string name = std::string(c.Name) + (ranged ? " R" : "");
    return RunReport(testing::AddReport(ReportFamily::Transactions, name, d, c.Subtype, folder), "text", folder);
  };
  // The record lines: those that begin with a client code.
  auto records = [](const Output& out) {
    std::vector<std::string> lines;
    for (const std::string& line : out.Lines) {
      if (!line.empty() && line[0] >= '0' && line[0] <= '9') lines.push_back(line);
    }
    return lines;
  };
  const Output whole = report(false), keyed = report(true);
  ASSERT_EQ(whole.Status, kExitOk);
  ASSERT_EQ(keyed.Status, kExitOk);
  EXPECT_GT(records(whole).size(), 10u);
  EXPECT_EQ(records(whole), records(keyed));
  EXPECT_EQ(TotalAmounts(whole.Lines), TotalAmounts(keyed.Lines));
  EXPECT_EQ(whole.Lines.back(), keyed.Lines.back());
}

TEST(TransactionFileOrder, AWholeFileReportListsTheRecordsOfTheKeyedWalk) {
  const std::string folder = OfficeInAnotherStoredOrder("stored-order", kEverySecondCaseLast);
  for (const FileOrderCase& c :
       {FileOrderCase{"Whole Bills", 4, false, ""}, FileOrderCase{"Whole Payments", 5, false, ""},
        FileOrderCase{"Whole Sorted", 4, true, ""}, FileOrderCase{"Half Year Bills", 4, false, "I"},
        FileOrderCase{"Other Half Bills", 4, true, "E"}}) {
    ExpectTheRecordsOfTheKeyedWalk(folder, c);
  }
}

// The walk spares its sort only when every kept record follows its
// neighbour in key order: one billing out of place at the very end of the
// file still has the billings printed in key order.
TEST(TransactionFileOrder, OneRecordOutOfKeyOrderStillPrintsSorted) {
  const std::string folder = OfficeInAnotherStoredOrder("first-billing-last", kFirstBillingLast);
  ExpectTheRecordsOfTheKeyedWalk(folder, FileOrderCase{"One Late Bill", 4, false, ""});
}

// Programs that read these files take the count from their last line: a
// data file printed directly holds the records, no totals, then an empty
// line and the count line.
TEST(TransactionExport, ADirectDataFileEndsWithAnEmptyLineAndTheCountLine) {
  const ReportCase c{"Fee Export", 1, false, TextRange{'I', "1002   ", "1002   "}, {}, k2024, {}, {}};
  const Expected expected = ExpectedFees(c);
  ASSERT_GT(expected.Count, 0);
  const Output out = RunReport(AddReport(c), "delimited");
  ASSERT_EQ(out.Status, kExitOk);
  std::vector<std::string> lines = out.Lines;
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(expected.Count) + 2);
  EXPECT_EQ(lines.back(), std::to_string(expected.Count) + " records printed.");
  EXPECT_EQ(lines.at(lines.size() - 2), "");
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("\"1002\"", 0), 0u) << lines[i];
}

TEST(TransactionPdf, ADirectReportSavesItsDocumentWithTotalsAndCount) {
  const ReportCase c{"Billings PDF", 4, false, TextRange{'I', "1003   ", "1003   "}, {}, k2024, {}, {}};
  const Expected expected = ExpectedBills(c);
  ASSERT_GT(expected.Count, 0);
  const Output out = RunReport(AddReport(c), "pdf");
  ASSERT_EQ(out.Status, kExitOk);
  const std::string text = [&] {
    std::string all;
    for (const std::string& line : out.Lines) all += line + "\n";
    return all;
  }();
  EXPECT_NE(text.find(std::to_string(expected.Count) + " records printed."), std::string::npos) << text;
  EXPECT_NE(text.find(Money(expected.Totals[2])), std::string::npos) << text;
}

TEST(TransactionFailure, ADamagedRecordFailsTheRunWithoutTotals) {
  const int number = AddReport(ReportCase{"Damaged Fees", 1, false, {}, {}, {}, {}, {}});
  // A copy of the office whose history fee file holds a record with an
  // amount that is no packed number.
  const std::string folder = DemoOffice::Get().Folder() + "-damaged";
  testing::CopyOffice(DemoOffice::Get().Folder(), folder);
  {
    const std::string path = folder + "/HFee.qf";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* sql =
        "UPDATE records SET data = CAST(substr(data,1,44) || x'ABCDEFABCDEF' || substr(data,51) AS BLOB) "
        "WHERE pos = (SELECT min(pos) FROM records WHERE substr(data,19,1) = x'46')";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
  }
  const Output out = RunReport(number, "text", folder);
  // The run tool ends with the processor's 8-bit status.
  EXPECT_EQ(out.Status, kExitRunFailed & 0xFF);
  for (const std::string& line : out.Lines) EXPECT_EQ(line.find("records printed"), std::string::npos) << line;
  EXPECT_TRUE(TotalAmounts(out.Lines).empty());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kestrun
