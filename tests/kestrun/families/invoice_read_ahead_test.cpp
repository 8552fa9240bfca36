// The invoices of a revenue allocation read ahead give the allocation the
// records the keyed reads give it: the same lines in the same order, from
// fee and billing files stored out of key order, by case and by client, and
// also when the bound leaves the items or the billing records to the keyed
// reads.
#include "kestrun/families/invoice_read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kestrun/families/client_case_loops.h"
#include "kestrun/families/revenue_allocation.h"
#include "kestrun/families/transaction_walk.h"
#include "tests/kestrun/families/financial_fixture.h"

namespace kestrun::families {
namespace {

using testing::BillRecord;
using testing::FeeItem;
using testing::FinancialOffice;
using testing::Parts;
using vexo::common::Date;

const Date kJan1{2024, 1, 1}, kDec31{2024, 12, 31};

FeeItem Item(const std::string& caseKey, const std::string& worker, std::int64_t billed, const std::string& invoice,
             Date on, std::int64_t actual = -1) {
  FeeItem item;
  item.Client = caseKey.substr(0, 4);
  item.Suffix = caseKey.substr(5);
  item.Emp = worker;
  item.On = on;
  item.ActHrs = item.BilHrs = 100;
  item.BilAmt = billed;
  item.ActAmt = actual < 0 ? billed : actual;
  item.Invoice = invoice;
  return item;
}

BillRecord Bill(const std::string& caseKey, char type, Date on, const std::string& invoice, std::int64_t fee,
                char phb = ' ') {
  BillRecord record;
  record.Client = caseKey.substr(0, 4);
  record.Suffix = caseKey.substr(5);
  record.Type = type;
  record.On = on;
  record.Invoice = invoice;
  record.Amounts = Parts{fee, 0, 0, 0, 0, 0};
  record.Phb = phb;
  return record;
}

// The office's records, each file in an order other than its keys'.
void WriteRecords(FinancialOffice& office) {
  FeeItem receptor = Item("1001 7", "ZZZ", 700, "301", {2024, 2, 1}, 900);
  receptor.Hndr = 'R';
  FeeItem dummy = Item("1001 7", "AMK", 0, "301", {2024, 3, 5}, 500);
  dummy.Hndr = 'D';
  FeeItem writtenDown = Item("1002 1", "JRS", 800, "307", {2024, 6, 1}, 1000);
  writtenDown.ActHrs = 150;
  std::vector<FeeItem> fees{Item("1001 8", "AMK", 1500, "302", {2024, 4, 10}),
                            Item("1001 7", "JRS", 2000, "301", {2024, 3, 20}),
                            Item("1001 7", "AMK", 3000, "301", {2024, 3, 10}),
                            Item("1001 7", "JRS", 1000, "301", {2023, 12, 10}),
                            receptor,
                            dummy,
                            writtenDown,
                            Item("1001 7", "JRS", 400, "", {2024, 5, 5}),
                            Item("1001 8", "JRS", 500, "302", {2024, 4, 12}),
                            // Same invoice, type and date: the key keeps them as stored,
                            // which decides the order of their groups.
                            Item("1001 8", "ZZZ", 250, "302", {2024, 4, 12}),
                            Item("1001 7", "JRS", 600, "305", {2023, 11, 1})};
  // Enough items on one invoice that they need more room than the billing
  // records leave free.
  for (int day = 28; day > 0; --day) fees.push_back(Item("1002 1", day % 2 ? "AMK" : "JRS", 10 * day, "307", {2024, 5, day}));
  office.WriteFees(fees);
  office.WriteFees({Item("1002 1", "JRS", 900, "304", {2024, 7, 3}), Item("1001 7", "AMK", 1200, "303", {2024, 5, 20})},
                   true);
  office.WriteBills({Bill("1001 7", 'P', {2024, 4, 15}, "301", -5000), Bill("1001 8", 'B', {2024, 4, 30}, "302", 2000),
                     Bill("1001 7", 'B', {2024, 3, 31}, "301", 6700), Bill("1001 7", 'A', {2024, 5, 1}, "301", 200),
                     Bill("1001 7", 'R', {2024, 6, 1}, "301", -300), Bill("1002 1", 'P', {2024, 2, 1}, "309", -100),
                     Bill("1001 8", 'P', {2024, 5, 15}, "302", -1000), Bill("1001 8", 'B', {2024, 5, 31}, "302", 0),
                     Bill("1001 7", 'B', {2024, 6, 30}, "303", 1200, 'H'), Bill("1001 7", 'P', {2024, 7, 15}, "303", -1200),
                     Bill("1002 1", 'B', {2024, 6, 30}, "307", 800), Bill("1001 7", 'P', {2024, 1, 15}, "305", -600),
                     Bill("1001 7", 'B', {2023, 11, 30}, "305", 600), Bill("1001 7", 'P', {2024, 8, 1}, "306", -1000),
                     Bill("1001 7", 'B', {2024, 7, 31}, "306", 0), Bill("1002 1", 'P', {2024, 7, 10}, "307", -400)});
  office.WriteBills({Bill("1002 1", 'P', {2024, 9, 30}, "304", -900), Bill("1002 1", 'B', {2024, 8, 31}, "304", 900)},
                    true);
}

// How a run reads the invoices: by key, ahead, or ahead with a bound one
// byte short of holding every item.
enum class Reads { ByKey, Ahead, AheadWithinABound };

bool ItemsReadAhead(const InvoiceReadAhead& tables, int history, const std::string& invoice) {
  std::pair<std::size_t, std::size_t> range;
  return tables.Items.at(static_cast<std::size_t>(history)).ItemsOf(InvoiceNumber::Of("     " + invoice), range);
}

// The workers of an invoice's items read ahead, in the table's order.
std::vector<std::string> WorkersReadAhead(const InvoiceReadAhead& tables, int history, const std::string& invoice) {
  std::pair<std::size_t, std::size_t> range;
  const FeeItemTable& items = tables.Items.at(static_cast<std::size_t>(history));
  std::vector<std::string> workers;
  if (!items.ItemsOf(InvoiceNumber::Of("     " + invoice), range)) return workers;
  for (std::size_t i = range.first; i < range.second; ++i) {
    workers.emplace_back(items.At(i).data() + (fee::kEmployee - FeeItemTable::kFirst), 3);
  }
  return workers;
}

// The invoices the fee report allocates, by the fee file of their items.
const std::vector<std::pair<int, std::string>> kAllocated{{0, "301"}, {0, "302"}, {0, "306"},
                                                          {0, "307"}, {1, "303"}, {1, "304"}};

bool EveryItemReadAhead(const InvoiceReadAhead& tables) {
  return std::all_of(kAllocated.begin(), kAllocated.end(),
                     [&](const auto& invoice) { return ItemsReadAhead(tables, invoice.first, invoice.second); });
}

struct Allocated {
  std::vector<std::map<int, std::string>> Lines;
  std::optional<InvoiceReadAhead> Tables;
};

// A fee report of the year per case (the case loop) or client (the client
// loop) and worker.
Allocated Allocate(bool byCase, Reads reads) {
  FinancialOffice office{ReportFamily::RevenueAllocation};
  office.State().Comm.ReportSubtype = 1;
  office.State().Comm.AllocationKind = 4;
  office.TextField(byCase ? "B01" : "A01", 1);
  office.TextField("F20", 2);
  office.TextField("F21", 3);
  int column = 4;
  for (const char* code : {"F12", "F14", "F17", "F18", "X01", "X02", "X03", "X30"}) {
    office.AllocationColumn(code, column++, kJan1, kDec31, kJan1, kDec31);
  }
  office.AllocationColumn("X11", column, {1981, 1, 1}, {2079, 12, 31}, kJan1, kDec31);
  WriteRecords(office);
  office.Prepare();

  AllocationCache cache;
  FinancialHooks hooks;
  hooks.AllocateUnbilledTransactions = [&cache](LoopRun& run, const std::string& key) {
    AllocateUnbilledTransactions(run, cache, key);
  };
  hooks.AllocateInvoices = [&cache](LoopRun& run, int slot) { AllocateInvoices(run, cache, slot); };
  hooks.ReadInvoicesAhead = [&cache, reads](LoopRun& run, RunWindow& window, bool positioned) {
    if (reads == Reads::Ahead) ReadAllocationInvoicesAhead(run, cache, window, positioned);
    if (reads != Reads::AheadWithinABound) return;
    // The least bound that holds every item (looked for up to a bound far
    // above what this office needs).
    constexpr std::size_t kFarAbove = 1u << 16;
    std::size_t bound = 1;
    auto readAhead = [&] { cache.ReadAhead = ReadInvoicesAhead(run.State, window, bound); };
    for (readAhead(); bound < kFarAbove && !(cache.ReadAhead && EveryItemReadAhead(*cache.ReadAhead)); readAhead()) {
      ++bound;
    }
    --bound;
    readAhead();
  };
  LoopRun run = office.Run();
  RunWindow window;
  if (byCase) {
    RunCaseLoop(run, window, hooks);
  } else {
    RunClientLoop(run, window, hooks);
  }
  return {office.WorkLines(), std::move(cache.ReadAhead)};
}

TEST(InvoiceReadAhead, GivesTheLinesOfTheKeyedReads) {
  for (const bool byCase : {true, false}) {
    SCOPED_TRACE(byCase ? "by case" : "by client");
    const Allocated keyed = Allocate(byCase, Reads::ByKey);
    EXPECT_FALSE(keyed.Tables);
    EXPECT_GE(keyed.Lines.size(), 5u);

    const Allocated ahead = Allocate(byCase, Reads::Ahead);
    ASSERT_TRUE(ahead.Tables);
    EXPECT_TRUE(EveryItemReadAhead(*ahead.Tables));
    // Not billed in the year: not read.
    EXPECT_FALSE(ItemsReadAhead(*ahead.Tables, 0, "305"));
    EXPECT_EQ(ahead.Lines, keyed.Lines);
    // The invoice key's order: by date, the items of one date as stored.
    EXPECT_EQ(WorkersReadAhead(*ahead.Tables, 0, "302"), (std::vector<std::string>{"AMK", "JRS", "ZZZ"}));

    // The bound leaves the items of an invoice to the keyed reads.
    const Allocated bounded = Allocate(byCase, Reads::AheadWithinABound);
    ASSERT_TRUE(bounded.Tables);
    EXPECT_FALSE(EveryItemReadAhead(*bounded.Tables));
    EXPECT_EQ(bounded.Lines, keyed.Lines);
  }
}

}  // namespace
}  // namespace kestrun::families
