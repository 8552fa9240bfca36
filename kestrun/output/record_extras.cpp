// Wiring of the row extras into the print engine's hooks.
#include "kestrun/output/record_extras.h"

#include "kestrun/output/billing_rates.h"
#include "kestrun/output/delimited_export.h"

namespace kestrun::output {
namespace {

// The label field cells that set-up found for the address type field.
void takeLabelFields(PrintContext& ctx) {
  // Copies the positions only when set-up found the address type field; otherwise the context's
  // cells keep whatever they held and are not cleared.
  const setup::DataSourceState& sources = ctx.Run.Sources;
  if (!sources.Labels.AddressTypePresent) return;
  ctx.LabelFields.Cells = sources.LabelFieldPositions;
}

}  // namespace

// Every hook that needs state from record to record captures its own copy of the shared pointer,
// so that state lives as long as the hooks stay set, even if the caller drops the returned
// pointer. The two rate hooks capture nothing and read only the run.
std::shared_ptr<RecordExtras> InstallRecordExtras(PrintContext& ctx) {
  auto extras = std::make_shared<RecordExtras>();
  takeLabelFields(ctx);
  EngineHooks& hooks = ctx.Hooks;

  hooks.LoadDelinquentNotes = [extras](PrintContext& c) { return LoadDelinquentNotes(c, extras->Notes); };
  hooks.LoadCaseNotes = [extras](PrintContext& c) { return LoadCaseNotes(c, extras->Notes); };
  hooks.FormatRateCell = [](PrintContext& c, const std::string& cell) { return FormatRateCell(c.Run, cell); };
  hooks.AllocationRate = [](PrintContext& c, const std::string& key) { return AllocationRate(c.Run, key); };

  hooks.AddressPassCount = [](PrintContext& c) {
    // The cells are read again from the data sources at each call, so positions that set-up
    // records after installation still reach the address passes.
    takeLabelFields(c);
    return AddressPassCount(c);
  };
  hooks.SelectAddressForPass = [extras](PrintContext& c, int pass, AddressState& address) {
    SelectAddressForPass(c, extras->Addresses, pass, address);
  };
  hooks.NextCaseAddress = [extras](PrintContext& c, AddressState& address) {
    return NextCaseAddress(c, extras->Addresses, address);
  };
  hooks.PrintPendingLabels = [extras](PrintContext& c, PageCursor& cursor) {
    PrintPendingLabels(c, extras->Labels, cursor);
  };
  hooks.ExportRecord = [extras](PrintContext& c, PageCursor& cursor, int pass, bool further,
                                AddressState& address) {
    return ExportRecord(c, extras->Addresses, cursor, pass, further, address);
  };
  return extras;
}

}  // namespace kestrun::output
