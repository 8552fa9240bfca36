// The per-record frame the fee and billing loops of the transactions family
// share: the print engine's side they write to, where a column's value goes
// (the row being printed, or the record's work column when the run sorts),
// the case and client checks, the walk over one file from its start key, and
// the end of the loop.
//
// A walk: positioned (start key or first record) -> per record: end test,
// skip-ahead (back to the end-of-file test when it moved), fields, progress,
// case and client checks, print or sort, pump -> next record. A failure while
// positioning or reading raises out of the walk; the loop shows it, the run
// fails and its output is closed without totals.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kestrun/families/loop_output.h"
#include "kestrun/families/record_checks.h"
#include "kestrun/families/record_loop.h"
#include "kestrun/families/run_report.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families {

// --- The print engine's side ------------------------------------------------------------------

// What the transaction loops need of the output layer besides LoopOutput:
// the row buffer, the description and rate lookups, and the end of the run.
class TransactionRowOutput : public RecordRowOutput {
 public:
  // The description of a group key (type letter and code) from the code table, "" when none.
  virtual std::string GroupDescription(const std::string& key) = 0;
  // The description lines of a transaction's sequence joined, "" when none.
  virtual std::string TransactionDescription(const std::string& sequence) = 0;
  // The table rate of the key parts: digits of cents right-aligned in 12,
  // "000" when no rate applies; while the run sorts, the key found instead.
  virtual std::string TableRate(const std::string& employee, const std::string& group, const std::string& caseRate,
                                const std::string& classCode, const std::string& department) = 0;
  // FinishTransactionReport: the print pass of a sorted run, or the last
  // totals and the count line of a direct one; then the delivery.
  virtual void FinishTransactionReport(LoopState& loop, double& y, double& x, int& printState) = 0;
  // After a failure: a print job that has begun is cancelled.
  virtual void AbandonOutput() = 0;
};

// --- Where a column's value goes ---------------------------------------------------------------

class ColumnWriter {
 public:
  ColumnWriter(setup::RunState& state, TransactionRowOutput& rows);

  bool Sorted() const { return m_sorted; }
  const setup::TVEXODat& Entry(int index) const;
  bool Printed(const setup::TVEXODat& e) const;
  // The print width of the field's column (its own width when not printed).
  int PrintWidth(const setup::TVEXODat& e) const;

  // Empties the field's work column (sort mode).
  void ClearWork(const setup::TVEXODat& e);
  // The value: `cell` into the printed row (row mode), `work` into the work
  // column (sort mode, when the field has one; cut to the column).
  void Store(const setup::TVEXODat& e, const std::string& cell, const std::string& work);
  // An amount in hundredths as a right-aligned whole number; a sort field's
  // work column holds DescendingAmountBase minus the amount.
  void StoreAmount(const setup::TVEXODat& e, std::int64_t value);
  // Empties the field's lines and spreads `text` over them (row mode).
  void WrapText(const setup::TVEXODat& e, const std::string& text);
  void ClearLines(const setup::TVEXODat& e);

  // The display form of a file date ("" for a blank one).
  std::string DisplayDate(const std::string& fileDate) const;
  // The work value of a date: reduced to the first day of its period when
  // the field groups by period and hides the detail.
  std::string GroupedDate(int index, const std::string& fileDate) const;

 private:
  setup::RunState& m_state;
  TransactionRowOutput& m_rows;
  bool m_sorted;
};

// The first day of the period (0 month, 1 quarter, 2 year) of a file date
// YYMMDD; a text that is no file date stays as it is.
std::string PeriodStart(const std::string& fileDate, int period);

// An amount as text: its decimal digits right-aligned in `width`, and never
// longer than `limit` characters of which only leading blanks are dropped.
std::string AmountText(std::int64_t value, int width, int limit);

// The amount the sort work file stores for a sort field, so that larger amounts sort first.
inline constexpr std::int64_t kDescendingAmountBase = 99999999999LL;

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
void EndTransactionLoop(LoopRun& run, TransactionRowOutput& rows, RunWindow& window, bool failed, double& y,
                        double& x, int& printState);

}  // namespace kestrun::families
