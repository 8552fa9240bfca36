// The delimited data export: each record (and each of its address rows)
// becomes one line of a data file, after an optional header line; no page
// headings, subtotals, totals or count line go into the file.
#pragma once

// Delimiters (ExportDelimiter): 1 every field in double quotes, a double
// quote inside a field doubled, fields separated by commas; 0 and 2 fields
// separated by "|" or a tab, each field followed by the separator.

#include <string>
#include <vector>

#include "kestrun/output/case_address_rows.h"
#include "kestrun/output/print_context.h"

namespace kestrun::output {

inline constexpr int kPipeDelimiter = 0;
inline constexpr int kQuotedCommaDelimiter = 1;
inline constexpr int kTabDelimiter = 2;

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
// One line of fields in the run's delimiter ("" when there are none).
std::string DelimitedLine(const std::vector<std::string>& fields, int delimiter);

// The export of one row (ExportRecord). On the record's first row (pass 1,
// not a further address): the first pass of a report sorted on totals hands
// the record, with its calculated columns computed, to the second sort file
// and writes nothing; a financial range or a calculated column's range that
// fails rejects it; amount cells and calculated columns become plain numbers
// (no thousands separators, the sign in front); a cases record without any
// amount is dropped when zero records are excluded. Then the address of the row is
// chosen (`further` rows keep the address NextCaseAddress chose) and a
// printable row is written, the header line before the first one written.
ExportOutcome ExportRecord(PrintContext& ctx, CaseAddressState& rows, double& y, double& x, int pass, bool further,
                           AddressState& address);

}  // namespace kestrun::output
