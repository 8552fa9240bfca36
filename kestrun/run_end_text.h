// What the processor's window says once a run is over: that the report was
// made (or was not), how many records it holds and where it went, so that
// whoever pressed Print learns it from the window itself.
#pragma once

#include <string>

#include "kestrun/setup/run_state.h"

namespace kestrun {

inline constexpr char kProcessingComplete[] = "Processing complete.";

enum class RunEnd {
  Completed,     // the report was made and delivered
  NotDelivered,  // the report was made but could not be e-mailed
  Failed,        // the run failed: the report is not complete
  Stopped,       // the user ended the run before its end
};

struct RunEndText {
  std::string Progress;     // the progress line
  std::string Destination;  // the destination line
};

// The progress and destination lines at the end of `state`'s run. Only a
// completed run says "Processing complete."; a failed or stopped run keeps
// its destination line and says that the report is not complete.
RunEndText EndOfRunText(const setup::RunState& state, RunEnd end);

}  // namespace kestrun
