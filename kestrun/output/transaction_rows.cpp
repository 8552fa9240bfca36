// The transaction loops' row over the print engine's row buffer, and the end
// of a transactions run.
#include "kestrun/output/transaction_rows.h"

#include <algorithm>
#include <memory>

#include "kestrun/families/transaction_loops.h"
#include "kestrun/output/billing_rates.h"
#include "kestrun/output/print_pass.h"
#include "kestrun/output/printer_device.h"
#include "kestrun/output/report_finisher.h"

namespace kestrun::output {

namespace {

void prepare(PrintContext& ctx) {
  if (!ctx.Prepared()) ctx.PrepareForRun();
}

}  // namespace

void FinishTransactionReport(PrintContext& ctx, Delivery& delivery, families::LoopState& loop, double& y, double& x,
                             int& printState) {
  // The transaction loops ask for the empty line before the count line
  // (LoopState), so that both kinds of run end alike.
  FinishClientCaseReport(ctx, delivery, loop, y, x, printState);
}

void TransactionRows::StartLoop() {
  prepare(m_ctx);
  m_ctx.LinesPerRecord = std::max(m_ctx.Setup().MaxLines, 1);
}

void TransactionRows::ClearRow() {
  prepare(m_ctx);
  const int last = std::max({m_ctx.Setup().MaxLines, m_ctx.LinesPerRecord, 1});
  m_ctx.RowBuffer.clearCells(std::min(last, m_ctx.RowBuffer.lineCount() - 1));
}

void TransactionRows::SetCell(int column, int line, const std::string& text) {
  prepare(m_ctx);
  m_ctx.RowBuffer.at(column, line) = text;
}

void TransactionRows::WrapIntoColumn(const std::string& text, int column, int firstLine, int lines) {
  prepare(m_ctx);
  WrapTextIntoColumn(m_ctx, m_ctx.RowBuffer, text, column, firstLine, lines);
}

void TransactionRows::TrimRowLines() { output::TrimRowLines(m_ctx, 0); }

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

void TransactionRows::FinishTransactionReport(families::LoopState& loop, double& y, double& x, int& printState) {
  output::FinishTransactionReport(m_ctx, m_delivery, loop, y, x, printState);
}

void TransactionRows::AbandonOutput() {
  if (m_ctx.Device && m_ctx.Device->Printing()) m_ctx.Device->Abort();
}

families::LoopFunction FeeCostTrustLoopOn(PrintContext& ctx, Delivery& delivery, families::LoopOutput& output,
                                          families::LoopState& loop) {
  auto rows = std::make_shared<TransactionRows>(ctx, delivery);
  families::LoopFunction run = families::FeeCostTrustLoop(output, *rows, loop);
  return [rows, run](setup::RunState& state, families::RunWindow& window, double& y, double& x) {
    run(state, window, y, x);
  };
}

families::LoopFunction BillingTransactionLoopOn(PrintContext& ctx, Delivery& delivery, families::LoopOutput& output,
                                                families::LoopState& loop) {
  auto rows = std::make_shared<TransactionRows>(ctx, delivery);
  families::LoopFunction run = families::BillingTransactionLoop(output, *rows, loop);
  return [rows, run](setup::RunState& state, families::RunWindow& window, double& y, double& x) {
    run(state, window, y, x);
  };
}

}  // namespace kestrun::output
