// Value parsing and formatting of the print engine: cells read as numbers
// (thousands separators, a trailing minus), the calculated fields of a record
// and their ranges, overflowing amounts, period labels of a date grouping,
// one detail line through the line format, and the lines of a mailing label;
// also the state-and-ZIP text and the sharing of the client-name cells.
#pragma once

#include <optional>
#include <string>

#include "kestrun/output/exact_math.h"
#include "kestrun/output/print_context.h"

namespace kestrun::output {

// Line 1 of the column's RowBuffer cell with every "," removed; "0" when blank.
std::string CellNumberText(const PrintContext& ctx, int column);
// A text whose minus sign is among its last two characters gets it in front
// of its trimmed digits instead.
void MoveTrailingMinus(std::string& text);
// The number in the column's cell (separators removed, trailing minus moved).
// Raises std::runtime_error naming the cell when it is not a number.
ExactNumber CellNumber(const PrintContext& ctx, int column);
// A printed amount text ("1,234.50-", " 12.00 ") as hundredths, exactly;
// nothing when it is not such a number.
std::optional<std::int64_t> AmountTextCents(std::string text);

// A state abbreviation followed by a ZIP code, normalised to the state, two
// blanks, five digits and "-" before a ZIP extension.
void FormatStateZip(std::string& text);
// The last-name cell (A03) shares its text with the first-name cell (A02).
void SplitNameCells(PrintContext& ctx, RowTable& row);

// The label of a date cell under a month, quarter or year grouping ("Jan 2024",
// "Q1  2024", "2024"); "" for a blank cell.
std::string PeriodLabel(const PrintContext& ctx, const std::string& dateText);

// FormatFieldValue: builds detail line `line` of the record into `text` (or,
// in a labels run, the current label), evaluating the calculated fields on
// line 1. Sets `excluded` when a calculated-field range fails or the period
// date is missing, `nonZero` when a printed calculated value is not zero.
void FormatFieldValue(PrintContext& ctx, std::string& text, int line, int breakLevel, bool subtotalsFirst,
                      bool& nonZero, bool& excluded);

// The calculated fields of the record, on line 1 of their columns, as the
// line builder computes them; a delimited export, which builds no line,
// calls it itself. False when a calculated-field range excludes the record.
bool EvaluateCalculatedFields(PrintContext& ctx, bool& nonZero);

// The product values of a record's product fields held until the record is
// known to be printed, then added to the totals (see PrintContext).
void ApplyPendingProducts(PrintContext& ctx);

}  // namespace kestrun::output
