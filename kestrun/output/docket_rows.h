// The docket calendar loop joined to the print engine: the row it fills
// while the run prints directly is the engine's row buffer.
#pragma once

#include "kestrun/families/docket_loop.h"
#include "kestrun/families/loop_output.h"
#include "kestrun/families/run_report.h"
#include "kestrun/output/print_context.h"

namespace kestrun::output {

class DocketRows : public families::DocketRowOutput {
 public:
  explicit DocketRows(PrintContext& ctx) : m_ctx(ctx) {}

  void StartLoop() override;
  void ClearRow() override;
  void SetCell(int column, int line, const std::string& text) override;
  void WrapIntoColumn(const std::string& text, int column, int firstLine, int lines) override;
  void TrimRowLines() override;

 private:
  PrintContext& m_ctx;
};

// RunDocketLoop on `ctx`'s row buffer, with `output` for printing and the end
// of the report.
families::LoopFunction DocketLoopOn(PrintContext& ctx, families::LoopOutput& output, families::LoopState& loop);

}  // namespace kestrun::output
