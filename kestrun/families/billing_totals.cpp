// Period totals of the billing, payment, adjustment and retainer columns.
#include "kestrun/families/billing_totals.h"

#include <algorithm>

#include "common/delphi_format.h"
#include "common/qc_file_structure.h"
#include "common/whole_division.h"
#include "kestrun/families/column_values.h"
#include "kestrun/setup/period_slots.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::families {

namespace {

using setup::FinancialColumnSlots;
using setup::RunState;
using setup::sources::kBillFileSlot;
using setup::sources::kBillHistorySlot;
using setup::sources::kCaseSlot;
using setup::sources::kFeeFileSlot;
using setup::sources::kFeeHistorySlot;

// Key paths used with BtrSetIndex: the billing file by client (1) or by invoice (3), and the fee
// files by invoice (4).
constexpr int kClientKey = 1;
constexpr int kInvoiceKey = 3;
constexpr int kFeeInvoiceKey = 4;
// Names passed to FieldRegistered, indexed from setup::kBillFieldFee, in the same order as the six
// amount components.
constexpr const char* kAmountNames[] = {"Fee", "DirCst", "IndCst", "FinChg", "SalesTax", "Ret"};

// Throws instead of returning null, so every caller can dereference the structure without checking
// it.
std::shared_ptr<vexo::common::TQCFileStructure> structureOf(RunState& state, int slot) {
  auto structure = state.Files.Structure(slot);
  if (!structure) throw std::runtime_error("The billing file in slot " + std::to_string(slot) + " has no record structure.");
  return structure;
}

bool registered(const RunState& state, int slot, int field) {
  return FieldRegistered(state, slot, field, kAmountNames[field - setup::kBillFieldFee]);
}

// Component k (1-6) is read from amount field k + 7, so the fee (k = 1) is field 8 and the
// retainer (k = 6) is field 13.
std::int64_t component(const RunState& state, int slot, int k) {
  return RecordAmount(state, slot, bill::AmountPosition(k + 7), bill::kAmountSize);
}

// Reads `slot` back at the remembered record on `key`, with its fields.
void returnTo(RunState& state, int slot, int key) {
  // Callers must have called SavePosition on this slot first. UnpackRecord refreshes the field
  // values so that later RecordText calls see the restored record, not the last one read.
  auto structure = structureOf(state, slot);
  if (state.Files.BtrGetIndex(slot) != key) state.Files.BtrSetIndex(slot, key);
  structure->RestorePosition(state.Files);
  structure->UnpackRecord();
}

// Any type other than A, B, P or R gives -1, and the visit then skips the record.
int kindFlagOf(char type) {
  switch (type) {
    case 'A': return setup::kKindFlagAdjustments;
    case 'B': return setup::kKindFlagBillings;
    case 'P': return setup::kKindFlagPayments;
    case 'R': return setup::kKindFlagRetainers;
    default: return -1;
  }
}

// P and R records count with -1 and all other types with +1. Count applies two overrides to this
// rule for buckets 32 and 25.
int signOf(char type) { return type == 'P' || type == 'R' ? -1 : 1; }

// Returns 0 when the case file is closed or has no structure. Otherwise it reads a six-character
// amount at `position` of the current case record.
std::int64_t caseBudget(const RunState& state, int position) {
  if (!state.Files.BtrIsOpen(kCaseSlot) || !state.Files.Structure(kCaseSlot)) return 0;
  return RecordAmount(state, kCaseSlot, position, 6);
}

constexpr int kFeeBudgetPosition = 147;
constexpr int kCostBudgetPosition = 153;

// WalkTransactions calls this once per walked record. It holds references to the caller's totals
// and activity flag, so it must not outlive them.
class BillingVisit {
 public:
  BillingVisit(RunState& state, FinancialTotals& totals, int slot, bool& activity)
      : m_state(state), m_totals(totals), m_slot(slot), m_activity(activity) {}

