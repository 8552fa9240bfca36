// The print engine's side the transaction loops write to: the row being
// printed, the code-table and description lookups, the table rate and the
// end of the report (implemented by the output layer).
#pragma once

#include <string>

#include "kestrun/families/loop_output.h"
#include "kestrun/families/record_loop.h"

namespace kestrun::families {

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
  virtual void FinishTransactionReport(LoopState& loop) = 0;
  // After a failure: a print job that has begun is cancelled.
  virtual void AbandonOutput() = 0;
};

}  // namespace kestrun::families
