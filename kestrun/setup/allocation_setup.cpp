// History files, allocation key paths and the allocation's amount.
#include "kestrun/setup/allocation_setup.h"

#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/source_files.h"

namespace kestrun::setup {

namespace {

// Key path by which the history files are opened and by which the history billing file is read
// during a revenue allocation.
constexpr int kHistoryKey = 1;
constexpr int kInvoiceKey = 4;

// Only an open slot gets the key path, so a file that was never opened is passed over instead of
// being indexed.
void setKey(RunState& state, int slot, int key) {
  if (state.Files.BtrIsOpen(slot)) state.Files.BtrSetIndex(slot, key);
}

}  // namespace

void OpenHistoryFeeFile(RunState& state) { OpenHistoryFile(state, sources::kFeeHistorySlot, kHistoryKey); }

void OpenHistoryBillingFile(RunState& state) { OpenHistoryFile(state, sources::kBillHistorySlot, kHistoryKey); }

void SelectAllocationKeys(RunState& state) {
  setKey(state, sources::kFeeFileSlot, kInvoiceKey);
  setKey(state, sources::kFeeHistorySlot, kInvoiceKey);
  setKey(state, sources::kBillHistorySlot, kHistoryKey);
}

// Each case sets both the amount field and the number of passes. Kinds 0 and 2 share one mapping,
// and an unknown kind leaves the previous allocation amount in place.
void ChooseAllocationKey(RunState& state) {
  AllocationAmount& amount = state.Slots.Allocation;
  switch (state.Comm.AllocationKind) {
    case 0:
    case 2: amount = {kBillFieldDirCst, 1}; break;
    case 1: amount = {kBillFieldDirCst, 2}; break;
    case 3: amount = {kBillFieldIndCst, 1}; break;
    case 4: amount = {kBillFieldFee, 1}; break;
    default: break;
  }
}

}  // namespace kestrun::setup
