// The set-up steps around the transaction history files and the revenue
// allocation's amount: opening the history fee and billing files with the
// live files' record structures, the key paths a revenue allocation reads
// them by, and the amount field and passes of the allocation.
#pragma once

#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

// OpenHistoryFeeFile, OpenHistoryBillingFile: open the history file (slot
// 12 HFee.qf, 13 HBill.qf) unless it is open, on key 1, with a structure
// that shares the live file's descriptors and unpacks after every read. A
// file that cannot be opened raises from the record-file layer.
void OpenHistoryFeeFile(RunState& state);
void OpenHistoryBillingFile(RunState& state);

// Revenue allocation: key 4 (by invoice) on the fee and history fee files,
// key 1 on the history billing file.
void SelectAllocationKeys(RunState& state);

// ChooseAllocationKey: the allocation's first-pass amount field and number
// of passes by state.Comm.AllocationKind (0 and 2 direct costs, 1 direct
// then indirect costs, 3 indirect costs, 4 fees); another kind changes
// nothing.
void ChooseAllocationKey(RunState& state);

}  // namespace kestrun::setup
