// Report set-up: turns the stored definition of the report being run into
// the run fields with their print places, value kinds, masks, sort and break
// codes, ranges, financial ranges and date ranges, and the tables and flags
// that steer the record loops.
#pragma once

#include <stdexcept>
#include <string>

#include "kestrun/setup/definition_records.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

// A definition that cannot be placed against the Communication file (a
// field it does not list). Its text is the message to show, in full.
class ReportSetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the report's definition records from `source` into state.Setup,
// state.Periods, state.Calc, state.Terms and the range slots of state.Comm.
// Needs state.Line, state.Comm and state.UsedCodes. Raises ReportSetupError
// for a field the Communication file does not list, CircularCalcFieldError
// for calculated fields in a circle, and std::runtime_error for a report
// without definition records and for a record that cannot be used (a column,
// line, width or slot that is not a number or lies outside the report).
void LoadReportSetup(RunState& state, DefinitionSource& source);

// --- Steps of the set-up, for each field -------------------------------------------------

// The next free run-field entry of `code`. Raises std::runtime_error
// ("Find error: ..." texts) when the code is not listed or all its entries
// are taken.
int FindOrAddFieldEntry(RunState& state, const std::string& code);
// Value kind, mask and total flags of the entry; `maskWidth` receives the
// width of an amount mask (0 otherwise). Not for docket reports.
void SetValueKind(RunState& state, int index, int& maskWidth);
// Sort order and break letter of the entry (sort-order and sort-type
// characters of its record).
void ParseBreakCode(RunState& state, int index, char sortOrder, char sortType);
void RegisterSortSlot(RunState& state, int index);
// Range kind, values and range slot of the entry (then its heading and
// widths); `place` is its catalogue place.
void ApplyRangeAndCaption(RunState& state, int index, const DefinitionRecord& record, DefinitionSource& source,
                          int place, int maskWidth);
// Reads MultCCA.QF of the data folder into the coordinating-attorney table:
// true when it holds at least one client. A file that cannot be read is
// reported and gives false.
bool OpenCoordinatingAttorneyFile(RunState& state);

}  // namespace kestrun::setup
