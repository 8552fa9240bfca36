// Range tests and description-term filters of the record loops.
#include "kestrun/setup/range_tests.h"

#include <string>

#include "kestrun/setup/text_columns.h"

namespace kestrun::setup {

namespace {

// Every test reaches its entry through here: at() raises std::out_of_range for an index past the
// end of RunFields instead of reading outside it.
const TVEXODat& entry(const ReportSetup& setup, int index) {
  return setup.RunFields.at(static_cast<std::size_t>(index));
}

// The description is upper-cased and searched for terms held upper-cased already, so the match
// ignores ASCII case. An empty term is never found: in any mode other than either, a filter with
// one empty term fails (Term1 "LAW", Term2 "", description "law firm" gives false).
bool matches(const TermFilter& filter, std::string_view description) {
  const std::string text = UpperAscii(description);
  const bool found1 = !filter.Term1Upper.empty() && text.find(filter.Term1Upper) != std::string::npos;
  const bool found2 = !filter.Term2Upper.empty() && text.find(filter.Term2Upper) != std::string::npos;
  if (filter.Mode == kModeEither) return found1 || found2;
  return found1 && found2;
}

}  // namespace

bool HasSimpleRange(const ReportSetup& setup, int index) {
  const TVEXODat& field = entry(setup, index);
  return (field.RangeKind == 'I' || field.RangeKind == 'E') && !field.HasFinancialRange;
}

bool FieldNotPrinted(const ReportSetup& setup, int index) { return entry(setup, index).PrintColumn == 0; }

bool TextRangePasses(const ReportSetup& setup, int index, std::string_view value) {
  const TVEXODat& field = entry(setup, index);
  const std::string fitted = FitLeft(value, field.RangeWidth);
  if (index == setup.MultiValueEntry) return MultiValuePasses(setup, index, fitted);
  if (field.RangeKind == 'E') return fitted < field.RangeFrom || fitted > field.RangeTo;
  if (field.RangeKind == 'I') return field.RangeFrom <= fitted && fitted <= field.RangeTo;
  return false;
}

bool MultiValuePasses(const ReportSetup& setup, int index, std::string_view fitted) {
  const char kind = entry(setup, index).RangeKind;
  bool within = false;
  // Pairs are inclusive, and the first pair holding the value ends the search.
  for (const auto& [from, to] : setup.MultiValuePairs) {
    if (from <= fitted && fitted <= to) {
      within = true;
      break;
    }
  }
  if (kind == 'I') return within;
  if (kind == 'E') return !within;
  return false;
}

bool RecordAmountPasses(const ReportSetup& setup, int index, std::int64_t value) {
  return !HasSimpleRange(setup, index) || NumericRangePasses(setup, index, value, true);
}

bool NumericRangePasses(const ReportSetup& setup, int index, std::int64_t value, bool otherwise) {
  const TVEXODat& field = entry(setup, index);
  // The bounds are in hundredths, like the value: for E, a value equal to a bound fails.
  if (field.RangeKind == 'E') return value < field.RangeFromCents || value > field.RangeToCents;
  if (field.RangeKind == 'I') return field.RangeFromCents <= value && value <= field.RangeToCents;
  return otherwise;
}

bool MatchesDescriptionTerms(const TermFilters& filters, std::string_view description) {
  return matches(filters.Global, description);
}

bool MatchesFieldTerms(const TermFilters& filters, std::string_view description, int key) {
  for (const TermFilter& filter : filters.FieldFilters) {
    // The first filter with a non-zero matching key decides, and later filters with the same key
    // are never looked at. Key 0 matches no filter.
    if (filter.Key != 0 && filter.Key == key) return matches(filter, description);
  }
  return false;
}

}  // namespace kestrun::setup
