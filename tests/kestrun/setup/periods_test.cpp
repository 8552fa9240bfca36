// Financial periods: boundaries with their amount kinds, the period table
// and relative date ranges.
#include "kestrun/setup/periods.h"

#include <gtest/gtest.h>

#include "common/file_date.h"

namespace kestrun::setup {
namespace {

// The fixture starts every test as a Cases run dated 15 March 2026, the date that relative ranges
// count back from.
class Periods : public ::testing::Test {
 protected:
  void SetUp() override {
    state.Line.FamilyLetter = ReportFamily::Cases;
    state.Line.RunDate = {2026, 3, 15};
  }
  // Claims the next free RunFields entry for the code and prints it one column to the right of the
  // previous one, so the first call returns index 0 in column 1; the returned index is what the
  // period functions take.
  int Field(const std::string& code) {
    TVEXODat& f = state.Setup.RunFields[static_cast<std::size_t>(m_next)];
    f.Code = code;
    f.PrintColumn = m_next + 1;
    return m_next++;
  }
  // Builds an expected PeriodList entry, which is the day number as decimal text, the form the
  // list stores.
  std::string Day(int y, int m, int d) { return std::to_string(DayNumber({y, m, d})); }
  RunState state;
  int m_next = 0;
};

// Day 1 is 31 December 1899, so day 0 is 30 December 1899; the first day of 1981 is one past the
// last day of 1980.
TEST_F(Periods, DayNumbersCountFrom30December1899) {
  EXPECT_EQ(DayNumber({1899, 12, 31}), 1);
  EXPECT_EQ(DayNumber({1980, 12, 31}), 29586);
  EXPECT_EQ(DateOfDayNumber(29587), (vexo::common::Date{1981, 1, 1}));
}

// File years count from 1980 here: 46 is 2026 and 45 is 2025. A start registers the day before it
// and an end registers itself. So 450101 gives 31 Dec 2024, 451231 and 460101 both give 31 Dec
// 2025, and 461231 gives 31 Dec 2026; the shared day is kept once, leaving three sorted entries.
TEST_F(Periods, AYearAndThePriorYearGiveThreePeriods) {
  const int thisYear = Field("F12");
  const int priorYear = Field("X21");
  RegisterPeriodDate(state, thisYear, "460101", true);
  RegisterPeriodDate(state, thisYear, "461231", false);
  RegisterPeriodDate(state, priorYear, "450101", true);
  RegisterPeriodDate(state, priorYear, "451231", false);
  EXPECT_EQ(state.Periods.PeriodList,
            (PeriodDayList{Day(2024, 12, 31), Day(2025, 12, 31), Day(2026, 12, 31)}));
  // BuildPeriods turns the registered dates into start and end texts indexed by amount kind: F12
  // lands in slot 0 and X21 in slot 4.
  BuildPeriods(state);
  EXPECT_EQ(state.Periods.PeriodCount, 3);
  EXPECT_EQ(state.Periods.PeriodStart[0], "460101");  // fees
  EXPECT_EQ(state.Periods.PeriodEnd[0], "461231");
  EXPECT_EQ(state.Periods.PeriodStart[4], "450101");  // billings
  EXPECT_EQ(state.Periods.PeriodEnd[4], "451231");
  // A kind that no field registered keeps an empty start.
  EXPECT_TRUE(state.Periods.PeriodStart[1].empty());  // no costs
}

// 010101 is 1 January 1981, so its registered boundary is day 29586, matching the DayNumber check
// above.
TEST_F(Periods, StartOf1981RegistersTheLastDayOf1980) {
  RegisterPeriodDate(state, Field("F12"), "010101", true);
  EXPECT_EQ(state.Periods.PeriodList, (PeriodDayList{"29586"}));
}

// Forty-five distinct end days from 40001 on: PeriodList takes all of them, but the boundary table
// stops after its forty-first entry, index 40.
TEST_F(Periods, TheFortyFirstBoundaryIsTheLastOneStored) {
  const int f = Field("F12");
  for (int d = 1; d <= 45; ++d) {
    // Each day is written back as file-date text in the run's format, so it goes through the same
    // parsing as dates from definitions.
    RegisterPeriodDate(state, f, vexo::common::DateToFileDate(true, DateOfDayNumber(40000 + d), state.Format), false);
  }
  EXPECT_EQ(state.Periods.PeriodBoundaries[40].Day, 40041);
  for (const PeriodBoundary& b : state.Periods.PeriodBoundaries) EXPECT_NE(b.Day, 40042);
  EXPECT_EQ(state.Periods.PeriodList.size(), 45u);
}

// One row holds the field code, the run's family and subtype, and the expected bit mask of amount
// kinds.
struct KindCase {
  const char* code;
  ReportFamily family;
  int subtype;
  std::uint32_t kinds;
};

class PeriodKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(PeriodKinds, ByCodeFamilyAndSubtype) {
  // The streamed code and family letter name the failing row.
  EXPECT_EQ(PeriodKindsOf(GetParam().code, GetParam().family, GetParam().subtype), GetParam().kinds)
      << GetParam().code << " " << vexo::common::FamilyLetter(GetParam().family);
}

// One code can count toward different kinds by family and subtype. F12 is fees in Cases and in
// allocation subtype 1 but costs in subtype 2, and F24 counts toward nothing in subtype 2. Several
// codes set two or three bits, and a non-amount code such as A01 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, PeriodKinds,
    ::testing::Values(
        KindCase{"F12", ReportFamily::Cases, 0, kKindFees},
        KindCase{"F12", ReportFamily::RevenueAllocation, 1, kKindFees},
        KindCase{"F12", ReportFamily::RevenueAllocation, 2, kKindCosts},
        KindCase{"F24", ReportFamily::Cases, 0, kKindCosts}, KindCase{"F24", ReportFamily::RevenueAllocation, 2, 0},
        KindCase{"F34", ReportFamily::RevenueAllocation, 1, kKindFees},
        KindCase{"F42", ReportFamily::Transactions, 3, kKindTrust}, KindCase{"F49", ReportFamily::Cases, 0, kKindCosts},
        KindCase{"F79", ReportFamily::Cases, 0, kKindFees | kKindCosts},
        KindCase{"X01", ReportFamily::RevenueAllocation, 1, kKindPayments},
        KindCase{"X02", ReportFamily::RevenueAllocation, 1, kKindAdjustments},
        KindCase{"X03", ReportFamily::RevenueAllocation, 1, kKindRetainers},
        KindCase{"X14", ReportFamily::Cases, 0, kKindAdjustments},
        KindCase{"X11", ReportFamily::RevenueAllocation, 1, kKindBillings},
        KindCase{"X12", ReportFamily::RevenueAllocation, 1, kKindPayments},
        KindCase{"X27", ReportFamily::Cases, 0, kKindBillings},
        KindCase{"X22", ReportFamily::RevenueAllocation, 1, kKindPayments},
        KindCase{"X30", ReportFamily::RevenueAllocation, 2, kKindPayments | kKindAdjustments | kKindRetainers},
        KindCase{"X35", ReportFamily::Cases, 0, kKindPayments}, KindCase{"X44", ReportFamily::Cases, 0, kKindRetainers},
        KindCase{"X58", ReportFamily::Cases, 0, kKindBillings}, KindCase{"X93", ReportFamily::Cases, 0, kKindBillings},
        KindCase{"X61", ReportFamily::Cases, 0, kKindPayments | kKindRetainers},
        KindCase{"X99", ReportFamily::Cases, 0, kKindAdjustments | kKindPayments},
        KindCase{"A01", ReportFamily::Cases, 0, 0}));

// A "d" text counts days back from the run date, and trailing blanks are allowed. The resulting
// dates replace the field's texts, and the two counts are kept as a (from, to) pair.
TEST_F(Periods, RelativeRangeCountsDaysBackFromTheRunDate) {
  const int f = Field("F11");
  TVEXODat& field = state.Setup.RunFields[static_cast<std::size_t>(f)];
  field.FinDateFrom = "d365  ";
  field.FinDateTo = "d0    ";
  RelativeDateRange(state, f);
  EXPECT_EQ(field.FinDateFrom, "450315");  // 365 days before 15 March 2026
  EXPECT_EQ(field.FinDateTo, "460315");
  EXPECT_EQ(state.Periods.RelativeRanges[0], (std::pair<int, int>{365, 0}));

  // Swapped when the "to" count is the larger; never before 1981.
  field.FinDateFrom = "d0";
  // 99999 days back lands before 1981, so that end is held at 010101. Being the earlier date, it
  // becomes FinDateFrom, and d0 becomes the to date.
  field.FinDateTo = "d99999";
  RelativeDateRange(state, f);
  EXPECT_EQ(field.FinDateFrom, "010101");
  EXPECT_EQ(field.FinDateTo, "460315");

  // A count that is not a number throws runtime_error instead of giving a date.
  field.FinDateFrom = "dabc";
  EXPECT_THROW(RelativeDateRange(state, f), std::runtime_error);
}

// In a revenue allocation run the billing dates keep their own list, and PeriodList still holds
// only F12's two days. FirstLastBillingDates takes the earliest billing boundary, 441231 from the
// start 450101, and the latest end, 461231.
TEST_F(Periods, RevenueAllocationKeepsItsLastBoundaryAndCountsTheBillingList) {
  state.Line.FamilyLetter = ReportFamily::RevenueAllocation;
  state.Comm.ReportSubtype = 1;
  const int f = Field("F12");
  RegisterPeriodDate(state, f, "460101", true);
  RegisterPeriodDate(state, f, "461231", false);
  RegisterBillingPeriodDate(state, "450101", true);
  RegisterBillingPeriodDate(state, "450630", false);
  RegisterBillingPeriodDate(state, "460101", true);
  RegisterBillingPeriodDate(state, "461231", false);
  FirstLastBillingDates(state);
  BuildPeriods(state);
  EXPECT_EQ(state.Periods.PeriodList.size(), 2u);
  EXPECT_EQ(state.Periods.FirstBillingDate, "441231");
  EXPECT_EQ(state.Periods.LastBillingDate, "461231");
  EXPECT_EQ(state.Periods.BillingBoundaryCount, 3);
  EXPECT_EQ(state.Periods.PeriodCount, 4);
}

}  // namespace
}  // namespace kestrun::setup
