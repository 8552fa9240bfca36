// Period slots and amount slots of financial columns: the selector and slot
// of each column, the periods it covers, the combination slots, the kinds
// each period needs, the bounded period tables, and the allocation's amount.
#include "kestrun/setup/period_slots.h"

#include <gtest/gtest.h>

#include "common/file_date.h"
#include "kestrun/setup/allocation_setup.h"
#include "kestrun/setup/financial_index.h"
#include "kestrun/setup/periods.h"
#include "tests/kestrun/setup/source_fixture.h"

namespace kestrun::setup {
namespace {

using testing::SourceOffice;

class PeriodSlots : public ::testing::Test {
 protected:
  // The family defaults to Cases; AllocationPeriods passes RevenueAllocation instead.
  explicit PeriodSlots(ReportFamily family = ReportFamily::Cases) : office(family) {}

  // An amount column over [from, to] (file dates) with its invoice basis.
  int Column(const std::string& code, const std::string& from, const std::string& to, std::uint8_t basis = 2) {
    // Each new column gets the next print column, counting from 1 within one test.
    const int index = office.AddField(code, ++m_column);
    TVEXODat& field = office.Field(index);
    field.ValueKind = kValueAmount;
    field.InvoiceBasis = basis;
    field.FinDateFrom = from;
    field.FinDateTo = to;
    // The start date registers as a range start and the end date as a range end; BuildPeriods
    // turns these boundaries into periods.
    RegisterPeriodDate(State(), index, from, true);
    RegisterPeriodDate(State(), index, to, false);
    return index;
  }
  // The set-up's order: periods, column index, each column, completion.
  void Prepare() {
    BuildPeriods(State());
    ParseFFields(State());
    bool realization = false;
    for (int i = 0; i < kRunFieldCount; ++i) {
      const std::string& code = State().Setup.RunFields.at(static_cast<std::size_t>(i)).Code;
      if (code.empty()) continue;
      // Columns are routed by the first letter of their code: F to fee columns, X to billing
      // columns; other codes are skipped.
      if (code[0] == 'F') PrepareFeeColumn(State(), i);
      if (code[0] == 'X') PrepareBillingColumn(State(), i, realization);
    }
    // Completion runs only after every column is prepared, since a combination slot depends on
    // which partner columns exist, as the Both tests show.
    CompleteFeeColumns(State());
    CompleteBillingColumns(State());
  }
  RunState& State() { return *office.state; }
  const FinancialColumnSlots& Slots(int index) { return State().Slots.Column(index); }
  // A bucket of 0 means the column counts nothing in that period; the tests below expect negative
  // buckets on combination columns.
  int Bucket(int index, int period) { return Slots(index).PeriodBucket.at(static_cast<std::size_t>(period)); }
  // Indexed by period first, then by slot.
  bool Premarked(int period, int slot) {
    return State().Slots.PeriodPremarks.at(static_cast<std::size_t>(period)).at(static_cast<std::size_t>(slot));
  }

  SourceOffice office;

