// Period boundaries of financial columns and the period table built from them.
#include "kestrun/setup/periods.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "common/file_date.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::setup {

namespace {

using namespace std::chrono;

// Day numbers count days from this date: 31 Dec 1899 is day 1 and 1 Jan 1900 is day 2.
const sys_days kDayZero = sys_days{year{1899} / December / 30};

// Days are kept as decimal text in text order, placed with lower_bound, and a day already present
// is not added again. For day numbers of equal length, text order is numeric order.
void addDay(PeriodDayList& list, std::int32_t day) {
  std::string text = std::to_string(day);
  auto at = std::lower_bound(list.begin(), list.end(), text);
  if (at == list.end() || *at != text) list.insert(at, text);
}

// A start date is stored as the day before it, so a boundary is the last day before a period; an
// end date is stored as itself.
std::int32_t boundaryDay(const RunState& state, const std::string& fileDate, bool isStart) {
  std::int32_t day = DayNumber(vexo::common::FileDateToDate(fileDate, true, state.Format));
  return isStart ? day - 1 : day;
}

// Kinds for a day already present are or-ed in; otherwise the first entry with Day 0 (free) takes
// the day. When no entry is free, the boundary is dropped.
void storeBoundary(std::array<PeriodBoundary, kPeriodBoundaryCount>& table, std::int32_t day, std::uint32_t kinds) {
  for (PeriodBoundary& entry : table) {
    if (entry.Day == day) {
      entry.Kinds |= kinds;
      return;
    }
  }
  for (PeriodBoundary& entry : table) {
    if (entry.Day == 0) {
      entry.Day = day;
      entry.Kinds = kinds;
      return;
    }
  }
}

std::uint32_t kindsAt(const std::array<PeriodBoundary, kPeriodBoundaryCount>& table, std::int32_t day) {
  for (const PeriodBoundary& entry : table) {
    if (entry.Day == day) return entry.Kinds;
  }
  return 0;
}

std::string fileDateOfDay(const RunState& state, std::int32_t day) {
  return vexo::common::DateToFileDate(true, DateOfDayNumber(day), state.Format);
}

}  // namespace

std::int32_t DayNumber(const vexo::common::Date& date) {
  return static_cast<std::int32_t>((sys_days{date.toChrono()} - kDayZero).count());
}

vexo::common::Date DateOfDayNumber(std::int32_t day) {
  return vexo::common::Date::fromChrono(year_month_day{kDayZero + days{day}});
}

// The two digits after the letter choose the kinds, and the test order matters where ranges
// overlap. X11 gives adjustments in cases but billings in revenue allocation. Allocation F fields
// give fees for subtype 1 and costs otherwise. X30-X39 outside both families give 0.
std::uint32_t PeriodKindsOf(const std::string& code, ReportFamily family, int subtype) {
  if (code.size() < 3) return 0;
  auto number = ToInteger(code.substr(1, 2));
  if (!number) return 0;
  const int n = *number;
  const bool cases = family == ReportFamily::Cases;
  const bool allocation = family == ReportFamily::RevenueAllocation;
  const std::uint32_t feeOrCost = subtype == 1 ? kKindFees : kKindCosts;
  if (code[0] == 'F') {
    if (n >= 10 && n <= 19) return cases ? kKindFees : allocation ? feeOrCost : 0;
    if (n >= 41 && n <= 43) return kKindTrust;
    if (n == 49) return cases ? kKindCosts : allocation ? feeOrCost : 0;
    if (n == 79) return kKindFees | kKindCosts;
    if (cases && n >= 20 && n <= 39) return kKindCosts;
    if (allocation && n >= 31 && n <= 39) return feeOrCost;
    return 0;
  }
  if (code[0] != 'X') return 0;
  if (n == 1) return kKindPayments;
  if (n == 2) return kKindAdjustments;
  if (n == 3) return kKindRetainers;
  if (n >= 11 && n <= 19 && cases) return kKindAdjustments;
  if (allocation && n == 11) return kKindBillings;
  if (allocation && n == 12) return kKindPayments;
  if (n >= 20 && n <= 29 && cases) return kKindBillings;
  if (allocation && n == 21) return kKindBillings;
  if (allocation && (n == 22 || n == 23)) return kKindPayments;
  if (n >= 30 && n <= 39) {
    if (cases) return kKindPayments;
    if (allocation) return kKindPayments | kKindAdjustments | kKindRetainers;
    return 0;
  }
  if (n >= 40 && n <= 49) return kKindRetainers;
  if ((n >= 50 && n <= 59) || (n >= 70 && n <= 79) || (n >= 91 && n <= 94)) return kKindBillings;
  if (n == 61 || (n >= 80 && n <= 89)) return kKindPayments | kKindRetainers;
  if (n == 99) return kKindAdjustments | kKindPayments;
  return 0;
}

// Adds the boundary, with the kinds of the field's code, to PeriodBoundaries and its day to
// PeriodList.
void RegisterPeriodDate(RunState& state, int index, const std::string& fileDate, bool isStart) {
  const TVEXODat& field = state.Setup.RunFields.at(static_cast<std::size_t>(index));
  const std::int32_t day = boundaryDay(state, fileDate, isStart);
  storeBoundary(state.Periods.PeriodBoundaries, day,
                PeriodKindsOf(field.Code, state.Line.FamilyLetter, state.Comm.ReportSubtype));
  addDay(state.Periods.PeriodList, day);
  state.Periods.AnyBoundary = true;
}

