// The loops' row over the print engine's row buffer.
#include "kestrun/output/row_buffer_rows.h"

#include <algorithm>
#include <utility>

#include "kestrun/output/print_pass.h"

namespace kestrun::output {

namespace {

void prepare(PrintContext& ctx) {
  if (!ctx.Prepared()) ctx.PrepareForRun();
}

}  // namespace

void StartLoopRow(PrintContext& ctx) {
  prepare(ctx);
  ctx.LinesPerRecord = std::max(ctx.Setup().MaxLines, 1);
}

void ClearLoopRow(PrintContext& ctx) {
  prepare(ctx);
  // Every line a field may fill, whatever the last record left as its count.
  const int last = std::max({ctx.Setup().MaxLines, ctx.LinesPerRecord, 1});
  ctx.RowBuffer.clearCells(std::min(last, ctx.RowBuffer.lineCount() - 1));
}

void SetLoopRowCell(PrintContext& ctx, int column, int line, const std::string& text) {
  prepare(ctx);
  ctx.RowBuffer.at(column, line) = text;
}

void WrapIntoLoopRow(PrintContext& ctx, const std::string& text, int column, int firstLine, int lines) {
  prepare(ctx);
  WrapTextIntoColumn(ctx, ctx.RowBuffer, text, column, firstLine, lines);
}

void TrimLoopRowLines(PrintContext& ctx) { TrimRowLines(ctx, 0); }

families::LoopFunction KeepingRows(std::shared_ptr<void> rows, families::LoopFunction run) {
  return [rows = std::move(rows), run = std::move(run)](setup::RunState& state, families::RunWindow& window) {
    run(state, window);
  };
}

}  // namespace kestrun::output
