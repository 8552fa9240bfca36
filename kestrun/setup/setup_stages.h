// The set-up steps of a run that other parts of the processor provide (field
// sources, work files, transaction keys, column headings ...), as seams the
// run's set-up calls in its fixed order. A step that is empty is not part of
// this build and is passed over; the run then cannot claim a result it did
// not produce, because its record loop refuses to run (RunReport).
#pragma once

#include <functional>
#include <stdexcept>

#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

using SetupStep = std::function<void(RunState&)>;

// A step failed and has shown its own message: the run ends without another.
class AlreadyReported : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SetupStages {
  // Opens product file `code` (1-15) of the data folder in its slot, with its
  // record structure and key. Raises (with the message to show) on failure.
  std::function<void(RunState&, int code)> OpenProductFile;
  SetupStep CountFieldsBySource;      // counts the used codes per source letter
  SetupStep DefineFeeKeyFields;       // run-time key fields of the fee file
  SetupStep DefineBillKeyFields;      // run-time key fields of the billing file
  SetupStep OpenFieldSources;         // opens the files the fields need, binds the fields
  SetupStep OpenHistoryFeeFile;
  SetupStep PrepareFeeTransactionKeys;
  SetupStep OpenHistoryBillingFile;
  SetupStep PrepareBillingTransactionKeys;
  // Revenue allocation: key 4 on the fee files, key 1 on the history billing file.
  SetupStep SelectAllocationKeys;
  SetupStep CreateWorkFiles;          // decides SortToWorkFile, creates the work files
  SetupStep PrepareDataSources;       // every family but revenue allocation
  SetupStep PrepareAllocationFields;  // revenue allocation
  SetupStep BuildColumnHeadings;      // every family
  SetupStep ChooseAllocationKey;      // revenue allocation, after the headings

  // Runs `step` when this build has it.
  static void Run(const SetupStep& step, RunState& state) {
    if (step) step(state);
  }
};

}  // namespace kestrun::setup
