// The run-time record fields of the transaction and revenue allocation
// runs: the fee and billing file fields the loops read besides the report's
// own fields.
#pragma once

#include "kestrun/setup/run_state.h"
#include "kestrun/setup/setup_stages.h"

namespace kestrun::setup {

// Adds the run-time fields to the structures of the fee and billing files
// (opening them first for revenue allocation). A file whose structure is
// not there (not opened) gets none.
void AddRunTimeRecordFields(RunState& state, const SetupStages& stages);

}  // namespace kestrun::setup