  WalkStep operator()() {
    const char type = RecordChar(m_state, m_slot, bill::kType);
    const int flag = kindFlagOf(type);
    if (flag < 0) return WalkStep::Next;
    // p is the period of the record's six-character date. The slot tables are indexed from 1 up to
    // the size of PeriodList.
    int p = setup::PeriodPosition(m_state.Periods.PeriodList, RecordText(m_state, m_slot, bill::kDate, 6));
    const int last = static_cast<int>(m_state.Periods.PeriodList.size());
    // The record's period is not used by any column of this type. The loop looks for the next
    // period that is used. If there is none, the run ends. If there is one, the walk jumps ahead
    // instead of reading the records in between one by one.
    if (!m_state.Slots.Kind(p, flag)) {
      int next = p + 1;
      while (next <= last && !m_state.Slots.Kind(next, flag)) ++next;
      if (next > last) return WalkStep::EndRun;
      // Past every record dated on the boundary, which belong to the period
      // before: the jump always moves on.
      return JumpPastDate(m_state, m_slot, m_state.Periods.PeriodList.at(static_cast<std::size_t>(next - 1)));
    }
    count(type, p);
    return WalkStep::Next;
  }

 private:
  void count(char type, int p) {
    const setup::FinancialColumnIndex& fi = m_state.Financial;
    // The column group follows the type: X1 adjustments, X2 billings, X3 payments, X4 retainer
    // transfers.
    const setup::ColumnGroup* group = type == 'A' ? &fi.X1 : type == 'B' ? &fi.X2 : type == 'P' ? &fi.X3 : &fi.X4;
    // marks keeps a record from adding into the same bucket twice when several columns share it.
    std::array<bool, setup::kBillingSlotCount> marks{};
    // billed is true when the invoice field is not blank. current is true for the live billing
    // file, as opposed to its history.
    const bool billed = !setup::Trimmed(RecordText(m_state, m_slot, bill::kInvoice, 8)).empty();
    const bool current = m_slot == kBillFileSlot;
    bool receivableSummed = false;
    for (int i : setup::ColumnsOfGroup(m_state, *group, true)) {
      const FinancialColumnSlots& c = m_state.Slots.Column(i);
      if (!eligible(i, c, type, billed, current)) continue;
      const bool used = c.PeriodUsed.at(static_cast<std::size_t>(p));
      // For receivable columns, the invoice balance is summed at most once per record, and only
      // when some receivable column uses the period. Activity is set even when nothing is summed.
      if (c.ReceivableColumn) {
        if (!receivableSummed && used) {
          SumInvoiceTransactions(m_state, m_totals, m_slot, p);
          receivableSummed = true;
        }
        m_activity = true;
        continue;
      }
      const bool ratio = c.BillingRealization || c.CollectionRealization || c.BudgetPercent;
      for (int k = c.ComponentFrom; k <= c.ComponentTo; ++k) {
        const int s = c.ComponentBucket.at(static_cast<std::size_t>(k));
        if (s < 1) continue;
        bool& marked = marks.at(static_cast<std::size_t>(s));
        std::int64_t& total = m_totals.BillingPeriodTotals.at(static_cast<std::size_t>(p)).at(static_cast<std::size_t>(s));
        const std::int64_t amount = component(m_state, m_slot, k);
        if (!ratio) {
          // A plain column is skipped when its period is unused or its bucket was already added.
          // It is also skipped for bucket 32 on an invoiced record and for bucket 25 on an
          // unbilled payment.
          if (!used || marked || (s == 32 && billed) || (s == 25 && type == 'P' && !billed)) continue;
          int sign = signOf(type);
          // The type's sign is overridden here: an adjustment counts negative in bucket 32, and a
          // retainer transfer counts positive in bucket 25.
          if (type == 'A' && s == 32) sign = -1;
          if (type == 'R' && s == 25) sign = 1;
          const int own = c.ComponentBucket.at(6);
          // An unbilled payment adds only to a column whose own bucket (ComponentBucket[6]) is 25
          // or 32. The bucket is still marked, so no later column of this record adds to it.
          if (!(type == 'P' && !billed && own != 25 && own != 32)) total += sign * amount;
          marked = true;
        } else {
          // Ratio columns take only invoiced records in a used period. The numerator bucket is
          // added once. Each base function keeps its own list of invoices, so an invoice adds to a
          // base only the first time.
          if (!billed || !used) continue;
          if (!marked) {
            total += signOf(type) * amount;
            marked = true;
          }
          if (c.BillingRealization && k == c.ComponentFrom) AddRealizationBase(m_state, m_totals, m_slot, p);
          if (c.CollectionRealization) AddCollectionBase(m_state, m_totals, m_slot, p);
        }
      }
      // Activity is set for every eligible column, even when nothing was added.
      m_activity = true;
    }
  }

