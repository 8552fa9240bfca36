/*
 * Cuts and forms fixed-width record pieces at 1-based positions, trims blanks, reads small decimal
 * numbers and builds the report keys.
 */
#include "vexos/store/record_text.h"

#include <stdexcept>

#include "common/delphi_format.h"

namespace vexo::store {

std::string FitText(std::string_view text, std::size_t width) {
  // substr stops at the text's end and resize pads: "abc" in 5 gives "abc  ", "abcdef" in 5 gives
  // "abcde".
  std::string result(text.substr(0, width));
  result.resize(width, ' ');
  return result;
}

std::string TextAt(std::string_view record, int position, int length) {
  if (position < 1 || length < 0) throw std::out_of_range("record position out of range");
  const auto start = static_cast<std::size_t>(position - 1);
  // A start past the record's end gives an all-blank piece, not an exception: position 10, length
  // 3 of an 8-character record gives "   ".
  const std::string_view part =
      start < record.size() ? record.substr(start, static_cast<std::size_t>(length)) : "";
  return FitText(part, static_cast<std::size_t>(length));
}

std::string TrimRight(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string Trim(std::string_view text) {
  const auto begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

std::optional<int> NumberOfPiece(std::string_view piece) {
  const std::string digits = Trim(piece);
  // A blank piece reads as 0; more than nine digits is refused so the sum cannot overflow an int,
  // 999999999 being the largest taken.
  if (digits.empty()) return 0;
  if (digits.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string ReportNumberKey(int number) {
  return common::padLeft(std::to_string(number), 3);
}

std::string HexKey(int number, char letter) {
  // The check keeps the number within two hex digits, so every key is three characters.
  if (number < 0 || number >= kFirstNumberWithoutCompanions)
    throw std::out_of_range("report number " + std::to_string(number) +
                            " has no two-digit companion key");
  return common::IntToHex(static_cast<std::int32_t>(number), 2) + letter;
}

}  // namespace vexo::store
