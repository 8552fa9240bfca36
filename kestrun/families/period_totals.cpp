// Period totals of the fee, cost and trust columns of a cases report.
#include "kestrun/families/period_totals.h"

#include <algorithm>
#include <vector>

#include "kestrun/families/column_values.h"
#include "kestrun/setup/period_slots.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::families {

namespace {

using setup::FinancialColumnSlots;
using setup::RunState;
using setup::sources::kFeeFileSlot;
using setup::sources::kFeeHistorySlot;

// kindOf returns this for type letters that have no column kind, and ClassifyFeeTransaction passes
// such records over.
constexpr int kNoKind = -1;

// The PeriodKinds flag of a fee record's kind, or kNoKind.
int kindOf(char type, char subType) {
  // Only 'F', 'T' and 'C' with subtype 'D' or 'I' map to a kind; for example 'C' with 'X' gives
  // kNoKind.
  if (type == 'F') return setup::kKindFlagFees;
  if (type == 'C' && subType == 'D') return setup::kKindFlagDirectCosts;
  if (type == 'C' && subType == 'I') return setup::kKindFlagIndirectCosts;
  if (type == 'T') return setup::kKindFlagTrust;
  return kNoKind;
}

// The period needs some kind of the type letter's walk (costs: direct or
// indirect).
bool letterNeeded(const RunState& state, int period, char type) {
  const setup::PeriodSlotTables& slots = state.Slots;
  switch (type) {
    case 'F': return slots.Kind(period, setup::kKindFlagFees);
    case 'C':
      // A cost letter counts as needed when the period wants either cost kind, so a direct-cost
      // record in a period that wants only indirect costs is skipped, not jumped past.
      return slots.Kind(period, setup::kKindFlagDirectCosts) || slots.Kind(period, setup::kKindFlagIndirectCosts);
    case 'T': return slots.Kind(period, setup::kKindFlagTrust);
    default: return false;
  }
}

// The amount a column of field number n takes from a transaction.
std::int64_t columnAmount(int n, const FeeClass& t) {
  // The differences are clamped at 0: with ActAmt 300 and BilAmt 250, fields 18/28/38 take 50 and
  // 16/26/36 take 0. Field numbers not listed add 0.
  switch (n) {
    case 10: case 13: return t.BilHrs;
    case 11: return t.ActHrs;
    case 12: case 22: case 32: return t.ActAmt;
    case 14: case 24: case 34: return t.BilAmt;
    case 15: return t.ActHrs < t.BilHrs ? t.BilHrs - t.ActHrs : 0;
    case 16: case 26: case 36: return t.ActAmt < t.BilAmt ? t.BilAmt - t.ActAmt : 0;
    case 17: return t.ActHrs > t.BilHrs ? t.ActHrs - t.BilHrs : 0;
    case 18: case 28: case 38: return t.ActAmt > t.BilAmt ? t.ActAmt - t.BilAmt : 0;
    case 19: case 29: case 39: return t.BilAmt;
    default: return 0;
  }
}

using Marks = std::array<bool, setup::kFeeSlotCount>;

// One flag per selector; at() throws for a selector outside the table.
bool marked(const Marks& marks, int selector) { return marks.at(static_cast<std::size_t>(selector)); }
void mark(Marks& marks, int selector) { marks.at(static_cast<std::size_t>(selector)) = true; }

void addTo(FinancialTotals& totals, int period, int bucket, std::int64_t amount) {
  // A combination column (bucket below 0) is premarked and never reaches here.
  if (bucket < 1) return;
  totals.FeePeriodTotals.at(static_cast<std::size_t>(period)).at(static_cast<std::size_t>(bucket)) += amount;
}

// The callback for each record of one fee-file walk. It adds into totals shared with the caller
// and sets the caller's activity flag by reference, so the walks over both fee slots add up into
// the same table.
class FeeVisit {
 public:
  FeeVisit(RunState& state, FinancialTotals& totals, int slot, bool& activity)
      : m_state(state), m_totals(totals), m_slot(slot), m_activity(activity) {}