 private:
  int m_column = 0;
};

// --- Selectors ------------------------------------------------------------------------------

struct SelectorCase {
  const char* Name;
  int Number;
  int Basis;
  int Selector;
};

class Selectors : public ::testing::TestWithParam<SelectorCase> {};

TEST_P(Selectors, FollowTheQuantityAndTheBillingStatus) {
  // Basis 0, 1 and 2 pick billed, unbilled or both. For example, F11 gives selectors 1, 2 and 3 in
  // turn, while F59 gives 0 at any basis.
  EXPECT_EQ(FeeColumnSelector(GetParam().Number, GetParam().Basis), GetParam().Selector);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Selectors,
    ::testing::Values(SelectorCase{"ActualHoursBilled", 11, 0, 1}, SelectorCase{"ActualHoursUnbilled", 11, 1, 2},
                      SelectorCase{"ActualHoursBoth", 11, 2, 3}, SelectorCase{"BilledHoursAnySelection", 10, 1, 13},
                      SelectorCase{"ActualFeesBilled", 12, 0, 10}, SelectorCase{"BillableFeesUnbilled", 14, 1, 17},
                      SelectorCase{"IndirectWriteDownBoth", 38, 2, 45}, SelectorCase{"UnbilledFees", 19, 2, 17},
                      SelectorCase{"UnbilledCosts", 49, 2, 50}, SelectorCase{"UnbilledTotal", 79, 2, 53},
                      SelectorCase{"TrustBalance", 43, 2, 55}, SelectorCase{"NeverCounted", 59, 2, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// Single-selector columns lose their invoice status (their heading shows
// none); the others, F10 among them, keep the status chosen.
TEST_F(PeriodSlots, SingleSelectorColumnsShowNoInvoiceStatus) {
  struct Row {
    const char* Code;
    std::uint8_t Chosen, Kept;
  };
  // F10 and F12 keep basis 1, while F19, F41, F49 and F79 end at basis 3 whatever was chosen, even
  // F49's 0.
  const Row rows[] = {{"F10", 1, 1}, {"F12", 1, 1}, {"F19", 2, 3}, {"F41", 2, 3}, {"F49", 0, 3}, {"F79", 2, 3}};
  std::vector<int> indexes;
  for (const Row& row : rows) indexes.push_back(Column(row.Code, "440101", "441231", row.Chosen));
  Prepare();
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    EXPECT_EQ(State().Setup.RunFields.at(static_cast<std::size_t>(indexes[i])).InvoiceBasis, rows[i].Kept)
        << rows[i].Code;
  }
}

// --- Periods and combinations -----------------------------------------------------------------

TEST_F(PeriodSlots, AMonthColumnCoversTheOnePeriodBetweenItsBoundaries) {
  const int year = Column("F12", "440101", "441231");
  const int march = Column("F14", "440301", "440331");
  Prepare();
  // Boundaries 431231, 440229, 440331 (441231 is the last one): periods 1 Jan-Feb,
  // 2 March, 3 April-December.
  EXPECT_EQ(State().Periods.PeriodList, (PeriodDayList{"431231", "440229", "440331"}));
  // PeriodCount is 4 while the list holds three boundaries, and the periods used here are numbered
  // 1 to 3.
  EXPECT_EQ(State().Periods.PeriodCount, 4);
  for (int p = 1; p <= 3; ++p) EXPECT_TRUE(Slots(year).PeriodUsed.at(static_cast<std::size_t>(p))) << p;
  EXPECT_FALSE(Slots(march).PeriodUsed.at(1));
  EXPECT_TRUE(Slots(march).PeriodUsed.at(2));
  EXPECT_FALSE(Slots(march).PeriodUsed.at(3));
  // The March column counts only in period 2, in slot 18.
  EXPECT_EQ(Bucket(march, 2), 18);
  EXPECT_EQ(Bucket(march, 3), 0);
  EXPECT_EQ(PeriodPosition(State().Periods.PeriodList, "440331"), 2);
  // A date on a boundary belongs to the period that ends there: 440331 is period 2, and the next
  // day starts period 3.
  EXPECT_EQ(PeriodPosition(State().Periods.PeriodList, "440401"), 3);
}

TEST_F(PeriodSlots, BothColumnIsACombinationWhereBilledAndUnbilledAreCounted) {
  const int billed = Column("F11", "440101", "441231", 0);
  const int unbilled = Column("F11", "440101", "441231", 1);
  const int both = Column("F11", "440101", "441231", 2);
  Prepare();
  EXPECT_EQ(Bucket(billed, 1), 1);
  EXPECT_EQ(Bucket(unbilled, 1), 2);
  // With billed and unbilled both present, the Both column's bucket is negative and only its own
  // slot 3 is premarked.
  EXPECT_EQ(Bucket(both, 1), -3);
  EXPECT_TRUE(Premarked(1, 3));
  EXPECT_FALSE(Premarked(1, 1));
  EXPECT_FALSE(Premarked(1, 2));
  // Hours columns need fee data in the period but no direct costs.
  EXPECT_TRUE(State().Slots.Kind(1, kKindFlagFees));
  EXPECT_FALSE(State().Slots.Kind(1, kKindFlagDirectCosts));
}

TEST_F(PeriodSlots, BothColumnWithoutItsUnbilledPartnerIsCountedDirectly) {
  Column("F11", "440101", "441231", 0);
  const int both = Column("F11", "440101", "441231", 2);
  Prepare();
  // Without the unbilled column there is no combination: the bucket is a plain 3 and nothing is
  // premarked.
  EXPECT_EQ(Bucket(both, 1), 3);
  EXPECT_FALSE(Premarked(1, 3));
  EXPECT_FALSE(Premarked(1, 1));
}

TEST_F(PeriodSlots, UnbilledTotalIsACombinationOnlyWhereItsThreePartsAreCounted) {
  const int fees = Column("F19", "440101", "441231");
  Column("F29", "440101", "441231");
  Column("F39", "440101", "441231");
  const int total = Column("F79", "430101", "441231");
  Prepare();
  // Period 1 is 2023 (F79 alone), period 2 is 2024.
  EXPECT_EQ(Bucket(total, 1), 53);
  EXPECT_EQ(Bucket(total, 2), -53);
  EXPECT_EQ(Bucket(fees, 2), 17);
  EXPECT_TRUE(Premarked(2, 53));
  EXPECT_FALSE(Premarked(1, 53));
  // The part's own slot, 17 for F19, is not premarked.
  EXPECT_FALSE(Premarked(2, 17));
  // Period 1 still needs indirect costs, which F79 reads there on its own.
  EXPECT_TRUE(State().Slots.Kind(1, kKindFlagIndirectCosts));
}

TEST_F(PeriodSlots, TrustBalanceIsACombinationOfDebitsAndCredits) {
  Column("F41", "440101", "441231");
  Column("F42", "440101", "441231");
  const int balance = Column("F43", "440101", "441231");
  Prepare();
  // Debits F41 and credits F42 make the balance F43 a combination; neither partner's slot is
  // premarked.
  EXPECT_EQ(Bucket(balance, 1), -55);
  EXPECT_FALSE(Premarked(1, 51));
  EXPECT_FALSE(Premarked(1, 54));
  EXPECT_TRUE(State().Slots.Kind(1, kKindFlagTrust));
}

// --- Billing columns ------------------------------------------------------------------------------

struct BillingCase {
  const char* Code;
  // Expected TotalSource character of the column.
  char Source;
  // Range of billing components the column takes.
  int From, To;
  // Expected slot per component, with index 0 unused.
  std::array<int, 7> Buckets;  // [1..6]
  // Bit mask of the billing field indexes the column reads.
  std::uint32_t Fields;
};

class BillingSlots : public PeriodSlots, public ::testing::WithParamInterface<BillingCase> {};

// Builds a mask with bit f set for each field index; Bits({9, 10}) is 0x600.
constexpr std::uint32_t Bits(std::initializer_list<int> fields) {
  std::uint32_t bits = 0;
  for (int f : fields) bits |= 1u << f;
  return bits;
}

TEST_P(BillingSlots, TakeTheComponentsAndSlotsOfTheirCode) {
  const BillingCase& c = GetParam();
  const int index = Column(c.Code, "440101", "441231");
  Prepare();
  EXPECT_EQ(State().Sources.TotalSource.at(static_cast<std::size_t>(index)), c.Source);
  EXPECT_EQ(Slots(index).ComponentFrom, c.From);
  EXPECT_EQ(Slots(index).ComponentTo, c.To);
  // X28, for example, takes components 1 to 6 in slots 7 to 12 and reads fields 8 to 13. X51 and
  // X58 read fields but have no component slots.
  EXPECT_EQ(Slots(index).ComponentBucket, c.Buckets);
  EXPECT_EQ(Slots(index).AmountFields, c.Fields);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BillingSlots,
    ::testing::Values(BillingCase{"X17", 'A', 2, 3, {0, 0, 2, 3, 0, 0, 0}, Bits({9, 10})},
                      BillingCase{"X28", 'B', 1, 6, {0, 7, 8, 9, 10, 11, 12}, Bits({8, 9, 10, 11, 12, 13})},
                      BillingCase{"X25", 'B', 5, 5, {0, 0, 0, 0, 0, 11, 0}, Bits({12})},
                      BillingCase{"X45", 'R', 5, 5, {0, 0, 0, 0, 0, 23, 0}, Bits({12})},
                      BillingCase{"X38", 'P', 1, 6, {0, 13, 14, 15, 16, 17, 18}, Bits({8, 9, 10, 11, 12, 13})},
                      BillingCase{"X51", 'B', 1, 1, {0, 0, 0, 0, 0, 0, 0}, Bits({8})},
                      BillingCase{"X58", 'B', 1, 6, {0, 0, 0, 0, 0, 0, 0}, Bits({8, 9, 10, 11, 12, 13})},
                      BillingCase{"X61", 'P', 6, 6, {0, 0, 0, 0, 0, 0, 25}, Bits({13})},
                      BillingCase{"X77", 'B', 2, 3, {0, 0, 27, 28, 0, 0, 0}, Bits({9, 10})},
                      BillingCase{"X88", 'P', 1, 3, {0, 29, 30, 31, 0, 0, 0}, Bits({8, 9, 10})},
                      BillingCase{"X92", 'B', 1, 1, {0, 7, 0, 0, 0, 0, 0}, Bits({8})},
                      BillingCase{"X93", 'B', 2, 3, {0, 0, 8, 9, 0, 0, 0}, Bits({9, 10})},
                      BillingCase{"X99", 'P', 6, 6, {0, 0, 0, 0, 0, 0, 32}, Bits({13})}),
    [](const auto& info) { return std::string(info.param.Code); });

TEST_F(PeriodSlots, BillingColumnsSetTheKindsTheirPeriodsRead) {
  // X11 covers only the first half of 2024, so adjustments are needed in period 1 and not in
  // period 2.
  Column("X11", "440101", "440630");
  // X61 covers the second half, so payments and retainers are needed only in period 2.
  Column("X61", "440701", "441231");
  const int realization = Column("X71", "440101", "441231");
  Prepare();
  const PeriodSlotTables& slots = State().Slots;
  EXPECT_TRUE(slots.Kind(1, kKindFlagAdjustments));
  EXPECT_FALSE(slots.Kind(2, kKindFlagAdjustments));
  EXPECT_TRUE(slots.Kind(2, kKindFlagPayments));
  EXPECT_TRUE(slots.Kind(2, kKindFlagRetainers));
  EXPECT_FALSE(slots.Kind(1, kKindFlagRetainers));
  EXPECT_TRUE(slots.Kind(1, kKindFlagBillings));
  EXPECT_TRUE(Slots(realization).BillingRealization);
  // The realization column asks for the realization invoice list but not the collection one.
  EXPECT_TRUE(slots.RealizationInvoiceListWanted);
  EXPECT_FALSE(slots.CollectionInvoiceListWanted);
}

// --- Bounded tables ----------------------------------------------------------------------------------

// The file date of day `n` of 2024 (1 = 1 January).
std::string DayOf2024(int n) {
  // Adds n − 1 to the day number of 1 January, so n = 1 gives 1 January and n = 366 gives 31
  // December 2024.
  return vexo::common::DateToFileDate(true, DateOfDayNumber(DayNumber({2024, 1, 1}) + n - 1), {});
}

TEST_F(PeriodSlots, MorePeriodsThanTheTablesHoldIsASetUpError) {
  // Twenty one-day columns on every other day: 40 boundaries, 40 periods.
  for (int day = 1; day <= 39; day += 2) Column("F12", DayOf2024(day), DayOf2024(day));
  // The steps run by hand, not through Prepare, so the period count can be checked before the
  // first column's preparation throws.
  BuildPeriods(State());
  ParseFFields(State());
  EXPECT_EQ(State().Periods.PeriodCount, 40);
  try {
    // The limit is checked while a single column is prepared, before any completion step.
    PrepareFeeColumn(State(), 0);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("make 40 periods; at most 39 can be totalled"), std::string::npos) << e.what();
  }
}

TEST_F(PeriodSlots, ThirtyNinePeriodsAreTotalled) {
  // One-day columns on days 1 to 37 give boundaries on days 0 to 37, and the last column adds day
  // 40. That makes PeriodCount 39, the most accepted, and the last column falls in period 38.
  for (int day = 1; day <= 37; day += 2) Column("F12", DayOf2024(day), DayOf2024(day));
  const int last = Column("F12", DayOf2024(38), DayOf2024(40));
  EXPECT_NO_THROW(Prepare());
  EXPECT_EQ(State().Periods.PeriodCount, 39);
  EXPECT_TRUE(Slots(last).PeriodUsed.at(38));
  // 12 is the F12 slot the last column takes in its one period.
  EXPECT_EQ(Bucket(last, 38), 12);
}

// --- Revenue allocation ------------------------------------------------------------------------------

class AllocationPeriods : public PeriodSlots {
 protected:
  // Allocation columns read transaction, billing and payment dates rather than financial dates.
  AllocationPeriods() : PeriodSlots(ReportFamily::RevenueAllocation) {}
  int Field(const std::string& code, const std::string& from, const std::string& to, const std::string& billFrom,
            const std::string& billTo) {
    const int index = office.AddField(code, ++m_column);
    TVEXODat& field = office.Field(index);
    field.ValueKind = kValueAmount;
    field.TransDateFrom = from;
    field.TransDateTo = to;
    RegisterPeriodDate(State(), index, from, true);
    RegisterPeriodDate(State(), index, to, false);
    // X01 and X30 also get payment dates for the first half of 2024.
    if (code == "X01" || code == "X30") {
      field.PayDateFrom = "440101";
      field.PayDateTo = "440630";
      RegisterPaymentPeriodDate(State(), index, field.PayDateFrom, true);
      RegisterPaymentPeriodDate(State(), index, field.PayDateTo, false);
    }
    field.BillDateFrom = billFrom;
    field.BillDateTo = billTo;
    // Billing dates register without a column index, so all columns share one billing period list.
    RegisterBillingPeriodDate(State(), billFrom, true);
    RegisterBillingPeriodDate(State(), billTo, false);
    return index;
  }
  void Prepare() {
    // The first and last billing dates are set before the periods are built.
    FirstLastBillingDates(State());
    BuildPeriods(State());
    PrepareAllocationPeriods(State());
  }
  int m_column = 0;
};

TEST_F(AllocationPeriods, AmountFieldsMarkTheKindsOfTheirPeriodsAndTheBillingDates) {
  const int payments = Field("X01", "440101", "441231", "440101", "440331");
  const int net = Field("X30", "440101", "440630", "440101", "441231");
  const int actual = Field("F12", "440101", "441231", "440101", "441231");
  Prepare();
  const PeriodSlotTables& slots = State().Slots;
  // Transaction boundaries 431231, 440630, 441231: periods 1 (Jan-Jun), 2 (Jul-Dec).
  EXPECT_EQ(State().Periods.PeriodList, (PeriodDayList{"431231", "440630", "441231"}));
  EXPECT_TRUE(slots.Kind(1, kAllocFlagPayments));
  EXPECT_TRUE(slots.Kind(2, kAllocFlagPayments));
  EXPECT_TRUE(slots.Kind(1, kAllocFlagAdjustments));
  // X30's transactions end in June, so adjustments are needed only in period 1.
  EXPECT_FALSE(slots.Kind(2, kAllocFlagAdjustments));
  EXPECT_TRUE(slots.Kind(1, 0));
  // Billing boundaries 431231, 440331 (441231 the last billing date).
  EXPECT_EQ(State().Periods.FirstBillingDate, "431231");
  EXPECT_EQ(State().Periods.LastBillingDate, "441231");
  EXPECT_TRUE(slots.Kind(1, kAllocFlagBillingDates));
  EXPECT_TRUE(slots.Kind(2, kAllocFlagBillingDates));
  EXPECT_TRUE(Slots(payments).PaymentPeriodUsed.at(1));
  // X01's payment dates end in June, so only payment period 1 is used, though its transactions
  // cover both periods.
  EXPECT_FALSE(Slots(payments).PaymentPeriodUsed.at(2));
  EXPECT_TRUE(Slots(net).PaymentPeriodUsed.at(1));
  // F12 has no payment dates and uses no payment period.
  EXPECT_FALSE(Slots(actual).PaymentPeriodUsed.at(1));
  // The allocation lines find the columns by the financial column index.
  EXPECT_EQ(FeeColumnsInOrder(State()), (std::vector<int>{actual}));
  // Billing columns come back in print order, and the fee column is not among them.
  EXPECT_EQ(BillingColumnsInOrder(State()), (std::vector<int>{payments, net}));
}

// The allocation's three period lists are bounded too: one-day ranges on
// odd days of 2024 (two boundaries each), then one on `LastDay` (0: none),
// in the list that `Varies` (T transaction, B billing, P payment dates).
struct AllocationBoundCase {
  const char* Name;
  char Varies;
  int LastDay;
  const char* Error;  // "" when the periods fit
};

class AllocationBounds : public AllocationPeriods, public ::testing::WithParamInterface<AllocationBoundCase> {};

TEST_P(AllocationBounds, MorePeriodsThanTheTablesHoldIsASetUpError) {
  const AllocationBoundCase& c = GetParam();
  std::vector<int> days;
  for (int day = 1; day <= 37; day += 2) days.push_back(day);
  if (c.LastDay) days.push_back(c.LastDay);
  const std::string year = DayOf2024(1), end = DayOf2024(366);
  for (int day : days) {
    const std::string one = DayOf2024(day);
    // X02 is not X01 or X30, so Field adds no payment dates of its own; the loop below gives it
    // one-day payment dates instead.
    const int index = Field(c.Varies == 'P' ? "X02" : "F12", c.Varies == 'T' ? one : year,
                            c.Varies == 'T' ? one : end, c.Varies == 'B' ? one : year, c.Varies == 'B' ? one : end);
    if (c.Varies == 'P') {
      TVEXODat& field = office.Field(index);
      field.PayDateFrom = field.PayDateTo = one;
      RegisterPaymentPeriodDate(State(), index, one, true);
      RegisterPaymentPeriodDate(State(), index, one, false);
    }
  }
  // A case with no expected error must prepare without throwing.
  if (std::string(c.Error).empty()) {
    EXPECT_NO_THROW(Prepare());
    return;
  }
  try {
    Prepare();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AllocationBounds,
    ::testing::Values(AllocationBoundCase{"TransactionDatesFit", 'T', 0, ""},
                      AllocationBoundCase{"TransactionDatesOverflow", 'T', 38, "make 40 periods; at most 39"},
                      AllocationBoundCase{"BillingDatesFit", 'B', 38, ""},
                      AllocationBoundCase{"BillingDatesOverflow", 'B', 39, "make 40 periods; at most 39"},
                      AllocationBoundCase{"PaymentDatesFit", 'P', 38, ""},
                      AllocationBoundCase{"PaymentDatesOverflow", 'P', 39, "make 41 periods; at most 39"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct KeyCase {
  // The value stored in Comm.AllocationKind.
  std::uint8_t Kind;
  // The billing field the allocation should take its amounts from.
  int Field;
  // Number of allocation passes expected.
  int Passes;
};

class AllocationKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AllocationKey, FollowsTheAllocationKind) {
  RunState state;
  state.Comm.AllocationKind = GetParam().Kind;
  // ChooseAllocationKey reads only the allocation kind. Kind 1 gives direct costs in two passes,
  // kind 3 indirect costs, and kinds 4 and 7 fees.
  ChooseAllocationKey(state);
  EXPECT_EQ(state.Slots.Allocation.AmountField, GetParam().Field);
  EXPECT_EQ(state.Slots.Allocation.Passes, GetParam().Passes);
}

INSTANTIATE_TEST_SUITE_P(Table, AllocationKey,
                         ::testing::Values(KeyCase{0, kBillFieldDirCst, 1}, KeyCase{1, kBillFieldDirCst, 2},
                                           KeyCase{2, kBillFieldDirCst, 1}, KeyCase{3, kBillFieldIndCst, 1},
                                           KeyCase{4, kBillFieldFee, 1}, KeyCase{7, kBillFieldFee, 1}));

}  // namespace
}  // namespace kestrun::setup
