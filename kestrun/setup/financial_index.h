// The financial column index: the report's F and X columns in used-code
// order with the first and last position of each column group, for the
// period totals, the revenue allocation and the period set-up.
#pragma once

#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

// Builds state.Financial from the used-code list and the run fields (which
// must be placed: a range-only field takes no position).
void ParseFFields(RunState& state);

}  // namespace kestrun::setup
