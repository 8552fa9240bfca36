// The record loops of the transactions family: RunFeeCostTrustLoop walks the
// fee file and then the history fee file (subtypes 0 fees and costs, in two
// sweeps costs then fees, 1 fees, 2 costs, 3 trust activity);
// RunBillingTransactionLoop walks the billing file and then the history
// billing file (4 billings, 5 payments, 6 adjustments, 7 retainer transfers).
// Both read on the key path and from the start key the transaction file
// preparation chose, take each record of the wanted type through its
// columns and its case and client checks, print it at once or write it into
// the sort work file, and end with FinishTransactionReport.
//
// A loop: started -> sweeps -> passes (walks, transaction_frame.h) -> the
// finisher and the closing step; on Exit: the closing step only; on a
// failure while positioning or reading: its message, the run fails, the
// output is abandoned and closed.
#pragma once

#include "kestrun/families/loop_output.h"
#include "kestrun/families/run_report.h"
#include "kestrun/families/transaction_frame.h"

namespace kestrun::families {

void RunFeeCostTrustLoop(LoopRun& run, TransactionRowOutput& rows, RunWindow& window);
void RunBillingTransactionLoop(LoopRun& run, TransactionRowOutput& rows, RunWindow& window);

// The loops bound to an output, its row side and a loop state, as the run's
// dispatch takes them.
LoopFunction FeeCostTrustLoop(LoopOutput& output, TransactionRowOutput& rows, LoopState& loop);
LoopFunction BillingTransactionLoop(LoopOutput& output, TransactionRowOutput& rows, LoopState& loop);

}  // namespace kestrun::families