  bool eligible(int i, const FinancialColumnSlots& c, char type, bool billed, bool current) const {
    // The column's own bucket is at index 6. Bucket-32 columns on the live file take only unbilled
    // adjustments and payments. Bucket-25 and collection columns take payments and transfers.
    // Every other column takes the type named in TotalSource.
    const int own = c.ComponentBucket.at(6);
    if (own == 32 && current) return !billed && (type == 'A' || type == 'P');
    if (own == 25 || c.CollectionRealization) return type == 'P' || type == 'R';
    return m_state.Sources.TotalSource.at(static_cast<std::size_t>(i)) == type;
  }

  RunState& m_state;
  FinancialTotals& m_totals;
  int m_slot;
  bool& m_activity;
};

}  // namespace

void ResetBillingTotals(RunState& state, FinancialTotals& totals, bool& activity) {
  activity = false;
  totals.RealizationInvoiceList.clear();
  totals.CollectionInvoiceList.clear();
  for (BillingSlotRow& row : totals.BillingPeriodTotals) row.fill(0);
  for (auto* table : {&totals.ReceivableTotals, &totals.RealizationBase, &totals.CollectionBase}) {
    for (ComponentRow& row : *table) row.fill(0);
  }
  // When the run is not sorting, nothing is stored here. Each column's value is written later by
  // StoreBillingColumns.
  if (!state.Work.SortToWorkFile) return;
  for (int i : setup::BillingColumnsInOrder(state)) StoreAmountText(state, i, "0", PrintWidth(state, i));
}

void SumInvoiceTransactions(RunState& state, int billingSlot, InvoiceSums& sums, int billingKeyChoice) {
  auto structure = structureOf(state, billingSlot);
  auto& files = state.Files;
  // Key choice 3 keeps the current key path, because the file already reads in invoice order. All
  // other cases switch to the invoice key before reading.
  const bool billingReport = state.Comm.ReportSubtype >= 4 && billingKeyChoice >= 0;
  const int previousKey = files.BtrGetIndex(billingSlot);
  structure->SavePosition(files);
  if (!(billingReport && billingKeyChoice == 3)) files.BtrSetIndex(billingSlot, kInvoiceKey);
  const std::string invoice = RecordText(state, billingSlot, bill::kInvoice, 8);
  // The read starts at or after the invoice followed by "A" and stops at the first record whose
  // invoice field differs.
  bool more = PositionAtOrAfter(state, billingSlot, invoice + "A");
  while (more && RecordText(state, billingSlot, bill::kInvoice, 8) == invoice) {
    // Dates are compared as six-character text against WorkDateLimit. Later records of the invoice
    // are read but not added.
    if (RecordText(state, billingSlot, bill::kDate, 6) <= state.Line.WorkDateLimit) {
      for (int k = 1; k <= setup::kBillComponentCount; ++k) {
        if (registered(state, billingSlot, k + 7)) sums.at(static_cast<std::size_t>(k)) += component(state, billingSlot, k);
      }
      // A transfer moves retainer onto the invoice: not a balance of its own.
      if (RecordChar(state, billingSlot, bill::kType) == 'R' && registered(state, billingSlot, 13)) {
        sums.at(6) -= component(state, billingSlot, 6);
      }
    }
    more = ReadNext(state, billingSlot);
  }
  int key = kClientKey;
  // Outside billing reports the file always returns to the client key. Inside them, choice 2
  // returns to key 2, choice 3 returns to the key found on entry, and any other choice returns to
  // the client key.
  if (billingReport) key = billingKeyChoice == 2 ? 2 : billingKeyChoice == 3 ? previousKey : kClientKey;
  returnTo(state, billingSlot, key);
}

void SumInvoiceTransactions(RunState& state, FinancialTotals& totals, int billingSlot, int period) {
  InvoiceSums sums{};
  SumInvoiceTransactions(state, billingSlot, sums);
  ComponentRow& row = totals.ReceivableTotals.at(static_cast<std::size_t>(period));
  // Only indices 1-6 are added; index 0 of the sums stays unused.
  for (int k = 1; k <= setup::kBillComponentCount; ++k) row.at(static_cast<std::size_t>(k)) += sums.at(static_cast<std::size_t>(k));
}

