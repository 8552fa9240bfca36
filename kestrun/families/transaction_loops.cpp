// The fee, cost and trust loop and the billing loop of the transactions family.
#include "kestrun/families/transaction_loops.h"

#include <optional>
#include <stdexcept>

#include "kestrun/families/billing_columns.h"
#include "kestrun/families/fee_columns.h"
#include "kestrun/families/file_order_walk.h"
#include "kestrun/families/transaction_support.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/transaction_keys.h"

namespace kestrun::families {

namespace {

using setup::RunState;
using setup::sources::kBillFileSlot;
using setup::sources::kBillHistorySlot;
using setup::sources::kFeeFileSlot;
using setup::sources::kFeeHistorySlot;

// Between the sweeps of a fees-and-costs report the keys that carry the
// type letter ask for fees instead of costs.
void switchToFees(setup::TransactionKeyState& t) {
  // With a blank start key the walk begins at the first record, so there is no type letter to
  // change and the end key is left as it is.
  if (setup::IsBlank(t.StartKey)) return;
  std::size_t at = std::string::npos;
  // The client-and-case key carries the type letter at index 14 and is changed only when that
  // letter is C; the case key has it at index 7 whatever it holds.
  if (t.FeeKeyKind == setup::kFeeKeyClientCase && t.StartKey.size() >= 15 && t.StartKey[14] == 'C') at = 14;
  if (t.FeeKeyKind == setup::kFeeKeyCase && t.StartKey.size() >= 8) at = 7;
  if (at == std::string::npos) return;
  t.StartKey[at] = 'F';
  // The end key changes only when it reaches that index; a shorter end key is kept as it is.
  if (t.EndKey.size() > at) t.EndKey[at] = 'F';
}

}  // namespace

void RunFeeCostTrustLoop(LoopRun& run, TransactionRowOutput& rows, RunWindow& window) {
  RunState& state = run.State;
  const int subtype = state.Comm.ReportSubtype;
  bool failed = false;
  try {
    TableRatePlan plan;
    const bool tableRate = state.Setup.TableRateWanted;
    // Planned before the output starts; planning also opens the employee file.
    if (tableRate) plan = PlanTableRateKeys(state);
    StartRowLoop(run, rows);
    FeeColumns columns(state, rows, tableRate ? &plan : nullptr);
    CaseClientChecks checks(state, rows);
    char type = setup::TransactionTypeLetter(subtype);
    // Subtype 0 sweeps twice: first with the subtype's own letter, then with F once switchToFees
    // has rewritten the keys.
    const int sweeps = subtype == 0 ? 2 : 1;
    setup::TransactionKeyState& keys = state.Transactions;
    bool stopped = false;
    // Each sweep walks the fee file, then the fee history file, both from the same start key; a
    // stop ends every remaining pass and sweep.
    for (int sweep = 1; sweep <= sweeps && !stopped; ++sweep) {
      for (int pass = 1; pass <= 2 && !stopped; ++pass) {
        const int slot = pass == 1 ? kFeeFileSlot : kFeeHistorySlot;
        const bool history = pass == 2;
        WalkSteps steps;
        steps.PastEnd = [&] { return keys.HasEndKey && FeeKeyPastEnd(state, slot); };
        steps.Skip = [&] { return SkipToWantedFeeRecord(state, slot, type); };
        steps.Record = [&] {
          if (!state.Work.SortToWorkFile) rows.ClearRow();
          // The columns decide first; the progress line shows every record, and the case and
          // client checks run only for records the columns accept.
          bool passes = columns.Fields(slot, type, history);
          ShowProgressKey(state, window, slot);
          if (passes) passes = checks.Passes(slot);
          if (passes) OutputRecord(run, rows);
        };
        stopped = WalkTransactionFile(state, window, slot, keys.StartKey, steps) == WalkEnd::Stopped;
      }
      if (sweep < sweeps) {
        type = 'F';
        switchToFees(keys);
      }
    }
  } catch (const OutputFailure& e) {
    ReportOutputFailure(window, e);
    failed = true;
  } catch (const std::exception& e) {
    ReportWalkFailure(window, e.what());
    failed = true;
  }
  // Reached after success and after either caught failure, so the output is closed on each of
  // those paths.
  EndTransactionLoop(run, rows, window, failed);
}

// A single sweep: the type letter stays fixed for the whole run.
void RunBillingTransactionLoop(LoopRun& run, TransactionRowOutput& rows, RunWindow& window) {
  RunState& state = run.State;
  bool failed = false;
  try {
    StartRowLoop(run, rows);
    BillingColumns columns(state, rows);
    CaseClientChecks checks(state, rows);
    const char type = setup::TransactionTypeLetter(state.Comm.ReportSubtype);
    const setup::TransactionKeyState& keys = state.Transactions;
    for (int pass = 1; pass <= 2; ++pass) {
      const int slot = pass == 1 ? kBillFileSlot : kBillHistorySlot;
      WalkSteps steps;
      steps.PastEnd = [&] { return keys.HasEndKey && BillKeyPastEnd(state, slot); };
      steps.Skip = [&] { return SkipToWantedBillRecord(state, slot, type); };
      steps.Record = [&] {
        if (!state.Work.SortToWorkFile) rows.ClearRow();
        bool passes = columns.Fields(slot);
        ShowProgressKey(state, window, slot);
        if (passes) passes = checks.Passes(slot);
        if (passes) OutputRecord(run, rows);
      };
      // The file-order walk is tried first; an empty result means it does not apply and the
      // key-path walk runs instead.
      std::optional<WalkEnd> end = WalkBillingFileInFileOrder(state, window, slot, type, steps.Record);
      if (!end) end = WalkTransactionFile(state, window, slot, keys.StartKey, steps);
      // A stop during the billing file leaves the history file unwalked.
      if (*end == WalkEnd::Stopped) break;
    }
  } catch (const OutputFailure& e) {
    ReportOutputFailure(window, e);
    failed = true;
  } catch (const std::exception& e) {
    ReportWalkFailure(window, e.what());
    failed = true;
  }
  EndTransactionLoop(run, rows, window, failed);
}

LoopFunction FeeCostTrustLoop(LoopOutput& output, TransactionRowOutput& rows, LoopState& loop) {
  return BindRowLoop(output, rows, loop, RunFeeCostTrustLoop);
}

LoopFunction BillingTransactionLoop(LoopOutput& output, TransactionRowOutput& rows, LoopState& loop) {
  return BindRowLoop(output, rows, loop, RunBillingTransactionLoop);
}

}  // namespace kestrun::families
