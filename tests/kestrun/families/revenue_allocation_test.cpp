// Revenue allocation on small fee and billing files with known answers:
// invoices paid in full, in part and over, with adjustments and retainer
// transfers, invoices without billed items, unbilled items, costs in two
// passes, history items, items marked "D" and "R"; the lines of every
// invoice add up to its payments, cent for cent.
#include "kestrun/families/revenue_allocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "kestrun/families/allocation_lines.h"
#include "kestrun/families/client_case_loops.h"
#include "kestrun/families/financial_hooks.h"
#include "kestrun/families/transaction_walk.h"
#include "platform/recordengine/btrieve_call.h"
#include "tests/kestrun/families/financial_fixture.h"

namespace kestrun::families {
namespace {

using testing::BillRecord;
using testing::FeeItem;
using testing::FinancialOffice;
using testing::Parts;
using vexo::common::Date;

// The bounds of 2024: the work and billing dates of most allocation columns.
const Date kJan1{2024, 1, 1}, kDec31{2024, 12, 31};

// Each item has 100 actual and billed hours and an actual amount equal to its billed amount; an
// empty invoice makes it unbilled, and the default date falls in March 2024.
FeeItem Item(const std::string& worker, std::int64_t billed, const std::string& invoice, Date on = {2024, 3, 10}) {
  FeeItem item;
  item.Emp = worker;
  item.On = on;
  item.ActHrs = item.BilHrs = 100;
  item.ActAmt = item.BilAmt = billed;
  item.Invoice = invoice;
  return item;
}

// The type letter tells the record kind as the tests use it: 'B' bills the invoice, 'P' is a
// payment (stored negative), 'A' an adjustment and 'R' a retainer transfer. Fee, direct and
// indirect amounts take the first three of the six parts; the rest are zero.
BillRecord Bill(char type, Date on, const std::string& invoice, std::int64_t fee, std::int64_t direct = 0,
                std::int64_t indirect = 0) {
  BillRecord record;
  record.Type = type;
  record.On = on;
  record.Invoice = invoice;
  record.Amounts = Parts{fee, direct, indirect, 0, 0, 0};
  return record;
}

// One allocation line as the print pass reads it: the values by field code.
struct AllocationLine {
  // Each field's raw text as written in the work line, keyed by field code rather than index so
  // tests can name columns.
  std::map<std::string, std::string> Values;
  // Trimmed, for text columns such as the worker code.
  std::string Text(const std::string& code) const { return setup::Trimmed(Values.at(code)); }
  // The first amount of a column (an amount, a pair or a triple).
  std::int64_t Amount(const std::string& code) const { return std::stoll(Values.at(code).substr(0, 15)); }
  // The worker code is the F20 text column that every fee report puts in print column 1.
  std::string Worker() const { return Text("F20"); }
};

class Allocation : public ::testing::Test {
 protected:
  // The report subtype and allocation kind are set before any column is defined; CostAllocation
  // passes 2 and 1 instead of these defaults.
  explicit Allocation(std::uint8_t subtype = 1, std::uint8_t kind = 4) {
    office.State().Comm.ReportSubtype = subtype;
    office.State().Comm.AllocationKind = kind;
  }

  // A fee report: worker, actual and billed amounts, payments, adjustments,
  // transfers, the net, the group base and the unbilled billed amounts.
  void FeeReport() {
    office.TextField("F20", 1);
    // The first pair of dates bounds the items' work dates and the second the invoices' billing
    // dates, as the date tests below show.
    office.AllocationColumn("F12", 2, kJan1, kDec31, kJan1, kDec31);
    office.AllocationColumn("F14", 3, kJan1, kDec31, kJan1, kDec31);
    office.AllocationColumn("F34", 4, kJan1, kDec31, kJan1, kDec31);
    office.AllocationColumn("X01", 5, kJan1, kDec31, kJan1, kDec31);
    office.AllocationColumn("X02", 6, kJan1, kDec31, kJan1, kDec31);
    office.AllocationColumn("X03", 7, kJan1, kDec31, kJan1, kDec31);
    // The group base column takes work from any date in the span, so an item worked before 2024
    // still counts toward the rate.
    office.AllocationColumn("X11", 8, {1981, 1, 1}, {2079, 12, 31}, kJan1, kDec31);
    office.AllocationColumn("X30", 9, kJan1, kDec31, kJan1, kDec31);
  }

  // Allocates case 1001/7: its unbilled items, then its invoices in the
  // history and the current billing file.
  std::vector<AllocationLine> Allocate() {
    // Unbilled items are allocated first, then the invoices of the history billing file and then
    // those of the current one, all on the same cache.
    office.OnCase("1001", "7");
    LoopRun run = office.Run();
    AllocateUnbilledTransactions(run, cache, "1001         7");
    AllocateInvoices(run, cache, setup::sources::kBillHistorySlot);
    AllocateInvoices(run, cache, setup::sources::kBillFileSlot);
    // Lines reads every line in the work file, so calling Allocate twice returns the lines of both
    // calls.
    return Lines();
  }

