// What the two record loops of the transactions family share around the
// walked record: the key shown in the progress line, the end of the key
// range, the skip-ahead past records of other types and dates outside the
// window, the billing date of an invoice, and the keys of the fee loop's
// table-rate column. Each works on the record a structure of `slot` holds
// and on state.Transactions; none keeps state of its own. Record-file
// failures raise from the layer.
#pragma once

#include <string>

#include "kestrun/families/run_report.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families {

// --- The walked record ------------------------------------------------------------------------

// The fee files (slots 10, 12) hold fee, cost and trust records; the
// billing files (11, 13) billings, payments, adjustments, retainer transfers.
bool IsFeeSlot(int slot);

// ShowProgressKey: the record's key as the walk orders it (by FeeKeyKind:
// client, client and case, case, employee, invoice) on the progress line.
// Another kind leaves the line as it is.
void ShowProgressKey(const setup::RunState& state, RunWindow& window, int slot);

// FeeKeyPastEnd, BillKeyPastEnd: the record's key part (by the walk's key
// kind) lies above EndKey, compared as bytes; equal is still inside.
bool FeeKeyPastEnd(const setup::RunState& state, int slot);
bool BillKeyPastEnd(const setup::RunState& state, int slot);

// --- Skip-ahead ---------------------------------------------------------------------------------

// SkipToWantedFeeRecord, SkipToWantedBillRecord: moves the file past records
// that cannot qualify (another type than `wanted`, a date outside the window,
// a date inside the excluded dates, a fee dummy without a billable amount);
// true when the file moved, and the caller then goes on from the record it
// stands on now (or the end of the file). The file always moves forward: a
// type letter from "Z" on steps to the next record.
bool SkipToWantedFeeRecord(setup::RunState& state, int slot, char wanted);
bool SkipToWantedBillRecord(setup::RunState& state, int slot, char wanted);

// --- Billing dates ------------------------------------------------------------------------------

// InvoiceBillingDate: the date (YYMMDD) of the billing record of `invoice`
// in the history billing file (first when `historyFirst`) or the billing
// file; "" when neither holds one. For the fee loop.
std::string InvoiceBillingDate(setup::RunState& state, const std::string& invoice, bool historyFirst);
// InvoiceBillingDateKeepingPosition: the same for the billing loop, through
// the walked file (slot 11 or 13) first and then the other billing file;
// the walked file is left on its record, key path and field values, also
// when the lookup fails.
std::string InvoiceBillingDateKeepingPosition(setup::RunState& state, int walkedSlot, const std::string& invoice);

// --- Table rate ---------------------------------------------------------------------------------

// Which columns give the keys of the table rate: the activity employee's
// columns win over the billable employee's.
struct TableRatePlan {
  bool UseActivityEmployee = false;
  bool UseBillableEmployee = false;
  bool AnyEmployee = false;
  bool GroupKey = false;
  bool ActivityClass = false;
  bool ActivityDepartment = false;
  bool BillableClass = false;
  bool BillableDepartment = false;
  bool CaseKey = false;
};

// The key parts one fee record collects for its table rate.
struct TableRateKeys {
  std::string Employee;
  std::string Class;
  std::string Department;
  std::string Group;
};

// PlanTableRateKeys: the plan from the report's fields; opens the employee
// file the class and department lookups read.
TableRatePlan PlanTableRateKeys(setup::RunState& state);

// CollectTableRateKeys: the key parts column `code` (its two digits) gives
// with its value; the employee name columns (21, 27) pass the record's
// employee code as `alternative`. An employee the employee file lacks gives
// blank class and department parts, as the employee lookups answer.
void CollectTableRateKeys(setup::RunState& state, const TableRatePlan& plan, const std::string& value,
                          const std::string& alternative, int code, TableRateKeys& keys);

}  // namespace kestrun::families
