// The data sources of a run's report fields: each field's group letter (A
// client, B case, C description lines, D description captions, E fee split,
// F and X financial and transaction fields, T address type) names the
// product files it needs. At set-up these steps open those files once each,
// bind every field to its record field, order the client and case fields for
// the loaders, add the run-time fields the record loops read, choose the
// calendar's key and start for docket reports and build the narrative code
// list. Results go to state.Sources (source_state.h).
#pragma once

#include <functional>

#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

// --- Steps of the run's set-up, in the order the set-up calls them ----------------------

// Sizes the per-group field lists from the used-code list (state.UsedCodes).
void CountFieldsBySource(RunState& state);
// The fee and billing files' key fields (ClientCode, CaseSuffix, TrType,
// TrDate and, for fees, SubType), each added when its slot is still empty.
// A file without a record structure gets none.
void DefineFeeKeyFields(RunState& state);
void DefineBillKeyFields(RunState& state);
// Opens the files the report's fields need, binds each field
// (RegisterReportField), builds the group lists in the loaders' test order,
// adds the case and client run-time fields and, for docket reports, chooses
// the calendar's key and start (ChooseCalendarStartKey). A product file that
// cannot be opened shows its message and raises AlreadyReported; other
// record-file failures raise from the record-file layer.
void OpenFieldSources(RunState& state);
// Docket reports: opens the calendar file, chooses its key path and start
// key from the include ranges on F01, F03, F04 and F20 (or from the sort
// fields) and positions the file on the first record the loop reports.
void ChooseCalendarStartKey(RunState& state);

// The preparation of financial columns' periods and amount slots, which
// PrepareDataSources and PrepareAllocationFields call for each column. An
// empty hook is passed over.
struct PeriodSetupHooks {
  std::function<void(RunState&, int index)> PrepareFeeColumn;
  std::function<void(RunState&, int index, bool& realizationFeesNeeded)> PrepareBillingColumn;
  std::function<void(RunState&)> CompleteFeeColumns;
  std::function<void(RunState&)> CompleteBillingColumns;
  std::function<void(RunState&)> PrepareAllocationPeriods;
};

// Every family but revenue allocation: per-field preparation by group
// letter, the mailing-label address types, the history files the derived
// dates need and the transaction billing-date files. Mailing labels without
// the address type field show their message and raise AlreadyReported.
void PrepareDataSources(RunState& state, const PeriodSetupHooks& hooks = {});
// Revenue allocation in place of PrepareDataSources.
void PrepareAllocationFields(RunState& state, const PeriodSetupHooks& hooks = {});

// Fills the narrative code list once per run from the code table's "N"
// records (code + text, sorted). A read failure raises
// platform::ui::SilentAbort with the narrative-list message.
void BuildNarrativeCodeList(RunState& state);

// --- Shared by the steps and the loaders ------------------------------------------------------

// The run's field registry and lookups (made at the first call).
FieldRegistry& SourceRegistry(RunState& state);
CodeLookups& SourceLookups(RunState& state);

// Opens product file `code` (1-15) unless it is open; a failure shows the
// product's "Unable to open" message and raises AlreadyReported.
// `buildLayout` gives the file its full record layout.
void OpenSourceFile(RunState& state, int code, bool buildLayout = false);
// Opens a history file (slot 12 HFee.qf, 13 HBill.qf) unless it is open,
// on key `key`, with a copy of the live file's record structure (fee 10,
// billing 11) and automatic unpacking on. The live file is opened first.
void OpenHistoryFile(RunState& state, int slot, int key);

}  // namespace kestrun::setup