  WalkStep operator()() {
    // The record's six-character date decides which period it falls in.
    const std::string date = RecordText(m_state, m_slot, fee::kDate, 6);
    const int period = setup::PeriodPosition(m_state.Periods.PeriodList, date);
    const FeeClass t = ClassifyFeeTransaction(m_state, m_slot, period);
    if (t.Category == 0) return t.Step;
    // The marks are a copy, so each transaction starts from its period's premarks. Marking a
    // selector stops a second column with the same selector from adding this transaction again.
    Marks marks = m_state.Slots.PeriodPremarks.at(static_cast<std::size_t>(t.Period));
    // A transaction counts as billed when its invoice field is not blank.
    const bool billed = !setup::Trimmed(RecordText(m_state, m_slot, fee::kInvoice, 8)).empty();
    const setup::FinancialColumnIndex& fi = m_state.Financial;
    const setup::ColumnGroup* groups[] = {&fi.F1, &fi.F2, &fi.F3};
    // Categories 1-3 pick groups F1, F2 and F3 in that order.
    if (t.Category >= 1 && t.Category <= 3) {
      for (int i : setup::ColumnsOfGroup(m_state, *groups[t.Category - 1], false)) {
        const FinancialColumnSlots& c = m_state.Slots.Column(i);
        if (!used(c, t.Period) || SelectorExcludesStatus(billed, c.Selector) || marked(marks, c.Selector)) continue;
        addTo(m_totals, t.Period, bucket(c, t.Period), columnAmount(fieldNumber(i), t));
        mark(marks, c.Selector);
        m_activity = true;
      }
      // The unbilled totals of costs (F49) and of everything (F79).
      std::vector<int> unbilled;
      // F49 is fed only by costs (categories 2 and 3), and F7 by all three categories. Both take
      // the billed amount, and only from unbilled transactions.
      if (t.Category >= 2) unbilled = setup::ColumnsOfGroup(m_state, fi.F49, false);
      for (int i : setup::ColumnsOfGroup(m_state, fi.F7, false)) unbilled.push_back(i);
      for (int i : unbilled) {
        const FinancialColumnSlots& c = m_state.Slots.Column(i);
        if (!used(c, t.Period) || marked(marks, c.Selector) || billed) continue;
        addTo(m_totals, t.Period, bucket(c, t.Period), t.BilAmt);
        mark(marks, c.Selector);
        m_activity = true;
      }
    } else if (t.Category == 4) {
      const char subType = RecordChar(m_state, m_slot, fee::kSubType);
      for (int i : setup::ColumnsOfGroup(m_state, fi.F4, false)) {
        const FinancialColumnSlots& c = m_state.Slots.Column(i);
        if (!used(c, t.Period) || marked(marks, c.Selector)) continue;
        const int n = fieldNumber(i);
        const int b = bucket(c, t.Period);
        // For trust, field 41 takes subtype 'D', 42 takes 'C', and 43 takes any subtype unless its
        // bucket is the -55 combination. The selector is marked and activity is set even when no
        // amount was added.
        if ((n == 41 && subType == 'D') || (n == 42 && subType == 'C') || (n == 43 && b != -55)) {
          addTo(m_totals, t.Period, b, t.ActAmt);
        }
        mark(marks, c.Selector);
        m_activity = true;
      }
    }
    return t.Step;
  }

 private:
  static bool used(const FinancialColumnSlots& c, int p) { return c.PeriodUsed.at(static_cast<std::size_t>(p)); }
  static int bucket(const FinancialColumnSlots& c, int p) { return c.PeriodBucket.at(static_cast<std::size_t>(p)); }
  int fieldNumber(int i) const { return m_state.Setup.RunFields.at(static_cast<std::size_t>(i)).FieldNumber; }

  RunState& m_state;
  FinancialTotals& m_totals;
  int m_slot;
  bool& m_activity;
};

}  // namespace

bool SelectorExcludesStatus(bool billed, int selector) {
  // Selector remainder by 3: 1 is billed-only and 2 is unbilled-only. For example, selector 7
  // excludes an unbilled transaction, while selector 9 (remainder 0) never excludes.
  return (!billed && selector % 3 == 1) || (billed && selector % 3 == 2);
}

