// Period totals of the fee, cost and trust columns (F10-F79) of a cases
// report: per client or case, the transactions of the fee file and its
// history are added into a table of period totals, one slot per quantity and
// billing status, and each column then takes the sum over the periods its
// date range covers.
#pragma once

#include <string>

#include "kestrun/families/financial_totals.h"
#include "kestrun/families/loop_output.h"
#include "kestrun/families/transaction_walk.h"

namespace kestrun::families {

// What ClassifyFeeTransaction decides for the current fee record.
struct FeeClass {
  WalkStep Step = WalkStep::Next;  // Next with Category 0: pass over the record
  int Category = 0;                // 1 fee, 2 direct cost, 3 indirect cost, 4 trust, 0 none
  int Period = 0;                  // the record's period
  // The hours and amounts, with billed values standing for the actual
  // values of an item marked "R".
  std::int64_t ActHrs = 0, ActAmt = 0, BilHrs = 0, BilAmt = 0;
};

// SumFeeCostTrustColumns: the F columns of the client (byCase false, the
// suffix unused) or the case. Activity: some amount was added; Excluded: a
// column total failed its range; `nonZero` becomes true when a printed total
// of a direct print is not 0.
ColumnActivity SumFeeCostTrustColumns(LoopRun& run, FinancialTotals& totals, const std::string& clientCode,
                                      const std::string& caseSuffix, bool byCase, bool& nonZero);

// ResetFeeCostTrustTotals: zero totals; "0" into the work column of every
// F column when the run sorts.
void ResetFeeCostTrustTotals(setup::RunState& state, FinancialTotals& totals, bool& activity);

// ClassifyFeeTransaction: the record of `slot` in period `period` of
// PeriodList. A record whose kind no period from its own on needs ends the
// run of records (EndRun); one whose kind its period lacks while a later
// period needs its type letter makes the file jump to that period (Jumped,
// or EndWalk at the end of the file); a record of a kind its period lacks,
// while the period needs the other kind of its type letter, is passed over.
FeeClass ClassifyFeeTransaction(setup::RunState& state, int slot, int period);

// SelectorExcludesStatus: an unbilled transaction and a billed-only selector
// (remainder 1 by 3), or a billed one and an unbilled-only selector (2).
bool SelectorExcludesStatus(bool billed, int selector);

// StoreFeeCostTrustColumns: each F column's total over its periods into
// the row or the work record; the column's range decides Excluded.
void StoreFeeCostTrustColumns(setup::RunState& state, const FinancialTotals& totals, bool& activity, bool& nonZero,
                              bool& excluded);

// The total of F column `index` over its periods (combination slots added
// up from their partners).
std::int64_t FeeColumnTotal(const setup::RunState& state, const FinancialTotals& totals, int index);

}  // namespace kestrun::families
