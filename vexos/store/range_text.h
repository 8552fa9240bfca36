// The 20-character range texts of a field record and what they carry beside
// the range itself: the two search terms and their "+" (range from), the
// payment date-range letter at position 19 and the per-cent tie of a dollar
// or hour column (range to), and the right-aligned numbers that let numeric
// codes compare as texts. The designer, the definition reader and writer all
// form and read these texts here, in the places the report processor reads
// them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vexos/store/report_family.h"

namespace vexo::store {

inline constexpr std::size_t kRangeTextWidth = 20;

// ---- Search terms (designation "X") ------------------------------------------------------
// Range from holds term 1 in characters 1-18, then "+ " when both terms must
// occur; range to holds term 2.
inline constexpr std::size_t kSearchTermWidth = 18;

struct SearchTerms {
  std::string term1, term2;  // trimmed
  bool both = false;         // joined by "and": both must occur
  bool operator==(const SearchTerms&) const = default;
};

// Range from of term 1 (its first 18 characters) in 20 characters: "+ " at
// 19-20 when `both` (joined by "and" with a second term), blanks otherwise.
std::string SearchRangeFrom(std::string_view term1, bool both);
// The terms as the processor reads them: term 1 from characters 1-18, both
// when position 19 is "+" and there is a term 2.
SearchTerms SearchTermsOf(std::string_view rangeFrom, std::string_view rangeTo);
// The designer's and/or choice of a stored search: "and" when range from is
// blank or has "+" at position 19, otherwise "or".
bool SearchJoinedByAnd(std::string_view rangeFrom);

// ---- Payment date-range letter ----------------------------------------------------------------
// A revenue allocation field with a payment (work) date range keys that range
// by a letter of the pool at position 19 of its range to.
inline constexpr std::size_t kWorkLetterPosition = 19;

// The range to with `letter` at position 19: characters 1-18 left-aligned,
// the letter, and character 20 as it was.
std::string WithWorkLetter(std::string_view rangeTo, char letter);
// The pool letter at position 19, if any.
std::optional<char> WorkLetterOf(std::string_view rangeTo);
// The range to without its letter (position 19 blank, trailing blanks cut).
std::string WithoutWorkLetter(std::string_view rangeTo);

// ---- Per-cent tie -------------------------------------------------------------------------------
// A dollar or hour column whose per-cent column carries a range keeps the
// range value in characters 1-15 of its range to, the per-cent column's
// designation at 16 and its column and line at 17-18 and 19-20 (revenue
// allocation: the line at 20 alone, 19 holding the payment letter).
inline constexpr std::size_t kTiedValueWidth = 15;

struct PerCentTie {
  char designation = ' ';  // "I", "E" or blank
  int column = 0;
  int line = 0;
  bool operator==(const PerCentTie&) const = default;
};

// "%-15s%1s%2s%2s" of the value (characters 1-15), designation, column, line.
std::string WithPerCentTie(std::string_view rangeTo, const PerCentTie& tie);
// The tie of a range to: nothing when characters 16-20 (revenue allocation
// 16-18) are blank. Raises std::invalid_argument naming the piece when the
// column or line is not a number.
std::optional<PerCentTie> PerCentTieOf(std::string_view rangeTo, ReportFamily family);
// The range value of a tied range to: characters 1-15, trailing blanks cut.
std::string TiedRangeValue(std::string_view rangeTo);

// ---- Right-aligned numbers --------------------------------------------------------------------------
// Numeric codes kept as text (case suffix B01, invoice numbers F07 and X07, a
// case manager field flagged "R") are stored right-aligned, so that "5" sorts
// before "120". The width: the display width, or when that is 0, 7 for B01
// and 8 for the others; nothing for any other field.
std::optional<std::size_t> RightAlignedRangeWidth(std::string_view code, int displayWidth, bool caseManagerR);
// The trimmed text right-aligned in `width` characters (a longer text stays whole).
std::string AlignRangeNumber(std::string_view text, std::size_t width);

}  // namespace vexo::store