FeeClass ClassifyFeeTransaction(RunState& state, int slot, int period) {
  FeeClass t;
  t.Period = period;
  const char type = RecordChar(state, slot, fee::kType);
  const int kind = kindOf(type, RecordChar(state, slot, fee::kSubType));
  // A cost of another subtype is no cost column's: the next record may be.
  if (kind == kNoKind) return t;
  // Periods are numbered 1..last, so a period above last lies after every period.
  const int last = static_cast<int>(state.Periods.PeriodList.size());
  if (period > last || !state.Slots.Kind(period, kind)) {
    // The period needs the other cost kind: only this record is passed over.
    if (period <= last && letterNeeded(state, period, type)) return t;
    // Example: with last 3, a fee record in period 1 whose period lacks fees, period 2 not needing
    // fees and period 3 needing them, next becomes 3 and the file jumps past PeriodList.at(2).
    int next = period + 1;
    while (next <= last && !letterNeeded(state, next, type)) ++next;
    // No later period needs this letter, so the rest of this walk is of no use.
    if (next > last) {
      t.Step = WalkStep::EndRun;
      return t;
    }
    t.Step = JumpPastDate(state, slot, state.Periods.PeriodList.at(static_cast<std::size_t>(next - 1)));
    return t;
  }
  // Amounts are read only for records that pass the period tests.
  t.ActHrs = RecordAmount(state, slot, fee::kActHrs, fee::kHoursSize);
  t.ActAmt = RecordAmount(state, slot, fee::kActAmt, fee::kAmountSize);
  t.BilHrs = RecordAmount(state, slot, fee::kBilHrs, fee::kHoursSize);
  t.BilAmt = RecordAmount(state, slot, fee::kBilAmt, fee::kAmountSize);
  const char hndr = RecordChar(state, slot, fee::kHndr);
  // An item marked 'D' with a zero billed amount is passed over (Category stays 0), but only when
  // billing status is not ranged and the BilAmt field is registered. Its amounts are loaded but
  // unused.
  if (hndr == 'D' && !state.Sources.BillingStatusRanged &&
      FieldRegistered(state, slot, fee::kBilAmtField, "BilAmt") && t.BilAmt == 0) {
    return t;
  }
  if (hndr == 'R') {
    t.ActHrs = t.BilHrs;
    t.ActAmt = t.BilAmt;
  }
  // Trust gives 4; each other kind gives its flag plus one, the 1-3 of FeeClass.
  t.Category = kind == setup::kKindFlagTrust ? 4 : kind + 1;
  return t;
}

void ResetFeeCostTrustTotals(RunState& state, FinancialTotals& totals, bool& activity) {
  for (FeeSlotRow& row : totals.FeePeriodTotals) row.fill(0);
  activity = false;
  if (!state.Work.SortToWorkFile) return;
  // The work columns get "0" here, so a client or case whose walks add nothing still stores a zero
  // in each F column.
  for (int i : setup::FeeColumnsInOrder(state)) StoreAmountText(state, i, "0", PrintWidth(state, i));
}

std::int64_t FeeColumnTotal(const RunState& state, const FinancialTotals& totals, int index) {
  const FinancialColumnSlots& c = state.Slots.Column(index);
  // The clamp keeps an out-of-range PeriodCount from indexing past the period table.
  const int count = std::clamp(state.Periods.PeriodCount, 0, setup::kMaxPeriods);
  std::int64_t total = 0;
  for (int p = 1; p <= count; ++p) {
    if (!c.PeriodUsed.at(static_cast<std::size_t>(p))) continue;
    const FeeSlotRow& row = totals.FeePeriodTotals.at(static_cast<std::size_t>(p));
    auto at = [&row](int slot) { return row.at(static_cast<std::size_t>(slot)); };
    const int b = c.PeriodBucket.at(static_cast<std::size_t>(p));
    // A negative multiple of 3 from -3 to -48 adds its two partner slots: b = -6 adds slots 4 and
    // 5. The values -50, -53 and -55 add fixed slot sets, and any other non-positive bucket adds
    // nothing.
    if (b > 0) {
      total += at(b);
    } else if (b <= -3 && b >= -48 && b % 3 == 0) {
      total += at(-b - 2) + at(-b - 1);
    } else if (b == -50) {
      total += at(35) + at(47);
    } else if (b == -53) {
      total += at(17) + at(35) + at(47);
    } else if (b == -55) {
      total += at(51) + at(54);
    }
  }
  return total;
}

