// The print engine's cursor.
#include "kestrun/output/page_cursor.h"

namespace kestrun::output {

void PageCursor::BeginReportEnd() { m_stage = Stage::Ending; }

void PageCursor::ReportEnded() { m_stage = Stage::Ended; }

}  // namespace kestrun::output
