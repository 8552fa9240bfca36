// Period slots and amount slots of financial columns: once per run, before
// any record is read, every F and X column learns which periods its date
// range covers and in which slot each of its amounts is totalled; every
// period learns which transaction kinds must be read and which slots are
// combinations of others. The results go to state.Slots (period_slot_state.h).
#pragma once

#include <string>
#include <vector>

#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

// --- Period lists -------------------------------------------------------------------------

// Turns the entries of the period lists (PeriodList, BillingPeriodList,
// PaymentPeriodList) from day numbers into file dates, sorted as text; only
// the first call converts. Raises std::runtime_error when the report needs
// more periods than the tables hold.
void ConvertPeriodLists(RunState& state);

// The period of a file date: its 0-based position in the sorted list (where
// it stands, or where it would be inserted).
int PeriodPosition(const PeriodDayList& list, const std::string& fileDate);

// A date text of a column's range as the boundaries were registered from it
// (an unreadable date counts as the fallback date, as at registration).
std::string NormalizedFileDate(const RunState& state, const std::string& text);

// --- The columns --------------------------------------------------------------------------

// Cases: one F column (run field `index`): periods, selector and buckets.
void PrepareFeeColumn(RunState& state, int index);
// Cases: one X column: periods, source, amount fields, components and their
// slots; a billing realization column sets `realizationFeesNeeded`.
void PrepareBillingColumn(RunState& state, int index, bool& realizationFeesNeeded);
// Cases, after every field: the kinds each period needs and the combination
// slots of the F columns.
void CompleteFeeColumns(RunState& state);
void CompleteBillingColumns(RunState& state);
// Revenue allocation: the three lists, the periods of each amount field and
// the kinds each period needs.
void PrepareAllocationPeriods(RunState& state);

// The selector of an F column by its field number and invoice basis (0
// billed, 1 unbilled, 2 both); 0 for a column that is never counted.
int FeeColumnSelector(int fieldNumber, int invoiceBasis);

// The hooks of the data-source preparation that call the operations above.
PeriodSetupHooks PeriodSlotHooks();

// --- The financial columns in column order ---------------------------------------------

// The run-field indexes of the printed F (or X) columns, in the order of the
// financial column index: position k of FIndex (XIndex) at k - 1.
std::vector<int> FeeColumnsInOrder(const RunState& state);
std::vector<int> BillingColumnsInOrder(const RunState& state);
// The run-field indexes of a column group's positions (first to last).
std::vector<int> ColumnsOfGroup(const RunState& state, const ColumnGroup& group, bool billing);

}  // namespace kestrun::setup