void StoreFeeCostTrustColumns(RunState& state, const FinancialTotals& totals, bool& activity, bool& nonZero,
                              bool& excluded) {
  // Storing goes on after a failed range only when the first sort field has letter F or the setup
  // has financial ranges. Otherwise the first failure ends the store.
  const bool keepStoring = FirstSortFieldIs(state, 'F') || state.Setup.HasFinancialRanges;
  for (int i : setup::FeeColumnsInOrder(state)) {
    const setup::TVEXODat& field = state.Setup.RunFields.at(static_cast<std::size_t>(i));
    const std::int64_t total = FeeColumnTotal(state, totals, i);
    if (setup::HasSimpleRange(state.Setup, i) && !state.Setup.SubtotalOnly &&
        !setup::NumericRangePasses(state.Setup, i, total, true)) {
      activity = false;
      excluded = true;
      // The early return leaves the remaining columns unstored.
      if (!keepStoring) return;
    }
    const bool complement = setup::WorkColumnHoldsComplement(field, state.Work.SecondPass);
    // When the work column holds the complement, larger totals store smaller values.
    const std::int64_t stored = complement ? kDescendingAmountBase - total : total;
    // nonZero is set only on a direct print, and hidden operands never set it.
    if (!state.Work.SortToWorkFile && total != 0 && !HiddenOperand(state, i)) nonZero = true;
    StoreAmountText(state, i, std::to_string(stored), PrintWidth(state, i));
  }
}

ColumnActivity SumFeeCostTrustColumns(LoopRun& run, FinancialTotals& totals, const std::string& clientCode,
                                      const std::string& caseSuffix, bool byCase, bool& nonZero) {
  RunState& state = run.State;
  ColumnActivity result;
  ResetFeeCostTrustTotals(state, totals, result.Activity);
  const setup::FinancialColumnIndex& fi = state.Financial;
  // A column group is present when its First index is above 0.
  auto present = [](const setup::ColumnGroup& g) { return g.First > 0; };
  struct Type {
    char Letter;
    int Kind;  // the amount kind of PeriodStart and PeriodEnd: 0 F, 1 C, 2 T
    bool Needed;
  };
  // F7 appears under both 'F' and 'C', so the fee walk and the cost walk both feed it.
  const Type types[] = {{'F', 0, present(fi.F1) || present(fi.F7)},
                        {'C', 1, present(fi.F2) || present(fi.F3) || present(fi.F49) || present(fi.F7)},
                        {'T', 2, present(fi.F4)}};
  for (const Type& type : types) {
    const std::string& start = state.Periods.PeriodStart.at(static_cast<std::size_t>(type.Kind));
    const std::string& end = state.Periods.PeriodEnd.at(static_cast<std::size_t>(type.Kind));
    // A type is skipped when it is not needed or when either of its date bounds is empty.
    if (!type.Needed || start.empty() || end.empty()) continue;
    // Both the current fee file and its history are walked, each with a fresh visit sharing the
    // same totals and activity flag.
    for (int slot : {kFeeFileSlot, kFeeHistorySlot}) {
      FeeVisit visit(state, totals, slot, result.Activity);
      WalkTransactions(state, TypeWindow{slot, type.Letter, start, end}, clientCode, caseSuffix, byCase, visit);
    }
  }
  // The columns are stored only after every walk. A failed range here can clear the Activity that
  // the walks set.
  StoreFeeCostTrustColumns(state, totals, result.Activity, nonZero, result.Excluded);
  return result;
}

}  // namespace kestrun::families
