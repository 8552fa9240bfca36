// Period totals of the billing, payment, adjustment and retainer columns of
// cases reports, on small billing files with known answers: billings,
// payments, adjustments and transfers, receivables and their dates, the
// retainer balance, realization and budget ratios, unapplied amounts, and
// the period jump past a boundary.
#include "kestrun/families/billing_totals.h"

#include <gtest/gtest.h>

#include "tests/kestrun/families/financial_fixture.h"

namespace kestrun::families {
namespace {

using testing::BillRecord;
using testing::FeeItem;
using testing::FinancialOffice;
using testing::Parts;
using vexo::common::Date;

// The bounds of 2024, which Column uses as each column's default dates.
const Date kJan1{2024, 1, 1}, kDec31{2024, 12, 31};

// Records default to suffix "7", so they belong to case 1001/7, the case the tests sum.
BillRecord Bill(char type, Date on, const std::string& invoice, Parts amounts, const std::string& suffix = "7") {
  BillRecord record;
  record.Type = type;
  record.On = on;
  record.Invoice = invoice;
  record.Amounts = amounts;
  record.Suffix = suffix;
  return record;
}

class BillingTotals : public ::testing::Test {
 protected:
  // A01 takes column 1, so the financial columns start at 2. The work date limit 441231 is the
  // run's date, which leaves out the payment of 2025.
  BillingTotals() {
    office.TextField("A01", 1);
    office.State().Line.WorkDateLimit = "441231";
  }
  // nonZero is reset before each call, so activity found in an earlier sum never leaks into this
  // one.
  ColumnActivity Sum(const std::string& client, const std::string& suffix, bool byCase) {
    if (byCase) office.OnCase(client, suffix);
    LoopRun run = office.Run();
    nonZero = false;
    return SumBillingColumns(run, totals, client, suffix, byCase, nonZero);
  }
  // m_column is incremented first, so each call returns the next free column.
  int Column(const std::string& code, Date from = kJan1, Date to = kDec31) {
    return office.CasesColumn(code, ++m_column, from, to);
  }

