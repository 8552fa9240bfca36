// What the transaction file preparation decides for the walk of a
// transactions report: the key path kind of the fee or billing walk, where
// the walk starts and where its key range ends, and the transaction date
// window the skip-ahead keeps to. Set once at set-up; the fee loop rewrites
// only the type letter inside StartKey and EndKey between its two sweeps.
#pragma once

#include <string>

namespace kestrun::setup {

// Kinds of the fee walk (FeeKeyKind).
inline constexpr int kFeeKeyClient = 0;
inline constexpr int kFeeKeyClientCase = 1;
inline constexpr int kFeeKeyCase = 2;
inline constexpr int kFeeKeyEmployee = 3;
inline constexpr int kFeeKeyInvoice = 4;
// Kinds of the billing walk (BillKeyKind); 0-2 as the fee walk's.
inline constexpr int kBillKeyInvoice = 3;

// The widest window of transaction dates (file dates, compared as text).
inline constexpr char kFirstFileDate[] = "010101";
inline constexpr char kLastFileDate[] = "991231";

struct TransactionKeyState {
  int FeeKeyKind = 0;
  int BillKeyKind = 0;
  std::string StartKey;  // blank: the first record of the key path
  std::string EndKey;    // the upper bound of the key part the kind selects
  bool HasEndKey = false;
  // Range slot (1-5) of the transaction date: above 0 the include window
  // PeriodFrom..PeriodTo, below 0 the dates of slot -DateSlot are excluded
  // record by record, 0 none.
  int DateSlot = 0;
  std::string PeriodFrom = kFirstFileDate;
  std::string PeriodTo = kLastFileDate;
  // Range slots (1-5) of include ranges on the client, case and employee; 0 none.
  int ClientKeySlot = 0;
  int CaseKeySlot = 0;
  int EmployeeKeySlot = 0;
};

}  // namespace kestrun::setup
