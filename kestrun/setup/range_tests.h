// The tests a record loop makes, field by field, against the report's
// ranges: text and amount ranges, the one multi-value list, and the
// description-term filters. Pure functions of their arguments and the set-up
// tables. An entry index outside 0-25 raises std::out_of_range.
#pragma once

#include <cstdint>
#include <string_view>

#include "kestrun/setup/run_fields.h"

namespace kestrun::setup {

// True when the entry has an include or exclude range that is tested record
// by record (a financial range is tested on totals instead).
bool HasSimpleRange(const ReportSetup& setup, int index);
// True when the entry is a range-only field (print column 0).
bool FieldNotPrinted(const ReportSetup& setup, int index);

// The value, fitted to the entry's range width, against its range (or its
// multi-value list); ordinal, case-sensitive. A kind other than I or E fails.
bool TextRangePasses(const ReportSetup& setup, int index, std::string_view value);
// The fitted value against the multi-value list: with no pairs "E" passes
// and "I" fails.
bool MultiValuePasses(const ReportSetup& setup, int index, std::string_view fitted);
// The amount (hundredths) against the entry's numeric range; `otherwise` for
// an entry without an include or exclude range.
bool NumericRangePasses(const ReportSetup& setup, int index, std::int64_t value, bool otherwise);
// A record's amount against the entry's own range: true without one, and for
// a range on the entry's percentages (a financial range), which selects by
// the shares of the totals instead.
bool RecordAmountPasses(const ReportSetup& setup, int index, std::int64_t value);

// The global description-term filter.
bool MatchesDescriptionTerms(const TermFilters& filters, std::string_view description);
// The per-field filter of `key` (1 for B04, else a C field's number); false
// when no entry has that key.
bool MatchesFieldTerms(const TermFilters& filters, std::string_view description, int key);

inline int MinOf(int a, int b) { return a < b ? a : b; }
inline int MaxOf(int a, int b) { return a > b ? a : b; }
inline std::int64_t MaxOf64(std::int64_t a, std::int64_t b) { return a > b ? a : b; }

}  // namespace kestrun::setup
