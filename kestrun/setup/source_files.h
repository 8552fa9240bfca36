// Helpers of the data-source steps: opening the files by name and adding
// the run-time fields of the fee, billing, case and client files.
#pragma once

#include <memory>

#include "common/field_info.h"
#include "common/product_layouts.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::setup::sources {

// Product file slots these steps name.
inline constexpr int kClientSlot = 1;
inline constexpr int kCaseSlot = 2;
inline constexpr int kEmployeeSlot = 3;
inline constexpr int kFeeSplitSlot = 4;
inline constexpr int kCaseDescriptionSlot = 5;
inline constexpr int kCodeTableSlot = 6;
inline constexpr int kCaseAddressSlot = 7;
inline constexpr int kStatementSlot = 8;
inline constexpr int kFeeFileSlot = 10;
inline constexpr int kBillFileSlot = 11;
inline constexpr int kFeeHistorySlot = 12;
inline constexpr int kBillHistorySlot = 13;
inline constexpr int kCalendarSlot = 14;
inline constexpr int kTransactionDescriptionSlot = 15;

// A run-time field of a record structure at a fixed index.
struct RunTimeField {
  const char* Name;
  int Index;
  int Position;  // from 1
  int Size;
  vexo::common::FieldClass Class;
  int Decimals = 0;
};

// Adds `field` to the structure of `slot` when its index is empty, and
// shares that descriptor with the structure of `historySlot` (when it has
// one and the index is empty there), so that a read of either file fills it.
// Nothing for a slot without a structure. Answers the descriptor (or
// nullptr).
std::shared_ptr<vexo::common::TFieldInfo> AddRunTimeField(RunState& state, int slot, const RunTimeField& field,
                                                         int historySlot = -1);

// Opens the employee rate file (slot 18, "Yemrt.qf", tag YE) or the group
// rate file (slot 20, "YGrate.qf", tag YG) unless it is open, on key 1.
void OpenEmployeeRateFile(RunState& state);
void OpenGroupRateFile(RunState& state);

// Adds a field to the case or client file's structure at its next free
// index unless a field of that name was added already.
void AddNamedField(RunState& state, int productFile, const char* name, int position, int size,
                   vexo::common::FieldClass kind, int decimals = 0);

}  // namespace kestrun::setup::sources