void AddRealizationBase(RunState& state, FinancialTotals& totals, int billingSlot, int period) {
  const std::string invoice = RecordText(state, billingSlot, bill::kInvoice, 8);
  // The insert fails for an invoice already in the list, so each invoice adds its base once per
  // reset.
  if (!totals.RealizationInvoiceList.insert(invoice).second) return;
  ComponentRow& row = totals.RealizationBase.at(static_cast<std::size_t>(period));
  for (int slot : {kFeeFileSlot, kFeeHistorySlot}) {
    if (!state.Files.BtrIsOpen(slot)) continue;
    state.Files.BtrSetIndex(slot, kFeeInvoiceKey);
    bool more = PositionAtOrAfter(state, slot, invoice);
    while (more && RecordText(state, slot, fee::kInvoice, 8) == invoice) {
      const char type = RecordChar(state, slot, fee::kType);
      const char subType = RecordChar(state, slot, fee::kSubType);
      // Fee items ('F') go to 1, direct-cost items ('C'/'D') to 2 and indirect-cost items
      // ('C'/'I') to 3. Any other item is read but not added.
      const int k = type == 'F' ? 1 : type == 'C' && subType == 'D' ? 2 : type == 'C' && subType == 'I' ? 3 : 0;
      if (k > 0) {
        const bool billedAsWorked = RecordChar(state, slot, fee::kHndr) == 'R';
        row.at(static_cast<std::size_t>(k)) += billedAsWorked ? RecordAmount(state, slot, fee::kBilAmt, fee::kAmountSize)
                                                              : RecordAmount(state, slot, fee::kActAmt, fee::kAmountSize);
      }
      more = ReadNext(state, slot);
    }
    // The fee file is put back on the client key, but its position is not restored.
    state.Files.BtrSetIndex(slot, kClientKey);
  }
}

void AddCollectionBase(RunState& state, FinancialTotals& totals, int billingSlot, int period) {
  const std::string invoice = RecordText(state, billingSlot, bill::kInvoice, 8);
  if (!totals.CollectionInvoiceList.insert(invoice).second) return;
  auto structure = structureOf(state, billingSlot);
  structure->SavePosition(state.Files);
  state.Files.BtrSetIndex(billingSlot, kInvoiceKey);
  // The base comes only from the billing record ('B') of the same invoice. Its first three
  // components (fee, direct cost, indirect cost) are added.
  if (PositionAtOrAfter(state, billingSlot, invoice + "B") &&
      RecordText(state, billingSlot, bill::kInvoice, 8) == invoice && RecordChar(state, billingSlot, bill::kType) == 'B') {
    ComponentRow& row = totals.CollectionBase.at(static_cast<std::size_t>(period));
    for (int k = 1; k <= 3; ++k) {
      if (registered(state, billingSlot, k + 7)) row.at(static_cast<std::size_t>(k)) += component(state, billingSlot, k);
    }
  }
  returnTo(state, billingSlot, kClientKey);
}

std::int64_t RatioHundredthsOfPercent(std::int64_t amount, std::int64_t base) {
  if (base == 0) return 0;
  // The 128-bit product keeps amount x 10000 from overflowing. Example: amount 1, base 3 gives
  // 10000 / 3 = 3333.33, which rounds to 3333. Amount 1, base 20000 gives 0.5, which ties to even
  // and becomes 0.
  return static_cast<std::int64_t>(vexo::common::DivideHalfEven(static_cast<vexo::common::Int128>(amount) * 10000, base));
}

