// Assembles the set-up steps of this build.
#include "kestrun/families/default_stages.h"

#include "common/product_structures.h"
#include "kestrun/setup/allocation_setup.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/period_slots.h"
#include "kestrun/setup/transaction_keys.h"
#include "kestrun/setup/work_files.h"

namespace kestrun::families {

setup::SetupStages DefaultSetupStages() {
  setup::SetupStages stages;
  stages.OpenProductFile = [](setup::RunState& state, int code) {
    // A failure has shown its message already.
    if (!vexo::common::OpenProductFile(state.Files, state.Layouts, state.Program.DataFolder, code)) {
      throw setup::AlreadyReported(vexo::common::UnableToOpenProductFileText(code));
    }
  };
  stages.CountFieldsBySource = setup::CountFieldsBySource;
  stages.DefineFeeKeyFields = setup::DefineFeeKeyFields;
  stages.DefineBillKeyFields = setup::DefineBillKeyFields;
  stages.OpenFieldSources = setup::OpenFieldSources;
  stages.CreateWorkFiles = setup::CreateWorkFiles;
  stages.OpenHistoryFeeFile = setup::OpenHistoryFeeFile;
  stages.OpenHistoryBillingFile = setup::OpenHistoryBillingFile;
  stages.PrepareFeeTransactionKeys = setup::PrepareFeeTransactionKeys;
  stages.PrepareBillingTransactionKeys = setup::PrepareBillingTransactionKeys;
  stages.SelectAllocationKeys = setup::SelectAllocationKeys;
  // The period slots of financial columns join the preparation through its hooks.
  stages.PrepareDataSources = [](setup::RunState& state) {
    setup::PrepareDataSources(state, setup::PeriodSlotHooks());
  };
  stages.PrepareAllocationFields = [](setup::RunState& state) {
    setup::PrepareAllocationFields(state, setup::PeriodSlotHooks());
  };
  stages.ChooseAllocationKey = setup::ChooseAllocationKey;
  // The column headings come from the output side
  // (output::ReportRun::WithOutputStages).
  return stages;
}

}  // namespace kestrun::families
