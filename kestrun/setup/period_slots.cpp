// Period slots and amount slots of the financial columns.
#include "kestrun/setup/period_slots.h"

#include <algorithm>
#include <stdexcept>

#include "common/file_date.h"
#include "kestrun/setup/financial_index.h"
#include "kestrun/setup/periods.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::setup {

namespace {

using PeriodFlags = std::array<bool, kPeriodTableSize>;

// Every entry must parse as a day number, or the run stops with this error. The converted list is
// re-sorted as text and repeats are dropped, since PeriodPosition searches it with lower_bound.
void convertList(const RunState& state, PeriodDayList& list) {
  for (std::string& entry : list) {
    const auto day = ToInteger(entry);
    if (!day) throw std::runtime_error("The period boundary \"" + entry + "\" is not a day number.");
    entry = vexo::common::DateToFileDate(true, DateOfDayNumber(*day), state.Format);
  }
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

// The periods a date range covers in `list` (periods 1-39).
void markPeriods(const RunState& state, const PeriodDayList& list, const std::string& from, const std::string& to,
                 PeriodFlags& used) {
  // lo and hi are the positions of the range's ends, and periods lo to hi are marked; position 0
  // (a date at or before the first boundary) and positions above 39 never are. For example, list
  // [a, c, e] with from b and to f gives lo 1, hi 3, periods 1-3.
  used.fill(false);
  const int lo = PeriodPosition(list, NormalizedFileDate(state, from));
  const int hi = PeriodPosition(list, NormalizedFileDate(state, to));
  for (int s = std::max(lo, 1); s <= std::min(hi, kMaxPeriods); ++s) used.at(static_cast<std::size_t>(s)) = true;
}

int periodCount(const RunState& state) { return std::clamp(state.Periods.PeriodCount, 0, kMaxPeriods); }

std::uint32_t fieldBit(int field) { return 1u << field; }

int countPrinted(const RunState& state, char letter) {
  int count = 0;
  const int size = std::min(static_cast<int>(state.UsedCodes.size()), kRunFieldCount);
  for (int i = 0; i < size; ++i) {
    const std::string& code = state.UsedCodes.at(static_cast<std::size_t>(i));
    if (!code.empty() && code[0] == letter && !FieldNotPrinted(state.Setup, i)) ++count;
  }
  return count;
}

std::vector<int> columnsInOrder(const std::vector<int>& index, int count) {
  std::vector<int> columns;
  for (int k = 1; k <= count && k < static_cast<int>(index.size()); ++k) columns.push_back(index.at(static_cast<std::size_t>(k)));
  return columns;
}

// The components, slots and source of an X column by its tens digit t and
// units digit u.
void billingComponents(const std::string& code, int t, int u, FinancialColumnSlots& c, char& source) {
  // Tens digits 1-4 pick the source kSources[t - 1] and the slots 6 * (t - 1) + 1 to + 6.
  static constexpr char kSources[] = {'A', 'B', 'P', 'R'};
  // Component k is billing field k + 7, so components(2, 3) sets bits 9 and 10, the direct and
  // indirect costs.
  auto components = [&c](int from, int to) {
    c.ComponentFrom = from;
    c.ComponentTo = to;
    for (int k = from; k <= to; ++k) c.AmountFields |= fieldBit(k + 7);
  };
  auto slot = [&c](int k, int s) { c.ComponentBucket.at(static_cast<std::size_t>(k)) = s; };
  // The named codes come first, because X61, X91 and X92 would otherwise meet the units 1-6 rule
  // below.
  if (code == "X99") {
    source = 'P';
    components(6, 6);
    slot(6, 32);
  } else if (code == "X61") {
    source = 'P';
    components(6, 6);
    slot(6, 25);
  } else if (code == "X91" || code == "X92") {
    source = 'B';
    components(1, 1);
    slot(1, 7);
  } else if (code == "X93" || code == "X94") {
    source = 'B';
    components(2, 3);
    slot(2, 8);
    slot(3, 9);
  } else if (u >= 1 && u <= 6) {
    components(u, u);
    if (t >= 1 && t <= 4) {
      source = kSources[t - 1];
      slot(u, 6 * (t - 1) + u);
    } else if (t == 7) {
      source = 'B';
      if (u <= 3) slot(u, 25 + u);
    } else if (t == 8) {
      source = 'P';
      if (u <= 3) slot(u, 28 + u);
    }
  } else if (u == 7) {
    components(2, 3);
    if (t >= 1 && t <= 4) {
      source = kSources[t - 1];
      slot(2, 6 * (t - 1) + 2);
      slot(3, 6 * (t - 1) + 3);
    } else if (t == 7) {
      source = 'B';
      slot(2, 27);
      slot(3, 28);
    } else if (t == 8) {
      source = 'P';
      slot(2, 30);
      slot(3, 31);
    }
  } else if (u == 8) {
    if (t == 7 || t == 8) {
      components(1, 3);
      source = t == 7 ? 'B' : 'P';
      for (int k = 1; k <= 3; ++k) slot(k, (t == 7 ? 25 : 28) + k);
    } else {
      components(1, 6);
      if (t >= 1 && t <= 4) {
        source = kSources[t - 1];
        for (int k = 1; k <= 6; ++k) slot(k, 6 * (t - 1) + k);
      }
    }
  }
  // Receivable columns add up invoice balances, not period slots.
  if (t == 5) c.ComponentBucket.fill(0);
}

// Clears the premarks of a slot's partners and marks the columns that read
// the slot as a combination in period p.
void markCombination(RunState& state, const std::vector<int>& columns, int p, int slot) {
  // Only a bucket equal to slot changes, to -slot (50 becomes -50); a bucket already negated or on
  // another slot stays.
  for (int i : columns) {
    FinancialColumnSlots& c = state.Slots.Column(i);
    int& bucket = c.PeriodBucket.at(static_cast<std::size_t>(p));
    if (bucket == slot) bucket = -slot;
  }
}

}  // namespace

// The flag makes later calls return at once, so each Prepare function can call this first; the
// size check runs before any entry changes.
void ConvertPeriodLists(RunState& state) {
  PeriodSlotTables& slots = state.Slots;
  if (slots.ListsConverted) return;
  PeriodTables& periods = state.Periods;
  const int payments = static_cast<int>(periods.PaymentPeriodList.size());
  if (periods.PeriodCount > kMaxPeriods || payments >= kPeriodTableSize) {
    const int count = std::max(periods.PeriodCount, payments + 1);
    throw std::runtime_error("The date ranges of this report's amount columns make " + std::to_string(count) +
                             " periods; at most " + std::to_string(kMaxPeriods) +
                             " can be totalled.\r\rPlease give the amount columns fewer different date ranges.");
  }
  // The flag is set only after all three lists convert, so a throw partway leaves it false.
  convertList(state, periods.PeriodList);
  convertList(state, periods.BillingPeriodList);
  convertList(state, periods.PaymentPeriodList);
  slots.ListsConverted = true;
}

// lower_bound gives the index of the first entry not below fileDate: in [a, c], b or c gives 1 and
// d gives 2. Both sides compare as file-date text.
int PeriodPosition(const PeriodDayList& list, const std::string& fileDate) {
  return static_cast<int>(std::lower_bound(list.begin(), list.end(), fileDate) - list.begin());
}

// Parsing and re-formatting makes the text compare with the converted list entries in one form.
std::string NormalizedFileDate(const RunState& state, const std::string& text) {
  const vexo::common::Date date = vexo::common::FileDateToDate(text, true, state.Format);
  return vexo::common::DateToFileDate(true, date, state.Format);
}

// Nine numbers have fixed selectors that ignore the basis. Table numbers add the basis, clamped to
// 0-2, to their billed-only selector: F12 with basis 1 gives 10 + 1 = 11, remainder 2 by 3
// (unbilled only). Other numbers give 0.
int FeeColumnSelector(int n, int basis) {
  switch (n) {
    case 10: return 13;
    case 19: return 17;
    case 29: return 35;
    case 39: return 47;
    case 41: return 51;
    case 42: return 54;
    case 43: return 55;
    case 49: return 50;
    case 79: return 53;
    default: break;
  }
  struct Three {
    int Number, Billed;
  };
  // The billed-only selector; unbilled and both follow it.
  static constexpr Three kTable[] = {{11, 1},  {12, 10}, {13, 13}, {14, 16}, {15, 4},  {16, 19}, {17, 7},  {18, 22},
                                     {22, 25}, {24, 34}, {26, 28}, {28, 31}, {32, 37}, {34, 46}, {36, 40}, {38, 43}};
  for (const Three& row : kTable) {
    if (row.Number == n) return row.Billed + std::clamp(basis, 0, 2);
  }
  return 0;
}

// Resets the column, takes its periods from FinDateFrom-FinDateTo in the converted PeriodList, and
// marks its totals as coming from source F.
void PrepareFeeColumn(RunState& state, int index) {
  ConvertPeriodLists(state);
  TVEXODat& field = state.Setup.RunFields.at(static_cast<std::size_t>(index));
  FinancialColumnSlots& c = state.Slots.Column(index);
  c = FinancialColumnSlots{};
  c.Prepared = true;
  markPeriods(state, state.Periods.PeriodList, field.FinDateFrom, field.FinDateTo, c.PeriodUsed);
  state.Sources.TotalSource.at(static_cast<std::size_t>(index)) = 'F';
  const int n = field.FieldNumber;
  // The selector reads InvoiceBasis before it is set to 3 below; every number so overwritten has a
  // fixed selector, so the selector is unchanged.
  c.Selector = FeeColumnSelector(n, field.InvoiceBasis);
  // These columns total one quantity whatever status was chosen, and their
  // heading shows none. F10 (billed hours, also of any status) keeps the
  // status chosen.
  if (n == 19 || n == 29 || n == 39 || n == 41 || n == 42 || n == 43 || n == 49 || n == 79) field.InvoiceBasis = 3;
  // Covered periods up to the period count bucket to the selector; a selector of 0 leaves the
  // column uncounted.
  for (int s = 1; s <= periodCount(state); ++s) {
    if (c.PeriodUsed.at(static_cast<std::size_t>(s))) c.PeriodBucket.at(static_cast<std::size_t>(s)) = c.Selector;
  }
}

// Tens digit t and units digit u decide the kind and components. For example, X57 is a receivable
// column summing components 2 and 3, with no slots and source B.
void PrepareBillingColumn(RunState& state, int index, bool& realizationFeesNeeded) {
  ConvertPeriodLists(state);
  const TVEXODat& field = state.Setup.RunFields.at(static_cast<std::size_t>(index));
  FinancialColumnSlots& c = state.Slots.Column(index);
  c = FinancialColumnSlots{};
  c.Prepared = true;
  markPeriods(state, state.Periods.PeriodList, field.FinDateFrom, field.FinDateTo, c.PeriodUsed);
  const int t = field.FieldNumber / 10;
  const int u = field.FieldNumber % 10;
  c.ReceivableColumn = t == 5;
  c.BillingRealization = t == 7;
  c.CollectionRealization = t == 8;
  c.BudgetPercent = t == 9 && (u == 2 || u == 4);
  // Only ever set, never cleared, so the caller's value survives other columns.
  if (c.BillingRealization) realizationFeesNeeded = true;
  char source = ' ';
  billingComponents(field.Code, t, u, c, source);
  if (c.ReceivableColumn) source = 'B';
  state.Sources.TotalSource.at(static_cast<std::size_t>(index)) = source;
  if (c.CollectionRealization) state.Slots.CollectionInvoiceListWanted = true;
  if (c.BillingRealization) state.Slots.RealizationInvoiceListWanted = true;
}

// Walks columns through FeeColumnsInOrder, so the financial column index must be built and every F
// column prepared. Each covered period gets the column's selector slot premarked and the kinds its
// number reads; F49 and F79 need both cost kinds, and F79 needs fees too.
void CompleteFeeColumns(RunState& state) {
  PeriodSlotTables& slots = state.Slots;
  const std::vector<int> columns = FeeColumnsInOrder(state);
  const int count = periodCount(state);
  for (int i : columns) {
    const FinancialColumnSlots& c = slots.Column(i);
    const int n = state.Setup.RunFields.at(static_cast<std::size_t>(i)).FieldNumber;
    for (int p = 1; p <= count; ++p) {
      const bool used = c.PeriodUsed.at(static_cast<std::size_t>(p));
      slots.PeriodPremarks.at(static_cast<std::size_t>(p)).at(static_cast<std::size_t>(c.Selector)) = used;
      if (!used) continue;
      auto& kinds = slots.PeriodKinds.at(static_cast<std::size_t>(p));
      if (n >= 10 && n <= 19) kinds[kKindFlagFees] = true;
      if (n >= 21 && n <= 29) kinds[kKindFlagDirectCosts] = true;
      if (n >= 31 && n <= 39) kinds[kKindFlagIndirectCosts] = true;
      if (n >= 41 && n <= 43) kinds[kKindFlagTrust] = true;
      if (n == 49 || n == 79) kinds[kKindFlagDirectCosts] = kinds[kKindFlagIndirectCosts] = true;
      if (n == 79) kinds[kKindFlagFees] = true;
    }
  }
  // The 50, 53 and 55 tests come before the triple loop, because that loop clears slots 17, 35 and
  // 47, which they read.
  for (int p = 1; p <= count; ++p) {
    auto& m = slots.PeriodPremarks.at(static_cast<std::size_t>(p));
    // A total is a combination only where every partner slot is counted.
    m[50] = m[50] && m[35] && m[47];
    m[53] = m[53] && m[17] && m[35] && m[47];
    m[55] = m[55] && m[51] && m[54];
    for (int slot : {50, 53, 55}) {
      if (m.at(static_cast<std::size_t>(slot))) markCombination(state, columns, p, slot);
    }
    // 51 and 54 are read only as partners of 55, so they are cleared once it is decided.
    m[51] = m[54] = false;
    // Each triple is billed s-2, unbilled s-1 and both s. Slot 12 stays a combination in p only
    // when 10 and 11 are marked too, and 10 and 11 are cleared either way.
    for (int s = 3; s <= 48; s += 3) {
      auto& both = m.at(static_cast<std::size_t>(s));
      both = both && m.at(static_cast<std::size_t>(s - 2)) && m.at(static_cast<std::size_t>(s - 1));
      if (both) markCombination(state, columns, p, s);
      m.at(static_cast<std::size_t>(s - 2)) = m.at(static_cast<std::size_t>(s - 1)) = false;
    }
  }
}

// Sets only transaction kinds, no premarks: each covered period of an X column needs the kinds its
// number reads. For example, X99 needs adjustments and payments, and X61 needs payments and
// retainers.
void CompleteBillingColumns(RunState& state) {
  PeriodSlotTables& slots = state.Slots;
  const int count = periodCount(state);
  for (int i : BillingColumnsInOrder(state)) {
    const FinancialColumnSlots& c = slots.Column(i);
    const int n = state.Setup.RunFields.at(static_cast<std::size_t>(i)).FieldNumber;
    auto in = [n](int from, int to) { return n >= from && n <= to; };
    for (int p = 1; p <= count; ++p) {
      if (!c.PeriodUsed.at(static_cast<std::size_t>(p))) continue;
      auto& kinds = slots.PeriodKinds.at(static_cast<std::size_t>(p));
      if (in(11, 19) || n == 99) kinds[kKindFlagAdjustments] = true;
      if (in(21, 29) || in(51, 59) || in(71, 78) || in(91, 94)) kinds[kKindFlagBillings] = true;
      if (in(31, 39) || n == 61 || in(81, 88) || n == 99) kinds[kKindFlagPayments] = true;
      if (in(41, 49) || n == 61 || in(81, 88)) kinds[kKindFlagRetainers] = true;
    }
  }
}

// Converts the lists and builds the financial column index itself. It then prepares each amount
// run field except blank codes and F26, taking periods from TransDateFrom-TransDateTo.
void PrepareAllocationPeriods(RunState& state) {
  ConvertPeriodLists(state);
  // The allocation lines visit the columns by the financial column index,
  // which the title step builds for cases reports only.
  ParseFFields(state);
  state.Sources.Labels.Client = true;
  PeriodSlotTables& slots = state.Slots;
  const PeriodTables& periods = state.Periods;
  for (int i = 0; i < kRunFieldCount; ++i) {
    const TVEXODat& field = state.Setup.RunFields.at(static_cast<std::size_t>(i));
    if (Trimmed(field.Code).empty() || field.ValueKind != kValueAmount || field.Code == "F26") continue;
    FinancialColumnSlots& c = slots.Column(i);
    c = FinancialColumnSlots{};
    c.Prepared = true;
    markPeriods(state, periods.PeriodList, field.TransDateFrom, field.TransDateTo, c.PeriodUsed);
    const int n = field.FieldNumber;
    for (int p = 1; p <= kMaxPeriods; ++p) {
      // Numbers 39 and up add no kinds. Flags take the allocation meaning: numbers 1-3 give flags
      // 6-8 (payments, adjustments, retainers), X12 gives payments, and the others give flags 0-5.
      if (!c.PeriodUsed.at(static_cast<std::size_t>(p)) || n >= 39) continue;
      auto& kinds = slots.PeriodKinds.at(static_cast<std::size_t>(p));
      if (n >= 1 && n <= 3) kinds.at(static_cast<std::size_t>(n + 5)) = true;
      if (n >= 11 && n <= 14) kinds[field.Code == "X12" ? kAllocFlagPayments : 0] = true;
      if (n == 15 || n == 16) kinds[1] = true;
      if (n == 17 || n == 18) kinds[2] = true;
      if (n == 21) kinds[0] = true;
      if (n == 22 || n == 23) kinds[kAllocFlagPayments] = true;
      if (n == 30) kinds[kAllocFlagPayments] = kinds[kAllocFlagAdjustments] = kinds[kAllocFlagRetainers] = true;
      if (n >= 31 && n <= 34) kinds[3] = true;
      if (n == 35 || n == 36) kinds[4] = true;
      if (n == 37 || n == 38) kinds[5] = true;
    }
    PeriodFlags billing{};
    // Billing dates have their own list; any billing period a field covers gets flag 9.
    markPeriods(state, periods.BillingPeriodList, field.BillDateFrom, field.BillDateTo, billing);
    for (int s = 1; s <= kMaxPeriods; ++s) {
      if (billing.at(static_cast<std::size_t>(s))) slots.PeriodKinds.at(static_cast<std::size_t>(s))[kAllocFlagBillingDates] = true;
    }
    // Only X01-X03 and X30 fill PaymentPeriodUsed; for other fields it stays all false.
    if (field.Code == "X01" || field.Code == "X02" || field.Code == "X03" || field.Code == "X30") {
      markPeriods(state, periods.PaymentPeriodList, field.PayDateFrom, field.PayDateTo, c.PaymentPeriodUsed);
    }
  }
}

PeriodSetupHooks PeriodSlotHooks() {
  PeriodSetupHooks hooks;
  hooks.PrepareFeeColumn = PrepareFeeColumn;
  hooks.PrepareBillingColumn = PrepareBillingColumn;
  hooks.CompleteFeeColumns = CompleteFeeColumns;
  hooks.CompleteBillingColumns = CompleteBillingColumns;
  hooks.PrepareAllocationPeriods = PrepareAllocationPeriods;
  return hooks;
}

std::vector<int> FeeColumnsInOrder(const RunState& state) {
  return columnsInOrder(state.Financial.FIndex, countPrinted(state, 'F'));
}

std::vector<int> BillingColumnsInOrder(const RunState& state) {
  return columnsInOrder(state.Financial.XIndex, countPrinted(state, 'X'));
}

// A group with First below 1 yields none. Otherwise positions First to Last are read with at(),
// which throws if Last is past the index.
std::vector<int> ColumnsOfGroup(const RunState& state, const ColumnGroup& group, bool billing) {
  const std::vector<int>& index = billing ? state.Financial.XIndex : state.Financial.FIndex;
  std::vector<int> columns;
  if (group.First < 1) return columns;
  for (int k = group.First; k <= group.Last; ++k) columns.push_back(index.at(static_cast<std::size_t>(k)));
  return columns;
}

}  // namespace kestrun::setup
