// The records of the second sort file: in the first pass of a report sorted
// on a group total or a calculated column, each row the print engine would
// print becomes one record of the second sort file (the layout of the sort
// work file, work_file_layout.h), keyed on the row's totals so that the
// second pass prints the rows in that order.
#pragma once

#include <cstdint>
#include <string>

#include "kestrun/output/print_context.h"

namespace kestrun::output {

// WriteSecondPassRecord: builds the record of the row in RowBuffer and
// inserts it into the second sort file (slot 102). A row whose ascending
// sort value fails its range is not written; a cell that is no number
// raises std::runtime_error.
void WriteSecondPassRecord(PrintContext& ctx);

// TotalSortKey: the descending key of calculated field `n` (1-based) for its
// value in the row: "%20s" of 10^(width-2) - trunc(value x 10^decimals) - 1.
std::string TotalSortKey(const PrintContext& ctx, int n);

// The 64-bit sort value of an amount cell of RunFields entry `index`; false
// when an ascending value fails the entry's range. Descending values are the
// complement 99999999999 - value.
bool AmountSortKey(const PrintContext& ctx, int index, std::int64_t& value, bool descending);
// The same for a per-cent cell (numerator and denominator of 15 characters
// each): the ratio x 10000 (cases) or x 100 (other families), halves to even.
bool RatioSortKey(const PrintContext& ctx, int index, std::int64_t& value, bool descending);

}  // namespace kestrun::output
