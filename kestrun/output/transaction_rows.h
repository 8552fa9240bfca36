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
// a run printed directly (a delimited export ends with the empty line and the
// count line alone); the end of the output and its delivery, a PDF printed
// directly saved but not opened. No record: "This report did not produce any
// data. ..." unless a heading was printed.
void FinishTransactionReport(PrintContext& ctx, Delivery& delivery, families::LoopState& loop, PageCursor& cursor);

class TransactionRows : public RowBufferRows<families::TransactionRowOutput> {
 public:
  TransactionRows(PrintContext& ctx, PageCursor& cursor, Delivery& delivery)
      : RowBufferRows(ctx), m_cursor(cursor), m_delivery(delivery) {}

  std::string GroupDescription(const std::string& key) override;
  std::string TransactionDescription(const std::string& sequence) override;
  std::string TableRate(const std::string& employee, const std::string& group, const std::string& caseRate,
                        const std::string& classCode, const std::string& department) override;
  void FinishTransactionReport(families::LoopState& loop) override;
  void AbandonOutput() override;

 private:
  PageCursor& m_cursor;
  Delivery& m_delivery;
};

// RunFeeCostTrustLoop and RunBillingTransactionLoop on `ctx`'s row buffer,
// with `output` for printing and `delivery` and `cursor` for the end of the
// report.
families::LoopFunction FeeCostTrustLoopOn(PrintContext& ctx, PageCursor& cursor, Delivery& delivery,
                                          families::LoopOutput& output, families::LoopState& loop);
families::LoopFunction BillingTransactionLoopOn(PrintContext& ctx, PageCursor& cursor, Delivery& delivery,
                                                families::LoopOutput& output, families::LoopState& loop);

}  // namespace kestrun::output
