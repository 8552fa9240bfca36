// Fixed-position texts of the report set records: pieces cut and formed at
// 1-based positions, the keys of report numbers and their hex companions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexo::store {

// The text left-aligned in exactly `width` characters: padded with blanks or
// cut ("%-N.Ns"). Every piece of a record goes through here, so a long value
// can never push the pieces after it out of place.
std::string FitText(std::string_view text, std::size_t width);
// The `length` characters at 1-based `position` of `record`, padded with
// blanks where the record is shorter.
std::string TextAt(std::string_view record, int position, int length);

std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);
bool IsBlank(std::string_view text);

// The number of a blank or decimal piece (blanks around the digits allowed):
// 0 for a blank piece, nothing when the piece is not such a number.
std::optional<int> NumberOfPiece(std::string_view piece);

// The key of a report's own records: its number right-aligned in three
// characters ("%3s"): 7 gives "  7".
std::string ReportNumberKey(int number);
// The key of a companion record: two upper-case hex digits of the number and
// a letter (7, 'A' gives "07A"). Numbers of 256 and above have no companions.
std::string HexKey(int number, char letter);
inline constexpr int kFirstNumberWithoutCompanions = 256;

}  // namespace vexo::store