void RegisterPaymentPeriodDate(RunState& state, int index, const std::string& fileDate, bool isStart) {
  const TVEXODat& field = state.Setup.RunFields.at(static_cast<std::size_t>(index));
  const std::int32_t day = boundaryDay(state, fileDate, isStart);
  // X30 always needs payments, adjustments and retainers at a payment boundary, whatever the
  // family.
  std::uint32_t kinds = field.Code == "X30" ? kKindPayments | kKindAdjustments | kKindRetainers
                                            : PeriodKindsOf(field.Code, state.Line.FamilyLetter, state.Comm.ReportSubtype);
  storeBoundary(state.Periods.PaymentBoundaries, day, kinds);
  addDay(state.Periods.PaymentPeriodList, day);
}

// Billing boundaries carry no kinds, only their day.
void RegisterBillingPeriodDate(RunState& state, const std::string& fileDate, bool isStart) {
  addDay(state.Periods.BillingPeriodList, boundaryDay(state, fileDate, isStart));
}

// The two range texts hold day counts back from the run date, read through ColumnsOf(…, 2, 6);
// negative or unreadable counts stop the run. The raw pair is kept per print column before the
// swap.
void RelativeDateRange(RunState& state, int index) {
  TVEXODat& field = state.Setup.RunFields.at(static_cast<std::size_t>(index));
  auto a = ToInteger(ColumnsOf(field.FinDateFrom, 2, 6));
  auto b = ToInteger(ColumnsOf(field.FinDateTo, 2, 6));
  if (!a || !b || *a < 0 || *b < 0) {
    throw std::runtime_error("The relative date range \"" + field.FinDateFrom + "\" to \"" + field.FinDateTo +
                             "\" of field " + field.Code + " does not count days.");
  }
  int from = *a, to = *b;
  if (field.PrintColumn >= 1 && field.PrintColumn <= kColumnCount) {
    state.Periods.RelativeRanges.at(static_cast<std::size_t>(field.PrintColumn - 1)) = {from, to};
  }
  // The larger count becomes the start: 30 and 0 with run day 45000 give days 44970 to 45000. A
  // day below 1 becomes kFallbackFileDate, and an earlier start is raised to 1 January 1981.
  if (to > from) std::swap(from, to);
  const std::int32_t runDay = DayNumber(state.Line.RunDate);
  const std::int32_t fromDay = runDay - from;
  const std::int32_t toDay = runDay - to;
  const std::int32_t firstDay = DayNumber(vexo::common::Date{1981, 1, 1});
  if (fromDay < 1) {
    field.FinDateFrom = vexo::common::kFallbackFileDate;
  } else {
    field.FinDateFrom = fileDateOfDay(state, std::max(fromDay, firstDay));
  }
  field.FinDateTo = toDay < 1 ? std::string(vexo::common::kFallbackFileDate) : fileDateOfDay(state, toDay);
}

// Must run while PeriodList still holds day numbers, before ConvertPeriodLists, since entries are
// read with ToInteger. Walking backwards, each amount kind's end is its latest boundary; walking
// forwards, its start is the day after its earliest remaining boundary, undoing boundaryDay's
// minus one.
void BuildPeriods(RunState& state) {
  PeriodTables& periods = state.Periods;
  const bool allocation = state.Line.FamilyLetter == ReportFamily::RevenueAllocation;
  periods.PeriodStart = {};
  periods.PeriodEnd = {};
  PeriodDayList& list = periods.PeriodList;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const std::int32_t day = *ToInteger(*it);
    const std::uint32_t kinds = kindsAt(periods.PeriodBoundaries, day);
    for (int k = 0; k < kAmountKindCount; ++k) {
      if (periods.PeriodEnd.at(static_cast<std::size_t>(k)).empty() && (kinds & (1u << k))) {
        periods.PeriodEnd.at(static_cast<std::size_t>(k)) = fileDateOfDay(state, day);
      }
    }
  }
  // Outside revenue allocation, the last boundary ends the last period and starts none, so it is
  // removed: [100, 130, 160] leaves [100, 130] and a period count of 3.
  if (!allocation && !list.empty()) list.pop_back();
  for (const std::string& text : list) {
    const std::int32_t day = *ToInteger(text);
    const std::uint32_t kinds = kindsAt(periods.PeriodBoundaries, day);
    for (int k = 0; k < kAmountKindCount; ++k) {
      if (periods.PeriodStart.at(static_cast<std::size_t>(k)).empty() && (kinds & (1u << k))) {
        periods.PeriodStart.at(static_cast<std::size_t>(k)) = fileDateOfDay(state, day + 1);
      }
    }
  }
  const int count = static_cast<int>(list.size());
  periods.PeriodCount =
      allocation ? std::max(count, static_cast<int>(periods.BillingPeriodList.size())) + 1 : count + 1;
}

// Also needs day numbers. The first and last billing dates come from the list's ends; the last
// entry is then dropped and the rest counted, so [100, 130, 160] gives 100, 160 and a count of 2.
void FirstLastBillingDates(RunState& state) {
  PeriodTables& periods = state.Periods;
  PeriodDayList& list = periods.BillingPeriodList;
  if (list.empty()) return;
  periods.FirstBillingDate = fileDateOfDay(state, *ToInteger(list.front()));
  periods.LastBillingDate = fileDateOfDay(state, *ToInteger(list.back()));
  list.pop_back();
  periods.BillingBoundaryCount = static_cast<int>(list.size());
}

}  // namespace kestrun::setup