  FinancialOffice office{ReportFamily::Cases};
  FinancialTotals totals;
  bool nonZero = false;
  int m_column = 1;
};

TEST_F(BillingTotals, ColumnsOfACaseWithBillingsPaymentsAdjustmentsAndTransfers) {
  const int feeAdjustments = Column("X11");
  const int feeBilled = Column("X21");
  const int totalBilled = Column("X28");
  const int feePayments = Column("X31");
  const int totalPayments = Column("X38");
  const int feeTransfers = Column("X41");
  const int feeReceivable = Column("X51");
  const int totalReceivable = Column("X58");
  const int retainer = Column("X61");
  const int billingRealization = Column("X71");
  const int collectionRealization = Column("X81");
  const int budgetLeft = Column("X91");
  const int budgetUsed = Column("X92");
  const int unapplied = Column("X99");
  // Total billed traces as 100000+20000+5000+6000 for invoice 101, plus 50000+30000 for invoice
  // 102, which makes 211000; the 2025 bill is outside the columns' dates.
  office.WriteBills({
      Bill('B', {2024, 1, 31}, "101", {100000, 20000, 5000, 0, 6000, 0}),
      Bill('P', {2024, 2, 20}, "101", {-80000, -20000, -5000, 0, -6000, 0}),
      Bill('A', {2024, 7, 31}, "101", {-10000, 0, 0, 0, 0, 0}),
      Bill('B', {2024, 2, 29}, "102", {50000, 0, 0, 0, 0, 30000}),
      Bill('P', {2024, 3, 20}, "102", {0, 0, 0, 0, 0, -30000}),
      Bill('R', {2024, 3, 25}, "102", {-20000, 0, 0, 0, 0, -20000}),
      Bill('P', {2024, 5, 1}, "", {0, 0, 0, 0, 0, -15000}),   // unapplied payment
      Bill('A', {2024, 6, 1}, "", {0, 0, 0, 0, 0, -2000}),    // unapplied adjustment
      Bill('B', {2025, 1, 31}, "103", {7000, 0, 0, 0, 0, 0}),  // after the columns' dates
      Bill('P', {2025, 2, 1}, "102", {-1000, 0, 0, 0, 0, 0}),  // after the run's date
  });
  // These records go to the other billing file (true); its 2024 payment of 40000 is why the
  // expected payment totals add 40000.
  office.WriteBills({Bill('B', {2023, 12, 31}, "100", {40000, 0, 0, 0, 0, 0}),
                     Bill('P', {2024, 1, 15}, "100", {-40000, 0, 0, 0, 0, 0})},
                    true);
  // With handling 'R', the second fee counts its billable 500.00 as actual. Worked fees are
  // therefore 1,100.00+500.00 = 1,600.00 against 1,000.00+500.00 billed, which gives
  // 150000*10000/160000 = 9375.
  FeeItem worked;
  worked.On = {2024, 1, 20};
  worked.ActAmt = 110000;
  worked.BilAmt = 100000;
  worked.Invoice = "101";
  FeeItem asBilled = worked;
  asBilled.ActAmt = 70000;
  asBilled.BilAmt = 50000;
  asBilled.Hndr = 'R';
  asBilled.Invoice = "102";
  office.WriteFees({worked, asBilled});
  office.Prepare();
  // Fee receivable traces as invoice 101 at 100000-80000-10000 = 10000, plus invoice 102 at
  // 50000-20000 = 30000.
  const ColumnActivity activity = Sum("1001", "7", true);
  EXPECT_TRUE(activity.Activity);
  EXPECT_FALSE(activity.Excluded);
  // Values are in cents, except the ratio columns, which are in hundredths of a per cent.
  struct Expected {
    int Index;
    std::int64_t Value;
  };
  for (const Expected& e : {
           Expected{feeAdjustments, -10000},
           Expected{feeBilled, 150000},
           Expected{totalBilled, 211000},
           Expected{feePayments, 80000 + 40000},          // billed payments of both files
           Expected{totalPayments, 111000 + 30000 + 40000},
           Expected{feeTransfers, 20000},
           Expected{feeReceivable, 10000 + 30000},        // up to the run's date
           Expected{totalReceivable, 10000 + 30000},      // a transfer's retainer part is no balance
           Expected{retainer, 30000 - 20000},
           Expected{billingRealization, 9375},            // 1,500.00 of 1,600.00 worked
           Expected{collectionRealization, 7368},         // 1,400.00 of 1,900.00 billed
           Expected{budgetLeft, 0},                       // billed above the budget of 1,234.56
           Expected{budgetUsed, 12150},
           Expected{unapplied, 15000 + 2000},
       }) {
    // The failure message names the code of the column that differs.
    EXPECT_EQ(office.Amount(e.Index), e.Value) << office.office.Field(e.Index).Code;
  }
}

// Key 1 of the billing file as the demo office writes it (client, case, type
// and date: 21 bytes), and one that runs on past the date, on which a
// "greater than" read of a boundary date still stops at the records dated on it.
struct KeyCase {
  const char* Name;
  bool RunsPastTheDate;
};

// Reuses the BillingTotals fixture, once for each key form.
class BoundaryJumps : public BillingTotals, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BoundaryJumps, APeriodWithoutColumnsIsJumpedAndARecordOnItsBoundaryDoesNotHoldTheWalk) {
  // There is no February column, so the walk must jump from January to March.
  const int january = Column("X21", kJan1, {2024, 1, 31});
  const int march = Column("X21", {2024, 3, 1}, {2024, 3, 31});
  std::vector<demo_office::KeyDef> keys = demo_office::DemoProductFile("Bill.qf").Keys;
  // Appends the 8 bytes at 71 (the invoice, as the invoice-balance test reads it back) to key 1,
  // so the key runs past the date.
  if (GetParam().RunsPastTheDate) keys.at(0).Parts.push_back({71, 8});
  // The amounts are powers of two, so every total shows exactly which records were counted. The
  // two February 29 records sit on March's lower boundary and must be neither counted nor allowed
  // to stop the walk.
  office.WriteBills({
                        Bill('B', {2024, 1, 31}, "1", {1000, 0, 0, 0, 0, 0}),
                        Bill('B', {2024, 2, 15}, "2", {2000, 0, 0, 0, 0, 0}),
                        Bill('B', {2024, 2, 29}, "3", {4000, 0, 0, 0, 0, 0}),  // the last day before March
                        Bill('B', {2024, 2, 29}, "4", {4000, 0, 0, 0, 0, 0}),
                        Bill('B', {2024, 3, 10}, "5", {8000, 0, 0, 0, 0, 0}),
                        Bill('B', {2024, 4, 2}, "6", {16000, 0, 0, 0, 0, 0}),
                        Bill('B', {2024, 3, 1}, "7", {32000, 0, 0, 0, 0, 0}, "8"),
                    },
                    false, &keys);
  office.Prepare();
  Sum("1001", "7", true);
  EXPECT_EQ(office.Amount(january), 1000);
  EXPECT_EQ(office.Amount(march), 8000);
  // Summed by client with no suffix, the March 1 record of case suffix 8 joins March: 8000+32000.
  Sum("1001", "", false);
  EXPECT_EQ(office.Amount(january), 1000);
  EXPECT_EQ(office.Amount(march), 8000 + 32000);
}

INSTANTIATE_TEST_SUITE_P(Table, BoundaryJumps,
                         ::testing::Values(KeyCase{"KeyEndsWithTheDate", false}, KeyCase{"KeyRunsPastTheDate", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Year payments are 1000+100+2000 = 3100, while the fee-only quarter column takes just February's
// 1000.
TEST_F(BillingTotals, ColumnsOfOneSlotOverOverlappingDatesCountATransactionOnce) {
  const int year = Column("X38");
  const int quarter = Column("X31", kJan1, {2024, 3, 31});
  office.WriteBills({Bill('P', {2024, 2, 1}, "1", {-1000, -100, 0, 0, 0, 0}),
                     Bill('P', {2024, 6, 1}, "2", {-2000, 0, 0, 0, 0, 0})});
  office.Prepare();
  Sum("1001", "7", true);
  EXPECT_EQ(office.Amount(year), 3100);
  EXPECT_EQ(office.Amount(quarter), 1000);
}

TEST_F(BillingTotals, ACollectionBaseCountsOnlyTheBillingRecordOfItsOwnInvoice) {
  const int collection = Column("X81");
  office.WriteBills({
      Bill('P', {2024, 2, 1}, "150", {-1000, 0, 0, 0, 0, 0}),  // its billing record is not in this file
      Bill('B', {2024, 1, 31}, "160", {5000, 0, 0, 0, 0, 0}),
      Bill('P', {2024, 2, 15}, "160", {-2500, 0, 0, 0, 0, 0}),
  });
  office.Prepare();
  Sum("1001", "7", true);
  // Both payments count as collected, but only invoice 160's bill counts as the base: 3500 of 5000
  // gives 7000.
  EXPECT_EQ(office.Amount(collection), RatioHundredthsOfPercent(1000 + 2500, 5000));
}

TEST_F(BillingTotals, ASubtotalOnlySortedRunKeepsBothAmountsOfARatioColumn) {
  // Merged rows add amounts and bases; the print pass makes the ratio.
  const int collection = Column("X81");
  const int billed = Column("X21");
  // Sorting on the billed column together with subtotal-only sends the rows to the work file.
  office.office.Sort(billed, 1);
  office.State().Setup.SubtotalOnly = true;
  office.WriteBills({
      Bill('B', {2024, 1, 31}, "160", {5000, 0, 0, 0, 0, 0}),
      Bill('P', {2024, 2, 15}, "160", {-2500, 0, 0, 0, 0, 0}),
  });
  office.Prepare(true);
  ASSERT_TRUE(office.State().Work.SortToWorkFile);
  Sum("1001", "7", true);
  const auto& fields = office.State().Setup.RunFields;
  // The ratio's work field holds the amount and the base, each right-aligned in 15 characters.
  EXPECT_EQ(fields.at(static_cast<std::size_t>(collection)).WorkField->GetAsString(),
            std::string(11, ' ') + "2500" + std::string(11, ' ') + "5000");
}

TEST_F(BillingTotals, InvoiceBalanceKeepsTheWalkWhereItWas) {
  Column("X51");
  office.WriteBills({
      Bill('B', {2024, 1, 31}, "1", {1000, 0, 0, 0, 0, 0}),
      Bill('P', {2024, 2, 1}, "1", {-400, 0, 0, 0, 0, 0}),
      Bill('B', {2024, 2, 29}, "2", {2000, 0, 0, 0, 0, 0}),
  });
  office.Prepare();
  setup::RunState& state = office.State();
  auto bill = state.Files.Structure(setup::sources::kBillFileSlot);
  // The walk is positioned on invoice 2's bill dated Feb 29 before summing.
  ASSERT_TRUE(bill->FindRecord(state.Files, "1001         7B440229", 3));
  InvoiceSums sums{};
  SumInvoiceTransactions(state, setup::sources::kBillFileSlot, sums);
  EXPECT_EQ(sums[1], 2000);
  // After the sum, the index and the current record are the ones the walk had before it.
  EXPECT_EQ(state.Files.BtrGetIndex(setup::sources::kBillFileSlot), 1);
  EXPECT_EQ(RecordText(state, setup::sources::kBillFileSlot, 71, 8), "       2");
  bill->FindRecord(state.Files, "1001         7B440131", 3);
  sums = {};
  SumInvoiceTransactions(state, setup::sources::kBillFileSlot, sums);
  // Invoice 1's balance is 1000-400.
  EXPECT_EQ(sums[1], 600);
}

struct RatioCase {
  const char* Name;
  std::int64_t Amount, Base, Ratio;
};

// Checks RatioHundredthsOfPercent, which gives amount*10000/base, rounded half to even, and 0 for
// a zero base. For example, 5/20000 is 2.5 and gives 2, 15/20000 is 7.5 and gives 8, and 1/15000
// is about 0.67 and gives 1.
class Ratios : public ::testing::TestWithParam<RatioCase> {};

TEST_P(Ratios, AreHundredthsOfAPerCentRoundedHalfToEven) {
  EXPECT_EQ(RatioHundredthsOfPercent(GetParam().Amount, GetParam().Base), GetParam().Ratio);
}

INSTANTIATE_TEST_SUITE_P(Table, Ratios,
                         ::testing::Values(RatioCase{"Whole", 80, 100, 8000}, RatioCase{"ZeroBase", 80, 0, 0},
                                           RatioCase{"BelowHalf", 3, 80000, 0},
                                           RatioCase{"AboveHalf", 1, 15000, 1}, RatioCase{"OneThird", 1, 3, 3333},
                                           RatioCase{"TwoThirds", 2, 3, 6667}, RatioCase{"Negative", -2, 3, -6667},
                                           RatioCase{"TieToEven", 5, 20000, 2}, RatioCase{"TieToEvenUp", 15, 20000, 8},
                                           RatioCase{"NegativeTie", -5, 20000, -2}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kestrun::families
