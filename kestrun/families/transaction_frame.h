// The per-record frame the fee and billing loops of the transactions family
// share: the case and client checks, the walk over one file from its start
// key, and the end of the loop (the row they write to and where a column's
// value goes: transaction_row.h, column_writer.h).
//
// A walk: positioned (start key or first record) -> per record: end test,
// skip-ahead (back to the end-of-file test when it moved), fields, progress,
// case and client checks, print or sort, pump -> next record. A failure while
// positioning or reading raises out of the walk; the loop shows it, the run
// fails and its output is closed without totals.
#pragma once

#include <functional>
#include <string>

#include "kestrun/families/column_writer.h"
#include "kestrun/families/loop_output.h"
#include "kestrun/families/record_checks.h"
#include "kestrun/families/record_loop.h"
#include "kestrun/families/run_report.h"
#include "kestrun/families/transaction_row.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families {

// --- The case and client checks --------------------------------------------------------------

class CaseClientChecks {
 public:
  CaseClientChecks(setup::RunState& state, TransactionRowOutput& rows);
  // The case and client checks of the walked record (characters 5-18 and
  // 5-11), then its case description lines and captions. The caches live
  // across passes and sweeps.
  bool Passes(int slot);

 private:
  setup::RunState& m_state;
  RememberedRecordCheck m_case;
  RememberedRecordCheck m_client;
  std::string m_caseKey;  // the walked record's, kept: a check may read its file
};

// --- The walk -------------------------------------------------------------------------------------

// The steps of the per-record frame over one file.
struct WalkSteps {
  std::function<bool()> PastEnd;  // R1: the key range is over
  std::function<bool()> Skip;     // R2: the skip-ahead moved the file
  std::function<void()> Record;   // R3-R7
};

enum class WalkEnd { EndOfWalk, Stopped };

// WalkTransactionFile: positions the file of `slot` (its first record on the
// key path when `startKey` is blank, else the first at or after it) and runs
// the frame until the end of the file, the end of the key range or Exit.
// Failures raise.
WalkEnd WalkTransactionFile(setup::RunState& state, RunWindow& window, int slot, const std::string& startKey,
                            const WalkSteps& steps);

// A failure while positioning or reading: the message "Error reading data to
// prepare report: ..." and the run fails (the closing step follows).
void ReportWalkFailure(RunWindow& window, const std::string& what);

// The end of a transaction loop: "Processing complete." and the finisher
// unless the run failed or is ending; after a failure the begun output is
// abandoned; always the closing step (the text output closed).
void EndTransactionLoop(LoopRun& run, TransactionRowOutput& rows, RunWindow& window, bool failed);

}  // namespace kestrun::families