  // Maps each written field index back to its field code.
  std::vector<AllocationLine> Lines() {
    std::vector<AllocationLine> lines;
    for (const auto& raw : office.WorkLines()) {
      AllocationLine line;
      for (const auto& [index, text] : raw) line.Values[office.office.Field(index).Code] = text;
      lines.push_back(line);
    }
    return lines;
  }

  // Adds up the first amount of the column over all lines.
  static std::int64_t Total(const std::vector<AllocationLine>& lines, const std::string& code) {
    std::int64_t total = 0;
    for (const AllocationLine& line : lines) total += line.Amount(code);
    return total;
  }
  // Returns the worker's first line; it throws when there is none, so a missing line fails the
  // test rather than reading garbage.
  static const AllocationLine& Of(const std::vector<AllocationLine>& lines, const std::string& worker) {
    for (const AllocationLine& line : lines) {
      if (line.Worker() == worker) return line;
    }
    throw std::runtime_error("no line of " + worker);
  }

  FinancialOffice office{ReportFamily::RevenueAllocation};
  // One cache for the whole test, shared by every Allocate call in it.
  AllocationCache cache;
};

// The invoice bills 4000 + 3000 + 1000 + 2000 = 10000, of which JRS has 6000. The 5000 paid is
// split 6000/10000 → 3000, 3000/10000 → 1500 and 1000/10000 → 500. JRS's net is 6000 billed − 3000
// paid.
TEST_F(Allocation, APaymentIsSharedByTheWorkersBilledAmounts) {
  FeeReport();
  // JRS billed two items: one line for JRS.
  office.WriteFees({Item("JRS", 4000, "201"), Item("AMK", 3000, "201"), Item("ZZZ", 1000, "201"),
                    Item("JRS", 2000, "201", {2024, 3, 20})});
  // The payment is stored as −5000; the lines show it as 5000.
  office.WriteBills({Bill('B', {2024, 3, 31}, "201", 10000), Bill('P', {2024, 4, 15}, "201", -5000)});
  office.Prepare();
  const auto lines = Allocate();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Of(lines, "JRS").Amount("X01"), 3000);
  EXPECT_EQ(Of(lines, "AMK").Amount("X01"), 1500);
  EXPECT_EQ(Of(lines, "ZZZ").Amount("X01"), 500);
  EXPECT_EQ(Of(lines, "JRS").Amount("F14"), 6000);
  EXPECT_EQ(Of(lines, "JRS").Amount("F12"), 6000);
  EXPECT_EQ(Of(lines, "JRS").Amount("X30"), 6000 - 3000);
  // The group base and the actual hours behind it.
  EXPECT_EQ(Of(lines, "AMK").Values.at("X11"), std::string(11, ' ') + "3000" + std::string(12, ' ') + "100" +
                                                   std::string(15, ' '));
  // The shares add up to exactly the 5000 paid.
  EXPECT_EQ(Total(lines, "X01"), 5000);
}

// JRS worked 4000 in 2024 and 2000 in December 2023 on the same invoice. The actual amount column
// shows only the year's 4000, while the group base takes 6000 and 200 hours.
TEST_F(Allocation, TheRateTakesEveryItemOfTheWorkerOnTheInvoiceAlsoOnesWorkedBeforeTheColumnsDates) {
  FeeReport();
  office.WriteFees({Item("JRS", 4000, "210"), Item("JRS", 2000, "210", {2023, 12, 10})});
  office.WriteBills({Bill('B', {2024, 3, 31}, "210", 6000), Bill('P', {2024, 4, 15}, "210", -6000)});
  office.Prepare();
  const auto lines = Allocate();
  ASSERT_EQ(lines.size(), 1u);
  // The year's work in the amount columns; all of it behind the rate.
  EXPECT_EQ(lines[0].Amount("F12"), 4000);
  // Three slots 15 characters wide: base 6000, hours 200, and an empty third.
  EXPECT_EQ(lines[0].Values.at("X11"), std::string(11, ' ') + "6000" + std::string(12, ' ') + "200" +
                                           std::string(15, ' '));
}

// Each worker's share of 10 is 3.33; the three floors add up to 9, and the one cent left over goes
// to JRS, the first worker.
TEST_F(Allocation, EqualSharesOfTenCentsAddUpToTenCents) {
  FeeReport();
  office.WriteFees({Item("JRS", 100, "202"), Item("AMK", 100, "202"), Item("ZZZ", 100, "202")});
  office.WriteBills({Bill('B', {2024, 3, 31}, "202", 300), Bill('P', {2024, 4, 15}, "202", -10)});
  office.Prepare();
  const auto lines = Allocate();
  // The cent left over goes to the first worker of the invoice.
  EXPECT_EQ(Of(lines, "JRS").Amount("X01"), 4);
  EXPECT_EQ(Of(lines, "AMK").Amount("X01"), 3);
  EXPECT_EQ(Of(lines, "ZZZ").Amount("X01"), 3);
}

// One way an invoice of 10000 is settled.
struct Settlement {
  const char* Name;
  std::vector<std::int64_t> Payments;     // as stored: negative
  std::int64_t Adjustment;                // as stored
  std::int64_t Transfer;                  // as stored
};

class Settlements : public Allocation, public ::testing::WithParamInterface<Settlement> {};

// The invoice bills 3333 + 3333 + 3334 = 10000. The lines must carry all of it: payments in X01,
// the adjustment in X02, the transfer in X03 with its sign turned, and what is owed in X30. For
// example, FromTheRetainer gives paid 7000 and transfer −3000 → X03 totals 3000 and owed 10000 −
// 7000 − 3000 = 0.
TEST_P(Settlements, TheLinesCarryTheWholeInvoice) {
  const Settlement& s = GetParam();
  FeeReport();
  office.WriteFees({Item("JRS", 3333, "203"), Item("AMK", 3333, "203"), Item("ZZZ", 3334, "203")});
  std::vector<BillRecord> bills{Bill('B', {2024, 3, 31}, "203", 10000)};
  // Each payment gets its own day in April.
  int day = 1;
  for (std::int64_t payment : s.Payments) bills.push_back(Bill('P', {2024, 4, day++}, "203", payment));
  // A zero adjustment or transfer writes no record at all.
  if (s.Adjustment) bills.push_back(Bill('A', {2024, 5, 1}, "203", s.Adjustment));
  if (s.Transfer) bills.push_back(Bill('R', {2024, 5, 2}, "203", s.Transfer));
  office.WriteBills(bills);
  office.Prepare();
  const auto lines = Allocate();
  ASSERT_EQ(lines.size(), 3u);
  // Stored payments are negative: {−2500, −7500} gives paid = 10000.
  const std::int64_t paid = -std::accumulate(s.Payments.begin(), s.Payments.end(), std::int64_t{0});
  EXPECT_EQ(Total(lines, "X01"), paid);
  EXPECT_EQ(Total(lines, "X02"), s.Adjustment);
  EXPECT_EQ(Total(lines, "X03"), -s.Transfer);
  EXPECT_EQ(Total(lines, "F14"), 10000);
  // What is still owed, worker by worker; a balance within five cents of
  // zero shows as zero.
  const std::int64_t owed = 10000 - paid + s.Adjustment + s.Transfer;
  // When nothing is owed, each line must show zero, not just the sum of the lines.
  if (owed == 0) {
    for (const AllocationLine& line : lines) EXPECT_EQ(line.Amount("X30"), 0) << line.Worker();
  } else {
    EXPECT_EQ(Total(lines, "X30"), owed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Settlements,
    ::testing::Values(Settlement{"PaidInFull", {-10000}, 0, 0}, Settlement{"PaidInPart", {-4000}, 0, 0},
                      Settlement{"PaidInTwoPayments", {-2500, -7500}, 0, 0}, Settlement{"OverPaid", {-12001}, 0, 0},
                      Settlement{"WrittenOff", {-9000}, -1000, 0}, Settlement{"FromTheRetainer", {-7000}, 0, -3000},
                      Settlement{"Unpaid", {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// Paid is entered positive and stored negated; Shown is the net expected in X30.
struct NetCase {
  const char* Name;
  std::int64_t Paid;
  std::int64_t Shown;
};

class NetBalances : public Allocation, public ::testing::WithParamInterface<NetCase> {};

// What is still owed within five cents of zero shows as zero.
TEST_P(NetBalances, ShowWhatIsStillOwed) {
  FeeReport();
  office.WriteFees({Item("JRS", 10000, "216")});
  office.WriteBills({Bill('B', {2024, 3, 31}, "216", 10000), Bill('P', {2024, 4, 15}, "216", -GetParam().Paid)});
  office.Prepare();
  const auto lines = Allocate();
  ASSERT_EQ(lines.size(), 1u);
  // Owed = 10000 − Paid. A payment of 9996 leaves 4 and shows 0; a payment of 9995 leaves 5 and
  // shows 5; a payment of 10005 shows −5. The cut is at five cents, exclusive.
  EXPECT_EQ(lines[0].Amount("X30"), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Table, NetBalances,
                         ::testing::Values(NetCase{"FourCentsOwed", 9996, 0}, NetCase{"FourCentsOverpaid", 10004, 0},
                                           NetCase{"FiveCentsOwed", 9995, 5}, NetCase{"FiveCentsOverpaid", 10005, -5}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The payment column's billing dates end on 30 June, and the invoice is billed on 31 August. Both
// workers show zero there, while the billed amount column, whose billing dates cover the year,
// still shows JRS's 6000.
TEST_F(Allocation, AnInvoiceOutsideAColumnsBillingDatesShowsZeroThereForEveryWorker) {
  office.TextField("F20", 1);
  office.AllocationColumn("F14", 2, kJan1, kDec31, kJan1, kDec31);
  office.AllocationColumn("X01", 3, kJan1, kDec31, kJan1, {2024, 6, 30});
  office.WriteFees({Item("JRS", 6000, "217"), Item("AMK", 4000, "217")});
  office.WriteBills({Bill('B', {2024, 8, 31}, "217", 10000), Bill('P', {2024, 9, 15}, "217", -5000)});
  office.Prepare();
  const auto lines = Allocate();
  ASSERT_EQ(lines.size(), 2u);
  for (const AllocationLine& line : lines) EXPECT_EQ(line.Amount("X01"), 0) << line.Worker();
  EXPECT_EQ(Of(lines, "JRS").Amount("F14"), 6000);
}

// No column shows the billed amount, as the assertion confirms. The 5000 paid is still split
// 6000:4000 into 3000 and 2000 in X22.
TEST_F(Allocation, SharesFollowTheBilledAmountsAlsoWithoutABilledAmountColumn) {
  office.TextField("F20", 1);
  office.AllocationColumn("X22", 2, kJan1, kDec31, kJan1, kDec31);
  ASSERT_FALSE(office.State().Setup.AmountsShown[setup::kBilledAmount]);
  office.WriteFees({Item("JRS", 6000, "204"), Item("AMK", 4000, "204")});
  office.WriteBills({Bill('B', {2024, 3, 31}, "204", 10000), Bill('P', {2024, 4, 15}, "204", -5000)});
  office.Prepare();
  const auto lines = Allocate();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Of(lines, "JRS").Amount("X22"), 3000);
  EXPECT_EQ(Of(lines, "AMK").Amount("X22"), 2000);
}

TEST_F(Allocation, AWorkerOutsideTheWorkerRangeGetsNoLineAndTheOthersKeepTheirShares) {
  FeeReport();
  // The range on field 0 admits only the worker code AMK.
  office.office.Range(0, 'I', "AMK", "AMK");
  office.WriteFees({Item("JRS", 6000, "205"), Item("AMK", 4000, "205")});
  office.WriteBills({Bill('B', {2024, 3, 31}, "205", 10000), Bill('P', {2024, 4, 15}, "205", -5000)});
  office.Prepare();
  const auto lines = Allocate();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Worker(), "AMK");
  // AMK keeps its own share, 4000/10000 of the 5000 paid, and does not take JRS's share as well.
  EXPECT_EQ(lines[0].Amount("X01"), 2000);
}

// With no items billed on invoice 206, the whole 5000 payment goes to a single line with a blank
// worker and no billed amount.
TEST_F(Allocation, AnInvoiceWithoutBilledItemsButPaymentsGetsOneInvoiceLine) {
  FeeReport();
  office.WriteBills({Bill('B', {2024, 3, 31}, "206", 5000), Bill('P', {2024, 4, 15}, "206", -5000)});
  office.Prepare();
  const auto lines = Allocate();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Worker(), "");
  EXPECT_EQ(lines[0].Amount("X01"), 5000);
  EXPECT_EQ(lines[0].Amount("F14"), 0);
}

// JRS has 2000 + 250 unbilled (1 August is in the year), and AMK has 500. AMK's 9999 from 2023
// falls outside F34's work dates. Unbilled lines carry no billed amount and no payment.
TEST_F(Allocation, UnbilledItemsMakeUnbilledLinesPerWorker) {
  FeeReport();
  office.WriteFees({Item("JRS", 2000, ""), Item("AMK", 500, ""), Item("JRS", 250, "", {2024, 8, 1}),
                    Item("AMK", 9999, "", {2023, 8, 1})});
  office.Prepare();
  const auto lines = Allocate();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Of(lines, "JRS").Amount("F34"), 2250);
  EXPECT_EQ(Of(lines, "AMK").Amount("F34"), 500);
  EXPECT_EQ(Of(lines, "JRS").Amount("F14"), 0);
  EXPECT_EQ(Of(lines, "JRS").Amount("X01"), 0);
}

TEST_F(Allocation, UnbilledItemsGroupedByTheGroupAndKindColumnMakeTheirOwnLines) {
  // No worker or group code column: the items are grouped by neither, but the
  // group-and-kind column still splits them as it splits the invoice lines.
  office.TextField("F05", 1);
  office.AllocationColumn("F14", 2, kJan1, kDec31, kJan1, kDec31);
  office.AllocationColumn("F34", 3, kJan1, kDec31, kJan1, kDec31);
  // Items of group "02" land apart from the default items in the F05 column.
  FeeItem other = Item("AMK", 500, "");
  other.Group = "02";
  FeeItem billedOther = Item("AMK", 700, "215");
  billedOther.Group = "02";
  // The bill of 1600 equals the two billed items, 900 + 700.
  office.WriteFees({Item("JRS", 2000, ""), other, Item("JRS", 900, "215"), billedOther});
  office.WriteBills({Bill('B', {2024, 3, 31}, "215", 1600)});
  office.Prepare();
  ASSERT_EQ(office.State().Work.AllocationGroupBy, 'N');
  std::map<std::string, std::int64_t> unbilled, billed;
  // Sums the lines by their F05 text, since several lines may share one.
  for (const AllocationLine& line : Allocate()) {
    unbilled[line.Text("F05")] += line.Amount("F34");
    billed[line.Text("F05")] += line.Amount("F14");
  }
  EXPECT_EQ(unbilled, (std::map<std::string, std::int64_t>{{"01F", 2000}, {"02F", 500}}));
  EXPECT_EQ(billed, (std::map<std::string, std::int64_t>{{"01F", 900}, {"02F", 700}}));
}

// AMK's 'D' item counts nowhere and gets no line, although it has 5000 of actual work. JRS's 'R'
// item counts its billed 6000 as actual instead of 8000, and takes the whole 6000 paid.
TEST_F(Allocation, ItemsMarkedDNeverCountAndItemsMarkedRCountTheirBilledValuesAsActual) {
  FeeReport();
  FeeItem dummy = Item("AMK", 0, "207");
  dummy.ActAmt = 5000;
  dummy.Hndr = 'D';
  FeeItem receptor = Item("JRS", 6000, "207");
  receptor.ActAmt = 8000;
  receptor.Hndr = 'R';
  office.WriteFees({receptor, dummy});
  office.WriteBills({Bill('B', {2024, 3, 31}, "207", 6000), Bill('P', {2024, 4, 15}, "207", -6000)});
  office.Prepare();
  const auto lines = Allocate();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Worker(), "JRS");
  EXPECT_EQ(lines[0].Amount("F12"), 6000);
  EXPECT_EQ(lines[0].Amount("X01"), 6000);
}

// Renames an employee in the office's employee file through a handle of its
// own, as another program would.
void RenameEmployee(const std::string& folder, const std::string& from, const std::string& to) {
  namespace re = platform::recordengine;
  // Uses its own file handle, apart from the office's run.
  re::BtrieveCall file;
  ASSERT_EQ(file.open(folder + "/YEmpl.qf"), 0);
  // The buffer is sized to the file's record length.
  std::string record(static_cast<std::size_t>(file.recordLength()), ' ');
  // Reads from the first record onward until one holds `from`. When the reads run out first, the
  // failing get ends the helper with the message naming the employee.
  for (int op = re::kOpGetFirst;; op = re::kOpGetNext) {
    auto length = static_cast<uint32_t>(record.size());
    ASSERT_EQ(file.execute(op, record.data(), length), 0) << "no employee named " << from;
    const auto at = record.find(from);
    if (at == std::string::npos) continue;
    // `to` replaces as many characters as it has, so the record keeps its length; "John " and
    // "Jane " are the same length.
    record.replace(at, to.size(), to);
    // Updates the record just read, at the handle's current position.
    ASSERT_EQ(file.execute(re::kOpUpdate, record.data(), length), 0);
    return;
  }
}

TEST_F(Allocation, AWorkersNameShowsTheEmployeeRecordAsItIsWhenTheLineIsWritten) {
  office.TextField("F20", 1);
  const int name = office.TextField("F21", 2);
  office.AllocationColumn("F14", 3, kJan1, kDec31, kJan1, kDec31);
  office.AllocationColumn("X01", 4, kJan1, kDec31, kJan1, kDec31);
  office.WriteFees({Item("JRS", 4000, "201"), Item("AMK", 3000, "201")});
  office.WriteBills({Bill('B', {2024, 3, 31}, "201", 7000), Bill('P', {2024, 4, 15}, "201", -7000)});
  office.Prepare();
  // The field code of the name column, looked up from its index.
  const std::string code = office.office.Field(name).Code;
  auto namesOf = [&](const std::vector<AllocationLine>& lines) {
    std::vector<std::string> names;
    for (const AllocationLine& line : lines) names.push_back(line.Worker() + " " + line.Text(code));
    std::sort(names.begin(), names.end());
    return names;
  };
  // Sorted, because the test checks which names appear and not the order of the lines.
  EXPECT_EQ(namesOf(Allocate()), (std::vector<std::string>{"AMK Kent, Alice", "JRS Smith, John"}));
  // Once remembered, a name still follows a change another program commits:
  // the lines of the second allocation join those of the first.
  RenameEmployee(office.office.Folder(), "John ", "Jane ");
  // The first call's two lines are still in the work file. The new JRS line reads "Jane", while
  // the earlier one keeps "John".
  EXPECT_EQ(namesOf(Allocate()), (std::vector<std::string>{"AMK Kent, Alice", "AMK Kent, Alice", "JRS Smith, Jane",
                                                           "JRS Smith, John"}));
}

TEST_F(Allocation, AnInvoiceWhoseItemsLieInTheHistoryTakesThemFromTheHistoryFeeFile) {
  FeeReport();
  office.WriteFees({Item("JRS", 1000, "208")}, true);
  office.WriteFees({Item("AMK", 1000, "209")});
  BillRecord history = Bill('B', {2024, 3, 31}, "208", 1000);
  // Marks invoice 208's bill so that its items are read from the history fee file, where JRS's
  // item was written.
  history.Phb = 'H';
  office.WriteBills({history, Bill('P', {2024, 4, 1}, "208", -1000), Bill('B', {2024, 4, 30}, "209", 1000),
                     Bill('P', {2024, 5, 1}, "209", -400)});
  office.Prepare();
  const auto lines = Allocate();
  ASSERT_EQ(lines.size(), 2u);
  // Invoice 208 is paid in full to JRS; AMK gets the 400 paid so far on invoice 209 of the current
  // files.
  EXPECT_EQ(Of(lines, "JRS").Amount("X01"), 1000);
  EXPECT_EQ(Of(lines, "AMK").Amount("X01"), 400);
}

// Twelve invoices, one per month, built from a fixed seed so every run sees the same ones. Each
// invoice is allocated by itself, and the growth of the payment total must equal that invoice's
// payment exactly.
TEST_F(Allocation, ALineOfEveryInvoiceAddsUpToItsPayments) {
  FeeReport();
  // Invoices with one to five workers and payments that do not divide evenly.
  std::vector<FeeItem> items;
  std::vector<BillRecord> bills;
  std::vector<std::int64_t> payments;
  const char* workers[] = {"JRS", "AMK", "ZZZ", "ABC", "XYZ"};
  std::uint32_t seed = 12345;
  // A linear congruential step. Dropping the low 8 bits before taking the remainder by `below`
  // gives a value from 0 to below − 1.
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (int n = 0; n < 12; ++n) {
    const std::string invoice = std::to_string(300 + n);
    const Date on{2024, 1 + n, 28};
    std::int64_t billed = 0;
    // 1 to 5 workers, each billing 1 to 100000 on its own day of the month.
    const int count = 1 + static_cast<int>(next(5));
    for (int w = 0; w < count; ++w) {
      const std::int64_t amount = 1 + next(100000);
      items.push_back(Item(workers[w], amount, invoice, {2024, 1 + n, 1 + w}));
      billed += amount;
    }
    bills.push_back(Bill('B', on, invoice, billed));
    // Paid runs from 1 up to 1.2 times the bill, so some invoices are overpaid. The argument is at
    // most 600000, which fits in 32 bits.
    const std::int64_t paid = 1 + static_cast<std::int64_t>(next(static_cast<std::uint32_t>(billed + billed / 5)));
    bills.push_back(Bill('P', {2024, 1 + n, 28}, invoice, -paid));
    payments.push_back(paid);
  }
  office.WriteFees(items);
  office.WriteBills(bills);
  office.Prepare();
  setup::RunState& state = office.State();
  office.OnCase("1001", "7");
  LoopRun run = office.Run();
  auto bill = state.Files.Structure(setup::sources::kBillFileSlot);
  std::int64_t before = 0;
  for (int n = 0; n < 12; ++n) {
    // Bills alternate bill and payment records, so the invoice's bill record sits at 2n.
    const BillRecord& b = bills[static_cast<std::size_t>(2 * n)];
    // Positions the billing file on the invoice's bill record through key 3, and the next line
    // checks that the record read carries the expected invoice number.
    ASSERT_TRUE(bill->FindRecord(state.Files, "1001         7B" + demo_office::FileDateText(b.On), 3));
    ASSERT_EQ(setup::Trimmed(RecordText(state, setup::sources::kBillFileSlot, 71, 8)), b.Invoice);
    // Allocates only the invoice at the current position.
    AllocateInvoice(run, cache, setup::sources::kBillFileSlot);
    const std::int64_t after = Total(Lines(), "X01");
    EXPECT_EQ(after - before, payments[static_cast<std::size_t>(n)]) << "invoice " << b.Invoice;
    before = after;
  }
}

TEST_F(Allocation, ByClientEveryCaseOfTheClientIsAllocated) {
  FeeReport();
  // Case 8's items: 2000 billed on invoice 212, 300 unbilled, and 9000 from 2023 on invoice 213.
  FeeItem other = Item("AMK", 2000, "212", {2024, 5, 10});
  other.Suffix = "8";
  FeeItem unbilled = Item("AMK", 300, "", {2024, 6, 1});
  unbilled.Suffix = "8";
  FeeItem early = Item("AMK", 9000, "213", {2023, 6, 1});
  early.Suffix = "8";
  office.WriteFees({Item("JRS", 1000, "211"), other, unbilled, early, Item("JRS", 700, "")});
  auto ofCase8 = [](BillRecord record) {
    record.Suffix = "8";
    return record;
  };
  // Case 8 also has an adjustment without an invoice, invoice 213 billed and paid in 2023, invoice
  // 212 paid 500, and invoice 214 billed in 2025 with no payment.
  office.WriteBills({Bill('B', {2024, 3, 31}, "211", 1000), Bill('P', {2024, 4, 30}, "211", -1000),
                     ofCase8(Bill('A', {2024, 1, 15}, "", -100)), ofCase8(Bill('B', {2023, 6, 30}, "213", 9000)),
                     ofCase8(Bill('P', {2023, 7, 30}, "213", -9000)), ofCase8(Bill('B', {2024, 5, 31}, "212", 2000)),
                     ofCase8(Bill('P', {2024, 6, 30}, "212", -500)), ofCase8(Bill('B', {2025, 1, 31}, "214", 5))});
  office.Prepare();
  setup::RunState& state = office.State();
  // The client loop reads the client file, so it is opened and positioned on client 1001 before
  // the run.
  setup::OpenSourceFile(state, setup::sources::kClientSlot);  // a client loop reads the client file
  auto clients = state.Files.Structure(setup::sources::kClientSlot);
  ASSERT_TRUE(clients && clients->FindRecord(state.Files, "1001   ", 0));
  // ByCase false: the allocation walks every case of the client.
  office.loop.ByCase = false;
  LoopRun run = office.Run();
  AllocateUnbilledTransactions(run, cache, "1001   ");
  AllocateInvoices(run, cache, setup::sources::kBillHistorySlot);
  AllocateInvoices(run, cache, setup::sources::kBillFileSlot);
  std::map<std::string, std::int64_t> payments, unbilledBilled;
  for (const AllocationLine& line : Lines()) {
    payments[line.Worker()] += line.Amount("X01");
    unbilledBilled[line.Worker()] += line.Amount("F34");
  }
  // AMK gets only the 500 paid on invoice 212, because invoices 213 and 214 are billed outside the
  // column's 2024 billing dates. JRS gets invoice 211's 1000.
  EXPECT_EQ(payments, (std::map<std::string, std::int64_t>{{"AMK", 500}, {"JRS", 1000}}));
  // Unbilled billed amounts come from both cases: AMK's 300 in case 8 and JRS's 700 in case 7.
  EXPECT_EQ(unbilledBilled, (std::map<std::string, std::int64_t>{{"AMK", 300}, {"JRS", 700}}));
}

TEST_F(Allocation, AFailureInAnInvoiceIsShownOnceAndEndsTheRun) {
  FeeReport();
  FeeItem broken = Item("JRS", 1000, "210");
  // Raw bytes overwrite the stored record at the given offset, so the item's billed amount can't
  // be read.
  broken.Raw = {{59, std::string(6, '\xAA')}};  // BilAmt: no packed decimal
  office.WriteFees({broken});
  office.WriteBills({Bill('B', {2024, 3, 31}, "210", 1000)});
  office.Prepare();
  LoopRun run = office.Run();
  RunWindow window;
  std::vector<RunFailure> failures;
  // Records each failure the loop reports.
  window.Fail = [&failures](RunFailure failure) { failures.push_back(failure); };
  bool terminating = false;
  // Ends the loop as soon as one failure is recorded, as a window does once the run failed.
  window.Terminating = [&terminating, &failures] { return terminating || !failures.empty(); };
  RunCaseLoop(run, window, DefaultFinancialHooks());
  // A single failure, RunFailed, even though the invoice's failure happens inside the case loop.
  ASSERT_EQ(failures, std::vector<RunFailure>{RunFailure::RunFailed});
  ASSERT_EQ(office.ui.shown().size(), 1u);
  const std::string& text = office.ui.shown()[0].text;
  EXPECT_EQ(office.ui.shown()[0].kind, platform::ui::Kind::Error);
  // The error message shown starts with the invoice number padded to its width and ends with the
  // key text the loop was at.
  EXPECT_EQ(text.rfind("An error was encountered processing invoice      210.", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 26), "\rCP 1001         7B431231 ") << text;
}

class CostAllocation : public Allocation {
 protected:
  // Report subtype 2 and allocation kind 1, set before any column is defined.
  CostAllocation() : Allocation(2, 1) {}
};

// The invoice bills 1000 of direct cost and 400 of indirect cost, and both are paid in full. The
// setup takes two allocation passes, one per cost subtype: JRS's direct line gets 1000 and AMK's
// indirect line gets 400, with F06 showing each line's subtype.
TEST_F(CostAllocation, DirectAndIndirectCostsAreAllocatedInTwoPasses) {
  office.TextField("F06", 1);
  office.TextField("F20", 2);
  office.AllocationColumn("F14", 3, kJan1, kDec31, kJan1, kDec31);
  office.AllocationColumn("X01", 4, kJan1, kDec31, kJan1, kDec31);
  FeeItem direct = Item("JRS", 1000, "301");
  direct.Type = 'C';
  direct.Sub = 'D';
  FeeItem indirect = Item("AMK", 400, "301");
  indirect.Type = 'C';
  indirect.Sub = 'I';
  office.WriteFees({direct, indirect});
  office.WriteBills({Bill('B', {2024, 3, 31}, "301", 0, 1000, 400), Bill('P', {2024, 4, 1}, "301", 0, -1000, -400)});
  office.Prepare();
  ASSERT_EQ(office.State().Slots.Allocation.Passes, 2);
  const auto lines = Allocate();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Of(lines, "JRS").Text("F06"), "D");
  EXPECT_EQ(Of(lines, "JRS").Amount("X01"), 1000);
  EXPECT_EQ(Of(lines, "AMK").Text("F06"), "I");
  EXPECT_EQ(Of(lines, "AMK").Amount("X01"), 400);
}

// --- Splitting an amount by weights --------------------------------------------------------------------

struct SplitCase {
  // Weights are split against Divisor, not against their own sum; Parts are the expected results
  // in hundredths.
  const char* Name;
  std::int64_t Amount;
  std::vector<std::int64_t> Weights;
  std::int64_t Divisor;
  std::vector<std::int64_t> Parts;
};

// `count` copies of `value` after `front`.
std::vector<std::int64_t> runOf(std::vector<std::int64_t> front, std::int64_t value, std::size_t count) {
  front.insert(front.end(), count, value);
  return front;
}

class Splits : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Splits, GiveExactHundredths) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(SplitByWeights(c.Amount, c.Weights, c.Divisor), c.Parts);
}

// Worked cases. LargestRemainderFirst: 100·1/7, 100·2/7 and 100·4/7 floor to 14, 28 and 57 = 99,
// and the cent left over goes to the largest remainder (.57), making 29.
// OutsideTheRangesKeepsItsShare: a divisor of 4 against weights summing to 2 hands out 500 and
// keeps the rest. TwentyFourParts: 24 floors of 4 make 96, and the 4 cents left over go to the
// first four parts. ThirtyPartsOutsideShare: the share is 100·30/40 = 75; 30 floors of 2 make 60,
// and the 15 cents left over go to the first fifteen.
INSTANTIATE_TEST_SUITE_P(
    Table, Splits,
    ::testing::Values(SplitCase{"SixtyThirtyTen", 5000, {6000, 3000, 1000}, 10000, {3000, 1500, 500}},
                      SplitCase{"ThreeEqualThirds", 10, {1, 1, 1}, 3, {4, 3, 3}},
                      SplitCase{"LargestRemainderFirst", 100, {1, 2, 4}, 7, {14, 29, 57}},
                      SplitCase{"Negative", -10, {1, 1, 1}, 3, {-3, -3, -4}},
                      SplitCase{"OutsideTheRangesKeepsItsShare", 1000, {1, 1}, 4, {250, 250}},
                      SplitCase{"ZeroDivisor", 1000, {0, 0}, 0, {0, 0}},
                      SplitCase{"NegativeWeight", 100, {150, -50}, 100, {150, -50}},
                      SplitCase{"Large", 99999999999, {1, 1, 1}, 3, {33333333333, 33333333333, 33333333333}},
                      // The ties of many parts go to the earlier ones whether they are
                      // ordered in place or by the stable sort.
                      SplitCase{"TwentyFourParts", 100, runOf({}, 1, 24), 24, runOf({5, 5, 5, 5}, 4, 20)},
                      SplitCase{"ThirtyParts", 100, runOf({}, 1, 30), 30, runOf(runOf({}, 4, 10), 3, 20)},
                      SplitCase{"ThirtyPartsOutsideShare", 100, runOf({}, 1, 30), 40,
                                runOf(runOf({}, 3, 15), 2, 15)}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- The allocation matrix -----------------------------------------------------------------------------

// Clear empties the periods it has noted as used: the first, the last and
// those between, of the cells and of the second table.
TEST(AllocationMatrix, ClearEmptiesEveryPeriodUsed) {
  // Uses the lowest two and highest two periods the test touches; Clear must empty those and every
  // period between them.
  AllocationMatrix matrix;
  const std::vector<int> periods{0, 1, 38, 39};
  for (int p : periods) {
    matrix.Add(p, kRowBilledAmount, 2, 100 + p);
    matrix.AddSecond(p, 1, 7);
  }
  matrix.Clear();
  for (int p : periods) {
    SCOPED_TRACE(p);
    EXPECT_EQ(matrix.At(p, kRowBilledAmount, 2), 0);
    EXPECT_EQ(matrix.Second(p, 1), 0);
  }
  // The totals and the highest group are reset along with the cells.
  EXPECT_EQ(matrix.Total(kRowBilledAmount, 2), 0);
  EXPECT_EQ(matrix.HighestGroup(), 0);
  // A single used period at the top must also be cleared when it is the only one used.
  matrix.Add(39, kRowBilledAmount, 1, 5);
  matrix.Clear();
  EXPECT_EQ(matrix.At(39, kRowBilledAmount, 1), 0);
}

}  // namespace
}  // namespace kestrun::families
