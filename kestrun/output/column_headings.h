// The column headings of a run (HeadingGrid): each printed field's caption
// fitted to its column (abbreviated, or the catalogue heading split over two
// or three lines), the period or date range and invoice selection above
// amount columns, per-cent and record-count columns, all bottom-aligned so
// every column's heading ends on the same printed line. Built once per run.
#pragma once

#include <string>

#include "kestrun/output/print_context.h"
#include "kestrun/setup/setup_stages.h"

namespace kestrun::output {

// BuildColumnHeadings: fills ctx.HeadingGrid from the finished set-up; also
// adds the range details of cases amount columns to their range and sort
// slot captions, writes the common date-range lines of a revenue allocation
// report and appends the record-count column. Called once, after the set-up
// and the work files, for every family.
void BuildColumnHeadings(PrintContext& ctx);

// The caption shortened by the word table (first occurrence of each word,
// any case); the last three words only when still wider than `width`.
std::string AbbreviateWords(const std::string& caption, int width);

// The last heading line of a per-cent column, shortened and right-aligned in 15.
void AbbreviatePerCentHeading(std::string& line);

// Revenue allocation payment fields (X01, X02, X03, X30).
bool IsAllocationPaymentField(const std::string& code);

}  // namespace kestrun::output
