// The columns of a fee, cost and trust record (F codes): each report field
// takes its value from the walked fee record, from the files the record
// refers to or by a small computation, is tested against its range, and goes
// into the row being printed or into the record's work column. Amounts and
// hours are whole numbers of hundredths; rates hundredths per hour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kestrun/families/transaction_frame.h"
#include "kestrun/families/transaction_support.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families {

// The hours and amounts of a fee record. An item booked to a receptor
// ("R") counts its billable hours and amount as its actual ones too.
struct FeeAmounts {
  std::int64_t ActHrs = 0;
  std::int64_t ActAmt = 0;
  std::int64_t BilHrs = 0;
  std::int64_t BilAmt = 0;
};
FeeAmounts ReadFeeAmounts(const setup::RunState& state, int slot);

// The amount of amount column `code` (11-18, 43, 44) of a record with
// these amounts and hold/no-bill letter.
std::int64_t FeeColumnAmount(int code, const FeeAmounts& amounts, char hndr);
// The billing rate of F41 (billable amount per actual hour) or F42 (per
// billable hour), in hundredths per hour, rounded half to even; 0 without hours.
std::int64_t FeeBillingRate(int code, const FeeAmounts& amounts);

class FeeColumns {
 public:
  // `plan` when the report has the table-rate column, else nullptr.
  FeeColumns(setup::RunState& state, TransactionRowOutput& rows, const TableRatePlan* plan);

  // The field loop of the walked record of `slot`, read for type letter
  // `type` ("C", "F" or "T") in the history pass or not. False rejects the
  // record. Failures of the lookups' files raise.
  bool Fields(int slot, char type, bool history);

 private:
  using Column = ResolvedColumn;

  bool field(const Column& column);
  // The columns looked up in other files or computed.
  bool otherField(int index);
  // `length` characters from `position` of the walked record, in place when
  // it holds them; valid until the next call.
  std::string_view view(int position, int length);
  bool billingDate(int index, const setup::TVEXODat& e);
  bool groupDescription(const setup::TVEXODat& e);
  bool employeeField(int index, const setup::TVEXODat& e);
  bool employeeDescription(int index, const setup::TVEXODat& e);
  bool rate(int index, const setup::TVEXODat& e);
  void tableRate(const setup::TVEXODat& e);
  std::string text(int position, int length) const;

  setup::RunState& m_state;
  TransactionRowOutput& m_rows;
  ColumnWriter m_out;
  const TableRatePlan* m_plan;
  std::vector<Column> m_columns;
  int m_tableRateIndex = -1;
  std::string m_padded;  // a text the walked record is too short to hold
  // The walked record.
  int m_slot = 0;
  char m_type = 'F';
  bool m_history = false;
  FeeAmounts m_amounts;
  // Found by an earlier field of the record (one blank: none).
  std::string m_activityClass, m_activityDepartment, m_billableClass, m_billableDepartment;
  TableRateKeys m_keys;
  std::string m_caseRate;
};

}  // namespace kestrun::families
