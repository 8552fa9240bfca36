// The docket calendar loop's row over the print engine's row buffer.
#include "kestrun/output/docket_rows.h"

#include <algorithm>
#include <memory>

#include "kestrun/output/print_pass.h"

namespace kestrun::output {

namespace {

void prepare(PrintContext& ctx) {
  if (!ctx.Prepared()) ctx.PrepareForRun();
}

}  // namespace

void DocketRows::StartLoop() {
  prepare(m_ctx);
  m_ctx.LinesPerRecord = std::max(m_ctx.Setup().MaxLines, 1);
}

void DocketRows::ClearRow() {
  prepare(m_ctx);
  // Every line a field may fill, whatever the last record left as its count.
  const int last = std::max({m_ctx.Setup().MaxLines, m_ctx.LinesPerRecord, 1});
  m_ctx.RowBuffer.clearCells(std::min(last, m_ctx.RowBuffer.lineCount() - 1));
}

void DocketRows::SetCell(int column, int line, const std::string& text) {
  prepare(m_ctx);
  m_ctx.RowBuffer.at(column, line) = text;
}

void DocketRows::WrapIntoColumn(const std::string& text, int column, int firstLine, int lines) {
  prepare(m_ctx);
  WrapTextIntoColumn(m_ctx, m_ctx.RowBuffer, text, column, firstLine, lines);
}

void DocketRows::TrimRowLines() { output::TrimRowLines(m_ctx, 0); }

families::LoopFunction DocketLoopOn(PrintContext& ctx, families::LoopOutput& output, families::LoopState& loop) {
  auto rows = std::make_shared<DocketRows>(ctx);
  families::LoopFunction run = families::DocketLoop(output, *rows, loop);
  return [rows, run](setup::RunState& state, families::RunWindow& window, double& y, double& x) {
    run(state, window, y, x);
  };
}

}  // namespace kestrun::output
