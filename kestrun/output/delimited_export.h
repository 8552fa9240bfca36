// The delimited data export: each record (and each of its address rows)
// becomes one line of a data file, after an optional header line; no page
// headings, subtotals, totals or count line go into the file.
#pragma once

#include <string>
#include <vector>

#include "common/delimited_line.h"
#include "kestrun/output/case_address_rows.h"
#include "kestrun/output/print_context.h"

namespace kestrun::output {

// Delimiters and the line of fields are the shared ones (common/delimited_line.h).
using vexo::common::DelimitedLine;
using vexo::common::kPipeDelimiter;
using vexo::common::kQuotedCommaDelimiter;
using vexo::common::kTabDelimiter;

// The columns an export writes: print columns 1-21 with a width.
inline constexpr int kExportColumns = 21;

// The fields of the row, in column order: families C and W one field per
// line of a column, families D and T one field per column (the lines of a
// column of several lines joined with single blanks). Texts are trimmed.
std::vector<std::string> ExportFields(const PrintContext& ctx);
// The header fields, one for each field ExportFields gives: a column's
// heading lines joined with single blanks; for a column of several lines in
// families C and W, the caption of the field on each line.
std::vector<std::string> ExportHeaderFields(const PrintContext& ctx);

// The export of one row (ExportRecord). On the record's first row (pass 1,
// not a further address): the first pass of a report sorted on totals hands
// the record, with its calculated columns computed, to the second sort file
// and writes nothing; a financial range or a calculated column's range that
// fails rejects it; amount cells and calculated columns become plain numbers
// (no thousands separators, the sign in front); a cases record without any
// amount is dropped when zero records are excluded. Then the address of the row is
// chosen (`further` rows keep the address NextCaseAddress chose) and a
// printable row is written, the header line before the first one written.
ExportOutcome ExportRecord(PrintContext& ctx, CaseAddressState& rows, PageCursor& cursor, int pass, bool further,
                           AddressState& address);

}  // namespace kestrun::output