void StoreBillingColumns(RunState& state, const FinancialTotals& totals, bool& activity, bool& nonZero,
                         bool& excluded) {
  // When the first sort field is an X code, or financial ranges exist, a failing column does not
  // stop the remaining columns from being stored.
  const bool keepStoring = FirstSortFieldIs(state, 'X') || state.Setup.HasFinancialRanges;
  const int count = std::clamp(state.Periods.PeriodCount, 0, setup::kMaxPeriods);
  for (int i : setup::BillingColumnsInOrder(state)) {
    const setup::TVEXODat& field = state.Setup.RunFields.at(static_cast<std::size_t>(i));
    const FinancialColumnSlots& c = state.Slots.Column(i);
    // a is the column's amount (the numerator of a ratio) and d is its base. Both sum over every
    // used period and every component in the column's range.
    std::int64_t a = 0;
    std::int64_t d = 0;
    for (int p = 1; p <= count; ++p) {
      if (!c.PeriodUsed.at(static_cast<std::size_t>(p))) continue;
      const auto pi = static_cast<std::size_t>(p);
      for (int k = c.ComponentFrom; k <= c.ComponentTo; ++k) {
        const auto ki = static_cast<std::size_t>(k);
        if (c.ReceivableColumn) {
          a += totals.ReceivableTotals.at(pi).at(ki);
          continue;
        }
        const int s = c.ComponentBucket.at(ki);
        if (s >= 1) a += totals.BillingPeriodTotals.at(pi).at(static_cast<std::size_t>(s));
        if (c.BillingRealization) d += totals.RealizationBase.at(pi).at(ki);
        if (c.CollectionRealization) d += totals.CollectionBase.at(pi).at(ki);
      }
    }
    const bool fails = setup::HasSimpleRange(state.Setup, i) && !state.Setup.SubtotalOnly;
    const bool sortComplement = setup::WorkColumnHoldsComplement(field, state.Work.SecondPass);
    const bool hidden = HiddenOperand(state, i);
    if (c.ReceivableColumn || !(c.BillingRealization || c.CollectionRealization || c.BudgetPercent)) {
      // X91 and X93 show the budget left, floored at 0. Example: a fee budget of 50000 against
      // fees of 62000 stores 0.
      if (field.Code == "X91") a = std::max<std::int64_t>(caseBudget(state, kFeeBudgetPosition) - a, 0);
      if (field.Code == "X93") a = std::max<std::int64_t>(caseBudget(state, kCostBudgetPosition) - a, 0);
      if (fails && !setup::NumericRangePasses(state.Setup, i, a, true)) {
        activity = false;
        excluded = true;
        if (!keepStoring) return;
      }
      if (!state.Work.SortToWorkFile && a != 0 && !hidden) nonZero = true;
      // A sort-complement column stores kDescendingAmountBase minus the value, so an ascending
      // sort puts larger amounts first.
      StoreAmountText(state, i, std::to_string(sortComplement ? kDescendingAmountBase - a : a), PrintWidth(state, i));
      continue;
    }
    // X92 and X94 take the case budget as their base instead of the summed base.
    if (field.Code == "X92") d = caseBudget(state, kFeeBudgetPosition);
    if (field.Code == "X94") d = caseBudget(state, kCostBudgetPosition);
    if (state.Work.SortToWorkFile && state.Setup.SubtotalOnly) {
      // Merged rows add both amounts; the print pass makes the ratio.
      const std::string pair = vexo::common::padLeft(std::to_string(a), 15) + vexo::common::padLeft(std::to_string(d), 15);
      StoreExactText(state, i, pair);
      continue;
    }
    const std::int64_t t = RatioHundredthsOfPercent(a, d);
    if (fails && !setup::NumericRangePasses(state.Setup, i, t, true)) {
      activity = false;
      excluded = true;
      if (!keepStoring) return;
    }
    if (t != 0 && !hidden) nonZero = true;
    StoreAmountText(state, i, std::to_string(sortComplement ? kDescendingAmountBase - t : t), PrintWidth(state, i));
  }
}

ColumnActivity SumBillingColumns(LoopRun& run, FinancialTotals& totals, const std::string& clientCode,
                                 const std::string& caseSuffix, bool byCase, bool& nonZero) {
  RunState& state = run.State;
  ColumnActivity result;
  ResetBillingTotals(state, totals, result.Activity);
  const setup::FinancialColumnIndex& fi = state.Financial;
  struct Type {
    char Letter;
    int Kind;  // PeriodStart and PeriodEnd: 3 A, 4 B, 5 P, 6 R
    const setup::ColumnGroup* Group;
  };
  // Kind is the index of the type's bounds in PeriodStart and PeriodEnd. A type is skipped when
  // its group has no columns or either bound is empty.
  const Type types[] = {{'A', 3, &fi.X1}, {'B', 4, &fi.X2}, {'P', 5, &fi.X3}, {'R', 6, &fi.X4}};
  for (const Type& type : types) {
    const std::string& start = state.Periods.PeriodStart.at(static_cast<std::size_t>(type.Kind));
    const std::string& end = state.Periods.PeriodEnd.at(static_cast<std::size_t>(type.Kind));
    if (type.Group->First < 1 || start.empty() || end.empty()) continue;
    // The live billing file and its history are walked with a fresh visit each, and both add into
    // the same totals.
    for (int slot : {kBillFileSlot, kBillHistorySlot}) {
      BillingVisit visit(state, totals, slot, result.Activity);
      WalkTransactions(state, TypeWindow{slot, type.Letter, start, end}, clientCode, caseSuffix, byCase, visit);
    }
  }
  StoreBillingColumns(state, totals, result.Activity, nonZero, result.Excluded);
  return result;
}

}  // namespace kestrun::families
