// The transaction loops joined to the print engine: the row they fill while
// the run prints directly is the engine's row buffer, their description and
// rate lookups are the print pass's, and their end is FinishTransactionReport.
#pragma once

#include "kestrun/families/loop_output.h"
#include "kestrun/families/run_report.h"
#include "kestrun/families/transaction_frame.h"
#include "kestrun/output/print_context.h"
#include "kestrun/output/report_delivery.h"
#include "kestrun/output/row_buffer_rows.h"

namespace kestrun::output {

// FinishTransactionReport: the end of a transactions run, as the cases
// finisher ends a report: the print pass of a sorted run (twice for a report
// sorted on totals), or the last subtotals, the totals and the count line of
// a run printed directly (none of them in a delimited export); the end of
// the output and its delivery. No record: "This report did not produce any
// data. ..." unless a heading was printed.
void FinishTransactionReport(PrintContext& ctx, Delivery& delivery, families::LoopState& loop, double& y, double& x,
                             int& printState);

class TransactionRows : public RowBufferRows<families::TransactionRowOutput> {
 public:
  TransactionRows(PrintContext& ctx, Delivery& delivery) : RowBufferRows(ctx), m_delivery(delivery) {}

  std::string GroupDescription(const std::string& key) override;
  std::string TransactionDescription(const std::string& sequence) override;
  std::string TableRate(const std::string& employee, const std::string& group, const std::string& caseRate,
                        const std::string& classCode, const std::string& department) override;
  void FinishTransactionReport(families::LoopState& loop, double& y, double& x, int& printState) override;
  void AbandonOutput() override;

 private:
  Delivery& m_delivery;
};

// RunFeeCostTrustLoop and RunBillingTransactionLoop on `ctx`'s row buffer,
// with `output` for printing and `delivery` for the end of the report.
families::LoopFunction FeeCostTrustLoopOn(PrintContext& ctx, Delivery& delivery, families::LoopOutput& output,
                                          families::LoopState& loop);
families::LoopFunction BillingTransactionLoopOn(PrintContext& ctx, Delivery& delivery, families::LoopOutput& output,
                                                families::LoopState& loop);

}  // namespace kestrun::output
