// What the client and case record loops share with the rest of the run: the
// loops' own counters and flags, the output side they hand each record to
// (the print engine and the end of the report, which live above this layer),
// and the parts that add financial columns or allocate revenue per client or
// case. Each is passed in, so tests run the loops on stand-ins.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "kestrun/setup/run_state.h"

namespace kestrun::families {

class WorkRecordFold;
struct RunWindow;

// The loops' state of one run (unit-level variables of the original).
struct LoopState {
  // Records written to the sort work file or handed to the print engine;
  // reset at the start of each loop.
  std::int32_t RecordsCounted = 0;
  bool ByCase = false;              // the case loop is running (else the client loop)
  bool NoFinancialColumns = false;  // neither fee/cost/trust nor billing columns
  // Subtotal-only count of cases per client: a case that fails a case field
  // is still written (see RunCaseLoop).
  bool KeepFailingCases = false;
  // The print pass starts each merged row's count at 0 (KeepFailingCases).
  bool CountFromZero = false;
  // An empty line goes before the count line (reports without amounts).
  bool BlankBeforeCount = false;
  // A run printed directly: a data export still ends with the empty line and
  // the count line (transactions, whose readers take the count from there),
  // and a saved PDF is left for the person to open (transactions and docket
  // calendar; a sorted run's print pass opens it).
  bool CountLineInDataExport = false;
  bool DirectPdfLeftClosed = false;
  // The revenue allocation's records not yet written to a folded sort work
  // file (written out before the print pass).
  std::shared_ptr<WorkRecordFold> Fold;
};

// A failure of the output side (the report's file refused or not writable,
// its lock not had): the loops say it as the output's own message, never as
// a failure reading the record at hand, and end the run.
class OutputFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The output side as the loops see it. Implemented by the report run of the
// output layer; every call may raise, which the loop's record guard reports.
class LoopOutput {
 public:
  virtual ~LoopOutput() = default;
  // StartDirectRow: empties the row being printed when the run prints
  // directly (nothing while records go to the sort work file).
  virtual void StartDirectRow() = 0;
  // A cell of the row being printed (print column 1-26, line from 1).
  virtual std::string RowCell(int column, int line) = 0;
  // Prints the loaded row: the report heading first while none is printed,
  // then the record through the print engine. Raises OutputFailure.
  virtual void PrintDirectRow() = 0;
  // The per-cent base of a print column (1-26).
  virtual void AddPercentBase(int column, std::int64_t value) = 0;
  // FinishClientCaseReport: totals, count line, end of the output and its
  // delivery.
  virtual void FinishClientCaseReport(LoopState& loop) = 0;
  // The closing step of every way out of a loop: ends the report text file
  // when it is open (failures there are the caller's silent abort).
  virtual void CloseTextOutput() = 0;
  // The closing step when a loop or its finisher failed: the report text
  // file, when open, is dropped and its target keeps what it held.
  virtual void AbandonTextOutput() {}
};

// What a financial or allocation part reaches while a loop runs.
struct LoopRun {
  setup::RunState& State;
  LoopState& Loop;
  LoopOutput& Output;
};

// The answers of a financial column part for one client or case.
struct ColumnActivity {
  bool Activity = false;  // some amount was added
  bool Excluded = false;  // a column total failed its range
};

// The parts that add the financial columns of a cases report and allocate
// the revenue of a revenue allocation report (DefaultFinancialHooks).
struct FinancialHooks {
  // Cases, fee/cost/trust (F) and billing (X) columns of the client
  // (byCase false, caseSuffix blank) or the case: adds the totals to the row
  // or the work record; `nonZero` is set when a printed total is not zero.
  using SumColumns = std::function<ColumnActivity(LoopRun&, const std::string& clientCode,
                                                  const std::string& caseSuffix, bool byCase, bool& nonZero)>;
  SumColumns SumFeeCostTrustColumns;
  SumColumns SumBillingColumns;
  // Revenue allocation: the unbilled transactions of a client code (7) or a
  // case key (14), then the invoices of the history billing file (slot 13)
  // and of the current billing file (slot 11).
  std::function<void(LoopRun&, const std::string& key)> AllocateUnbilledTransactions;
  std::function<void(LoopRun&, int billingSlot)> AllocateInvoices;
  // Revenue allocation, at the start of the loop: the invoices may be read
  // ahead when the loop starts at the first client or case (`positioned`
  // false: no key range placed it).
  std::function<void(LoopRun&, RunWindow&, bool positioned)> ReadInvoicesAhead;
};

}  // namespace kestrun::families
