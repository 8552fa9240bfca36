// Period totals of the fee, cost and trust columns of cases reports, on
// small fee files with known totals: each quantity and billing status per
// period, combinations, the history file, the client walk, items marked "R"
// and "D", column ranges and sort fields.
#include "kestrun/families/period_totals.h"

#include <gtest/gtest.h>

#include "kestrun/families/column_values.h"
#include "tests/kestrun/families/financial_fixture.h"

namespace kestrun::families {
namespace {

using testing::FeeItem;
using vexo::common::Date;
using testing::FinancialOffice;

// The bounds of 2024, the period of most columns below; items dated outside them only count in
// columns given other dates.
const Date kJan1{2024, 1, 1}, kDec31{2024, 12, 31};

// Each test defines its columns, writes the fee files, calls Prepare and only then sums; the text
// field of column 1 comes first, so the amount columns start at print column 2.
class PeriodTotals : public ::testing::Test {
 protected:
  PeriodTotals() { office.TextField("A01", 1); }

  // Builds a fresh LoopRun from the office on every call, while totals stays the same object
  // across calls; the client walk test sums three clients one after another and each time expects
  // only that client's items.
  ColumnActivity Sum(const std::string& client, const std::string& suffix, bool byCase) {
    LoopRun run = office.Run();
    // Cleared first so that the flag read after the call tells what this call found, not an
    // earlier one.
    nonZero = false;
    return SumFeeCostTrustColumns(run, totals, client, suffix, byCase, nonZero);
  }

