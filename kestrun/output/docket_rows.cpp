// The docket calendar loop bound to the print engine's row buffer.
#include "kestrun/output/docket_rows.h"

#include <memory>

namespace kestrun::output {

families::LoopFunction DocketLoopOn(PrintContext& ctx, families::LoopOutput& output, families::LoopState& loop) {
  auto rows = std::make_shared<DocketRows>(ctx);
  return KeepingRows(rows, families::DocketLoop(output, *rows, loop));
}

}  // namespace kestrun::output
