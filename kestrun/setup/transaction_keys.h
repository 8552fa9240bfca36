// The transaction file preparation of a transactions report: which key path
// the fee (or billing) file and its history file are read on, where the walk
// starts and ends, which ranges the key already enforces (switched off for
// the record loops), and the window of transaction dates the skip-ahead
// keeps to. Results go to state.Transactions (transaction_key_state.h).
#pragma once

#include <string>

#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

// The type letter a report of `subtype` (0-7) reads first: C F C T B P A R.
// A subtype outside 0-7 raises std::out_of_range naming it.
char TransactionTypeLetter(int subtype);

// What the range slots offer the key choice.
struct KeyRanges {
  bool Client = false;    // an include range on the client code (A01)
  bool Case = false;      // ... on the case suffix (B01)
  bool Employee = false;  // ... on the activity employee code (F20)
  int InvoiceSlot = -1;   // an include range on the invoice (F07, X07) of at most 100 numbers
};

// FindKeyRanges: scans range slots 1-5 and sets DateSlot, ClientKeySlot,
// CaseKeySlot, EmployeeKeySlot, PeriodFrom and PeriodTo of
// state.Transactions. A slot of the report's multiple-value list is never a
// key (its list is tested record by record). An exclusion of dates up to a
// day, or from a day on, becomes the include window beyond it. Raises
// std::runtime_error when an invoice or date bound needed here is not a
// whole number.
KeyRanges FindKeyRanges(RunState& state);

// The key builders: each sets the key path of both files of the run (live
// and history), the key kind, StartKey, EndKey and HasEndKey, and switches
// off the ranges the key enforces. Slots are 1-5 (0: none). The date bounds
// of a key are the window PeriodFrom..PeriodTo when `dateSlot` is above 0.
void BuildEmployeeKey(RunState& state, int employeeSlot, int dateSlot);
void BuildClientKey(RunState& state, int clientSlot, int dateSlot);
void BuildCaseKey(RunState& state, int caseSlot, int dateSlot);
void BuildInvoiceKey(RunState& state, int invoiceSlot);

// The set-up steps (transactions subtypes 0-3 and 4-7). A failure shows
// "The following error was encountered when attempting to prepare the
// transaction file for access: ..." and raises AlreadyReported.
void PrepareFeeTransactionKeys(RunState& state);
void PrepareBillingTransactionKeys(RunState& state);

}  // namespace kestrun::setup
