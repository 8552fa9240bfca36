// The transaction loops' row over the print engine's row buffer, and the end
// of a transactions run.
#include "kestrun/output/transaction_rows.h"

#include <memory>

#include "kestrun/families/transaction_loops.h"
#include "kestrun/output/billing_rates.h"
#include "kestrun/output/print_pass.h"
#include "platform/printer/printer_device.h"
#include "kestrun/output/report_finisher.h"

namespace kestrun::output {

namespace {

using TransactionLoop = families::LoopFunction (*)(families::LoopOutput&, families::TransactionRowOutput&,
                                                   families::LoopState&);

// The loop bound to a row of its own over `ctx`'s row buffer.
families::LoopFunction transactionLoopOn(PrintContext& ctx, PageCursor& cursor, Delivery& delivery,
                                         families::LoopOutput& output, families::LoopState& loop,
                                         TransactionLoop bind) {
  auto rows = std::make_shared<TransactionRows>(ctx, cursor, delivery);
  return KeepingRows(rows, bind(output, *rows, loop));
}

}  // namespace

void FinishTransactionReport(PrintContext& ctx, Delivery& delivery, families::LoopState& loop, PageCursor& cursor) {
  // The transaction loops ask for the empty line before the count line
  // (LoopState), so that both kinds of run end alike; a data export printed
  // directly ends with them too.
  loop.CountLineInDataExport = true;
  FinishClientCaseReport(ctx, delivery, loop, cursor);
}

std::string TransactionRows::GroupDescription(const std::string& key) { return LookupGroupDescription(m_ctx, key); }

std::string TransactionRows::TransactionDescription(const std::string& sequence) {
  return LookupTransactionDescription(m_ctx, sequence);
}

std::string TransactionRows::TableRate(const std::string& employee, const std::string& group,
                                       const std::string& caseRate, const std::string& classCode,
                                       const std::string& department) {
  std::string rate;
  LookupTableRate(m_ctx.Run, employee, group, caseRate, classCode, department, rate);
  return rate;
}

void TransactionRows::FinishTransactionReport(families::LoopState& loop) {
  output::FinishTransactionReport(m_ctx, m_delivery, loop, m_cursor);
}

void TransactionRows::AbandonOutput() {
  m_ctx.OutputFailed = true;
  if (m_ctx.Device && m_ctx.Device->Printing()) m_ctx.Device->Abort();
}

families::LoopFunction FeeCostTrustLoopOn(PrintContext& ctx, PageCursor& cursor, Delivery& delivery,
                                          families::LoopOutput& output, families::LoopState& loop) {
  return transactionLoopOn(ctx, cursor, delivery, output, loop, families::FeeCostTrustLoop);
}

families::LoopFunction BillingTransactionLoopOn(PrintContext& ctx, PageCursor& cursor, Delivery& delivery,
                                                families::LoopOutput& output, families::LoopState& loop) {
  return transactionLoopOn(ctx, cursor, delivery, output, loop, families::BillingTransactionLoop);
}

}  // namespace kestrun::output
