// Financial periods: the date ranges of the report's amount columns become
// period boundaries with the amount kinds they need; from them follow the
// period list and the first and last day of data per amount kind.
#pragma once

#include <cstdint>
#include <string>

#include "common/date.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

// Amount kinds: F fees, C costs, T trust, A adjustments, B billings,
// P payments, R retainer transfers, in this order (bit values 1-64).
inline constexpr std::uint32_t kKindFees = 1, kKindCosts = 2, kKindTrust = 4, kKindAdjustments = 8,
                               kKindBillings = 16, kKindPayments = 32, kKindRetainers = 64;

// Days from 30 December 1899 (the day numbers of the period lists).
std::int32_t DayNumber(const vexo::common::Date& date);
vexo::common::Date DateOfDayNumber(std::int32_t day);

// The amount kinds a boundary of field `code` stands for, by family and subtype.
std::uint32_t PeriodKindsOf(const std::string& code, ReportFamily family, int subtype);

// Registers a boundary of a financial range: for a start date the day
// before it. `list` receives the day; the boundary table (41 entries; a
// full table stores nothing more) receives it with the field's kinds.
void RegisterPeriodDate(RunState& state, int index, const std::string& fileDate, bool isStart);
void RegisterPaymentPeriodDate(RunState& state, int index, const std::string& fileDate, bool isStart);
void RegisterBillingPeriodDate(RunState& state, const std::string& fileDate, bool isStart);

// A relative range ("d" + days before the run date) of a cases field:
// turns its FinDateFrom/FinDateTo into file dates. Raises std::runtime_error
// for day counts that are not numbers.
void RelativeDateRange(RunState& state, int index);

// The period table of the registered boundaries (PeriodStart, PeriodEnd,
// PeriodCount).
void BuildPeriods(RunState& state);
// Revenue allocation: the first and last billing dates.
void FirstLastBillingDates(RunState& state);

}  // namespace kestrun::setup
