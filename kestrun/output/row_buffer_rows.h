// The row the docket and transaction loops fill while the run prints
// directly: the print engine's row buffer behind the loops' row interface.
#pragma once

#include <memory>
#include <string>

#include "kestrun/families/record_loop.h"
#include "kestrun/families/run_report.h"
#include "kestrun/output/print_context.h"

namespace kestrun::output {

// The row calls on `ctx`'s row buffer; all but the trim prepare the context for the run first.
void StartLoopRow(PrintContext& ctx);
void ClearLoopRow(PrintContext& ctx);
void SetLoopRowCell(PrintContext& ctx, int column, int line, const std::string& text);
void WrapIntoLoopRow(PrintContext& ctx, const std::string& text, int column, int firstLine, int lines);
void TrimLoopRowLines(PrintContext& ctx);

// A loop's row interface (families::RecordRowOutput, or one that adds to it)
// over the row buffer.
template <class Rows>
class RowBufferRows : public Rows {
 public:
  explicit RowBufferRows(PrintContext& ctx) : m_ctx(ctx) {}

  void StartLoop() override { StartLoopRow(m_ctx); }
  void ClearRow() override { ClearLoopRow(m_ctx); }
  void SetCell(int column, int line, const std::string& text) override { SetLoopRowCell(m_ctx, column, line, text); }
  void WrapIntoColumn(const std::string& text, int column, int firstLine, int lines) override {
    WrapIntoLoopRow(m_ctx, text, column, firstLine, lines);
  }
  void TrimRowLines() override { TrimLoopRowLines(m_ctx); }

 protected:
  PrintContext& m_ctx;
};

// `run`, keeping `rows` (the row it was bound to) alive as long as the loop function lives.
families::LoopFunction KeepingRows(std::shared_ptr<void> rows, families::LoopFunction run);

}  // namespace kestrun::output
