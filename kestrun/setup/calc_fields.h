// Calculated fields at set-up: each stored pair of definition records
// becomes an entry of the calculated-field table with its mask, heading,
// width, range slot and sort slot; then the fields are put in an order in
// which each is computed after the calculated fields it uses.
#pragma once

#include <stdexcept>
#include <string>

#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

// Calculated fields that depend on each other in a circle.
class CircularCalcFieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char kDefaultCalcMask[] = "###,###,##0.00 ;###,###,##0.00-";

// Reads one calculated field from its two records (whole records, positions
// counted from the record's first byte). Raises std::runtime_error for a
// column, width, decimals, sort order or operand that is not a number or
// lies outside the report's columns, and for a thirteenth field.
void ReadCalculatedField(RunState& state, const std::string& first, const std::string& second);

// The number mask of a calculated field of width w with d decimals.
std::string BuildCalcMask(int width, int decimals, char option);

// Orders state.Calc.EvaluationOrder (and the calculated entries of the
// column table) so that every field comes after the calculated fields it
// uses. Raises CircularCalcFieldError when fields depend on each other in a
// circle of any length (also a field on itself).
void OrderCalculatedFields(RunState& state);

// The circular-reference text naming field x (which uses y) and field y.
std::string CircularReferenceText(const std::string& x, const std::string& y);

}  // namespace kestrun::setup