  FinancialOffice office{ReportFamily::Cases};
  FinancialTotals totals;
  bool nonZero = false;
};

// An item with an invoice number is billed and one without is unbilled: in the first test the 15
// June item, with no invoice, is the only one in the unbilled column. Hours and amounts are stored
// as given, so 10000 is read back as 10000.
FeeItem Fee(Date on, std::int64_t actHrs, std::int64_t actAmt, std::int64_t bilHrs, std::int64_t bilAmt,
            const std::string& invoice = "", char hndr = ' ') {
  FeeItem item;
  item.On = on;
  item.ActHrs = actHrs;
  item.ActAmt = actAmt;
  item.BilHrs = bilHrs;
  item.BilAmt = bilAmt;
  item.Invoice = invoice;
  item.Hndr = hndr;
  return item;
}

// A cost bills what it costs (actual and billed amounts are equal), so it has no write-up or
// write-down; sub 'D' and 'I' feed the direct and indirect cost columns, and any other sub feeds
// neither.
FeeItem Cost(Date on, char sub, std::int64_t amount, const std::string& invoice = "") {
  FeeItem item = Fee(on, 0, amount, 0, amount, invoice);
  item.Type = 'C';
  item.Sub = sub;
  return item;
}

// Billed amount zero; sub 'D' lands in the debits column and 'C' in the credits column, and the
// balance is their sum.
FeeItem Trust(Date on, char sub, std::int64_t amount) {
  FeeItem item = Fee(on, 0, amount, 0, 0);
  item.Type = 'T';
  item.Sub = sub;
  return item;
}

// Items not passed through this belong to case 1001/7, the case the tests sum by default.
FeeItem OfCase(FeeItem item, const std::string& client, const std::string& suffix) {
  item.Client = client;
  item.Suffix = suffix;
  return item;
}

// The expected totals trace as follows. Hours: 100 + 200 + 50 + the history item's 100 = 450.
// Actual amounts of billed fees: 10000 + 5000 + history 10000 = 25000. Unbilled: 20000. Both:
// 45000. Billed amounts: 10000 + 15000 + 6000 + 10000 = 41000. Write-up: 6000 − 5000. Write-down:
// 20000 − 15000. Direct costs: 3000 + 700, with the 'X' cost left out. The unbilled total is 15000
// of unbilled fees + 3700 of unbilled costs = 18700. The 2025 item and case 1001/8 count nowhere.
TEST_F(PeriodTotals, EachColumnTotalsItsQuantityStatusAndPeriods) {
  const int hours = office.CasesColumn("F11", 2, kJan1, kDec31);
  const int billed = office.CasesColumn("F12", 3, kJan1, kDec31, 0);
  const int unbilled = office.CasesColumn("F12", 4, kJan1, kDec31, 1);
  const int both = office.CasesColumn("F12", 5, kJan1, kDec31, 2);
  const int prior = office.CasesColumn("F12", 6, {2023, 1, 1}, {2023, 12, 31});
  const int billable = office.CasesColumn("F14", 7, kJan1, kDec31);
  const int writeUp = office.CasesColumn("F16", 8, kJan1, kDec31);
  const int writeDown = office.CasesColumn("F18", 9, kJan1, kDec31);
  const int unbilledFees = office.CasesColumn("F19", 10, kJan1, kDec31);
  const int direct = office.CasesColumn("F22", 11, kJan1, kDec31);
  const int indirect = office.CasesColumn("F32", 12, kJan1, kDec31);
  const int debits = office.CasesColumn("F41", 13, kJan1, kDec31);
  const int credits = office.CasesColumn("F42", 14, kJan1, kDec31);
  const int balance = office.CasesColumn("F43", 15, kJan1, kDec31);
  const int unbilledCosts = office.CasesColumn("F49", 16, kJan1, kDec31);
  const int unbilledTotal = office.CasesColumn("F79", 17, kJan1, kDec31);
  office.WriteFees({
      Fee(kJan1, 100, 10000, 100, 10000, "1"),                    // on the first day
      Fee({2024, 6, 15}, 200, 20000, 150, 15000),                 // unbilled, written down
      Fee(kDec31, 50, 5000, 50, 6000, "2"),                       // on the last day, written up
      Fee({2023, 5, 5}, 100, 8000, 100, 8000, "3"),               // the prior year
      Fee({2025, 1, 2}, 900, 90000, 900, 90000, "4"),             // after every range
      Cost({2024, 3, 1}, 'D', 3000),                              // unbilled direct cost
      Cost({2024, 4, 1}, 'I', 1200, "5"),                         // billed indirect cost
      Cost({2024, 4, 2}, 'X', 9900),                              // no cost subtype
      Cost({2024, 4, 5}, 'D', 700),                               // the costs after it still count
      Trust({2024, 2, 2}, 'D', -50000),
      Trust({2024, 2, 3}, 'C', 100000),
      OfCase(Fee({2024, 5, 5}, 700, 70000, 700, 70000), "1001", "8"),  // another case
  });
  // The second argument writes to the history fee file; the loop still counts this item in the
  // 2024 columns, adding 100 hours and 10000 to the billed columns.
  office.WriteFees({Fee({2024, 2, 2}, 100, 10000, 100, 10000, "6")}, true);
  office.Prepare();
  // Summed by case, for client 1001, case 7.
  const ColumnActivity activity = Sum("1001", "7", true);
  EXPECT_TRUE(activity.Activity);
  EXPECT_FALSE(activity.Excluded);
  EXPECT_TRUE(nonZero);
  // Pairs each column's field index with its total, so one loop checks all sixteen columns.
  struct Expected {
    int Index;
    std::int64_t Total;
  };
  for (const Expected& e : {Expected{hours, 450}, Expected{billed, 25000}, Expected{unbilled, 20000},
                            Expected{both, 45000}, Expected{prior, 8000}, Expected{billable, 41000},
                            Expected{writeUp, 1000}, Expected{writeDown, 5000}, Expected{unbilledFees, 15000},
                            Expected{direct, 3700}, Expected{indirect, 1200}, Expected{debits, -50000},
                            Expected{credits, 100000}, Expected{balance, 50000}, Expected{unbilledCosts, 3700},
                            Expected{unbilledTotal, 18700}}) {
    // On a failure the message names the field code and print column, since the indexes alone
    // don't say which column is off.
    EXPECT_EQ(office.Amount(e.Index), e.Total) << office.office.Field(e.Index).Code << " in column "
                                                << office.office.Field(e.Index).PrintColumn;
  }
  // A cell is the total right-aligned in the column's print width.
  EXPECT_EQ(office.output->Row.at({5, 1}), std::string(15 - 5, ' ') + "45000");
}

// The 1 February item lies in both periods and adds its 1000 once to each column: year 1000 + 2000
// = 3000, quarter 1000.
TEST_F(PeriodTotals, ColumnsOfOneSelectorOverOverlappingDatesCountATransactionOnce) {
  const int year = office.CasesColumn("F12", 2, kJan1, kDec31);
  const int quarter = office.CasesColumn("F12", 3, kJan1, {2024, 3, 31});
  office.WriteFees({Fee({2024, 2, 1}, 0, 1000, 0, 1000), Fee({2024, 6, 1}, 0, 2000, 0, 2000)});
  office.Prepare();
  Sum("1001", "7", true);
  EXPECT_EQ(office.Amount(year), 3000);
  EXPECT_EQ(office.Amount(quarter), 1000);
}

// With byCase false and an empty suffix the sum walks every case of the client. Client 1001: 1000
// (case 7) + 2000 (case 8) + 16000 (history, case 8) = 19000, while case 9's 4000 is passed over.
// Client 1002 gives 8000. Client 1003 has no items: zero, no activity, and nonZero stays false,
// even though the earlier sums had stored amounts in the same totals.
TEST_F(PeriodTotals, ClientWalkReadsEveryCaseAndPassesOverCasesNotInTheCaseFile) {
  const int both = office.CasesColumn("F12", 2, kJan1, kDec31);
  office.WriteFees({
      Fee({2024, 2, 1}, 0, 1000, 0, 1000),
      OfCase(Fee({2024, 3, 1}, 0, 2000, 0, 2000), "1001", "8"),
      OfCase(Fee({2024, 3, 1}, 0, 4000, 0, 4000), "1001", "9"),  // no such case
      OfCase(Fee({2024, 3, 1}, 0, 8000, 0, 8000), "1002", "1"),
  });
  office.WriteFees({OfCase(Fee({2024, 7, 1}, 0, 16000, 0, 16000, "9"), "1001", "8")}, true);
  office.Prepare();
  Sum("1001", "", false);
  EXPECT_EQ(office.Amount(both), 1000 + 2000 + 16000);
  Sum("1002", "", false);
  EXPECT_EQ(office.Amount(both), 8000);
  const ColumnActivity none = Sum("1003", "", false);
  EXPECT_EQ(office.Amount(both), 0);
  EXPECT_FALSE(none.Activity);
  EXPECT_FALSE(nonZero);
}

// Key 1 of the fee file as the demo office writes it (client, case, type and
// date: 21 bytes), and one that runs on past the date, on which a "greater
// than" read of a boundary date still stops at the records dated on it.
struct KeyCase {
  // The suffix of the generated test name.
  const char* Name;
  // When set, key 1 gets a further part appended after the date.
  bool RunsPastTheDate;
};

// The key of the fee file is the parameter, so each test runs once with each key of the table.
class PeriodJumps : public PeriodTotals, public ::testing::WithParamInterface<KeyCase> {};

// The first quarter takes 100 + 200 (31 March included) = 300, and the third quarter takes 400 +
// 800 = 1200. Every 100000 item is either a direct cost, which no indirect column reads, or an
// indirect cost between the quarters, including the one on 30 June. If any of them were read, the
// totals would be off by far more than the expected amounts.
TEST_P(PeriodJumps, IndirectCostsAfterADirectCostCountWhenOnlyIndirectColumnsAreShown) {
  const int firstQuarter = office.CasesColumn("F32", 2, kJan1, {2024, 3, 31});
  const int thirdQuarter = office.CasesColumn("F32", 3, {2024, 7, 1}, {2024, 9, 30});
  // A copy of the demo office's key definitions for the fee file, so the added part doesn't change
  // the definitions for other tests.
  std::vector<demo_office::KeyDef> keys = demo_office::DemoProductFile("Fee.qf").Keys;
  if (GetParam().RunsPastTheDate) keys.at(0).Parts.push_back({73, 8});
  // Written to the current fee file (false), with the keys given, so the records are stored under
  // either key 1.
  office.WriteFees(
      {
          Cost({2024, 1, 10}, 'D', 100000),  // a direct cost: no column reads it
          Cost({2024, 2, 1}, 'I', 100),
          Cost({2024, 3, 31}, 'I', 200),     // the quarter's last day
          Cost({2024, 5, 1}, 'D', 100000),   // between the quarters
          Cost({2024, 5, 2}, 'I', 100000),
          Cost({2024, 6, 30}, 'I', 100000),  // on the boundary before the next quarter
          Cost({2024, 7, 1}, 'I', 400),      // the next quarter's first day
          Cost({2024, 9, 30}, 'D', 100000),
          Cost({2024, 9, 30}, 'I', 800),
      },
      false, &keys);
  office.Prepare();
  // Both walk modes must give the same quarters; each pass starts a fresh run over the same
  // prepared files.
  for (bool byCase : {true, false}) {
    Sum("1001", "7", byCase);
    EXPECT_EQ(office.Amount(firstQuarter), 300) << "by case " << byCase;
    EXPECT_EQ(office.Amount(thirdQuarter), 1200) << "by case " << byCase;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PeriodJumps,
                         ::testing::Values(KeyCase{"KeyEndsWithTheDate", false}, KeyCase{"KeyRunsPastTheDate", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The 'R' item counts its billed 15000 as actual instead of 20000, and so has no write-down. The
// 'D' item without billing (30000) is left out entirely. The 'D' item billed 500 still counts its
// actual 1000, its billed 500 and its write-down 1000 − 500 = 500.
TEST_F(PeriodTotals, ItemsMarkedRCountBilledAsActualAndItemsMarkedDWithoutBillingAreLeftOut) {
  const int actual = office.CasesColumn("F12", 2, kJan1, kDec31);
  const int billable = office.CasesColumn("F14", 3, kJan1, kDec31);
  const int writeDown = office.CasesColumn("F18", 4, kJan1, kDec31);
  office.WriteFees({
      Fee({2024, 2, 1}, 200, 20000, 150, 15000, "1", 'R'),
      Fee({2024, 2, 2}, 300, 30000, 0, 0, "", 'D'),
      Fee({2024, 2, 3}, 100, 1000, 100, 500, "", 'D'),
  });
  office.Prepare();
  Sum("1001", "7", true);
  EXPECT_EQ(office.Amount(actual), 15000 + 1000);
  EXPECT_EQ(office.Amount(billable), 15000 + 500);
  EXPECT_EQ(office.Amount(writeDown), 500);
}

TEST_F(PeriodTotals, AColumnTotalOutsideItsRangeExcludesTheCaseAndStopsStoring) {
  const int actual = office.CasesColumn("F12", 2, kJan1, kDec31);
  const int billable = office.CasesColumn("F14", 3, kJan1, kDec31);
  // Limits the actual amount column's total to the range 0 to 10000.
  office.office.NumericRange(actual, 'I', 0, 10000);
  office.WriteFees({Fee({2024, 2, 1}, 0, 25000, 0, 25000)});
  office.Prepare();
  // Case 7's actual total of 25000 is outside the range, so the case is excluded and reports no
  // activity.
  const ColumnActivity activity = Sum("1001", "7", true);
  EXPECT_TRUE(activity.Excluded);
  EXPECT_FALSE(activity.Activity);
  // Storing stopped at the excluded case, so the billable column was never written.
  EXPECT_EQ(office.Cell(billable), "(none)");
  // Case 8 has no items; its total of 0 lies inside the range, and the billable column is stored
  // again, as 0.
  const ColumnActivity inside = Sum("1001", "8", true);
  EXPECT_FALSE(inside.Excluded);
  EXPECT_EQ(office.Amount(billable), 0);
}

TEST_F(PeriodTotals, SortedRunsWriteTheWorkColumnsAndSortFieldsSortLargestFirst) {
  const int actual = office.CasesColumn("F12", 2, kJan1, kDec31);
  const int billable = office.CasesColumn("F14", 3, kJan1, kDec31);
  // Makes the actual amount column a sort field.
  office.office.Sort(actual, 1);
  office.WriteFees({Fee({2024, 2, 1}, 0, 25000, 0, 20000)});
  // Prepare(true) sets up a sorted run, which the next line checks before anything is summed.
  office.Prepare(true);
  ASSERT_TRUE(office.State().Work.SortToWorkFile);
  Sum("1001", "7", true);
  const auto& fields = office.State().Setup.RunFields;
  // A sort field stores kDescendingAmountBase minus the amount, so a larger amount gives a smaller
  // value and sorts first. The billable column, not a sort field, holds its plain 20000.
  EXPECT_EQ(setup::Trimmed(fields.at(static_cast<std::size_t>(actual)).WorkField->GetAsString()),
            std::to_string(kDescendingAmountBase - 25000));
  EXPECT_EQ(setup::Trimmed(fields.at(static_cast<std::size_t>(billable)).WorkField->GetAsString()), "20000");
}

}  // namespace
}  // namespace kestrun::families
