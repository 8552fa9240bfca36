// Where the financial columns put their values: the cell of the row being
// printed when the run prints directly, the column of the sort work record
// when it sorts; and the few facts about the report's sort order the
// column totals consult.
#pragma once

#include <cstdint>
#include <string>

#include "kestrun/setup/run_state.h"
#include "kestrun/setup/work_file_layout.h"

namespace kestrun::families {

// A sort field's amount is kept as this base minus the amount, so that the
// largest sorts first; the print pass turns it back.
using setup::kDescendingAmountBase;

// The column's print width (0 for a range-only field).
int PrintWidth(const setup::RunState& state, int index);

// Puts an amount text (already formatted) right-aligned: into the row's
// cell, `width` wide (0: the column's print width), when printing directly;
// into the field's work column, to the column's size, when sorting. A text
// wider than the work column raises std::runtime_error naming the field
// (an amount is never cut).
void StoreAmountText(setup::RunState& state, int index, const std::string& text, int width = 0);
// Puts a text left-aligned into the field's work column (cut or padded to
// its size) or the row's cell.
void StoreText(setup::RunState& state, int index, const std::string& text);
// Puts a text exactly as it is (an amount pair or triple of fixed width).
void StoreExactText(setup::RunState& state, int index, const std::string& text);

// The first sort field is a field of group `letter` (F or X).
bool FirstSortFieldIs(const setup::RunState& state, char letter);

// The column's calculated-field "N" flag: a hidden operand, whose amount
// does not make the row non-zero.
bool HiddenOperand(const setup::RunState& state, int index);

}  // namespace kestrun::families
