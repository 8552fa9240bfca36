#include "vexos/casemanager/slot_values.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "common/date.h"
#include "common/file_date.h"
#include "vexos/store/record_text.h"

namespace vexo::casemanager {
namespace {

bool digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string GroupDigits(const std::string& number) {
  // The integer digits: the run of digits that ends at the decimal point
  // (or at the last digit when there is none).
  const std::size_t point = number.find('.');
  std::size_t end = point == std::string::npos ? number.find_last_of("0123456789") : point;
  if (end == std::string::npos) return number;
  if (point == std::string::npos) ++end;
  std::size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(number[start - 1]))) --start;
  std::string grouped = number.substr(0, start);
  for (std::size_t i = start; i < end; ++i) {
    if (i > start && (end - i) % 3 == 0) grouped += ',';
    grouped += number[i];
  }
  return grouped + number.substr(end);
}

std::string DateToFileDateText(const std::string& stored, bool* valid) {
  const std::string value = store::Trim(stored);
  if (valid) *valid = true;
  if (value.empty()) return std::string(6, ' ');
  const common::Date date{digits(value) && value.size() == 8 ? std::stoi(value.substr(0, 4)) : 0,
                          digits(value) && value.size() == 8 ? std::stoi(value.substr(4, 2)) : 0,
                          digits(value) && value.size() == 8 ? std::stoi(value.substr(6, 2)) : 0};
  if (!date.isValid() || date.year < common::kFirstFileDateYear || date.year > common::kLastFileDateYear) {
    if (valid) *valid = false;
    return common::kFallbackFileDate;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d", date.year - common::kFirstFileDateYear, date.month, date.day);
  return text;
}

std::string FileDateCell(const std::string& fileDate, const common::FormatSettings& format) {
  const std::string value = store::Trim(fileDate);
  if (value.empty()) return {};
  const bool date = digits(value) && value.size() == 6 &&
                    common::Date{common::FileDateYear(std::stoi(value.substr(0, 2))), std::stoi(value.substr(2, 2)),
                                 std::stoi(value.substr(4, 2))}
                        .isValid();
  return date ? common::FileDateToDisplay(value, true, format) : std::string(8, '*');
}

namespace {

// Where the line-wrapping routine of the product's runtime puts its first
// break into `piece` when wrapping at blanks to `columns`: the 1-based place
// of the blank it breaks at. That routine breaks at the last blank once the
// line passes the columns (a first word longer than them breaks at the blank
// after it), and sets no break when at most one character other than blanks
// is left after the place it had read to.
std::optional<std::size_t> FirstWrapBreak(const std::string& piece, int columns) {
  const std::size_t length = piece.size();
  std::size_t blank = 0;  // 1-based position of the last blank seen
  int column = 1;
  for (std::size_t pos = 1; pos <= length;) {
    if (piece[pos - 1] == ' ') blank = pos;
    ++pos;
    ++column;
    if (column <= columns || blank <= 1) continue;
    while (pos <= length && piece[pos - 1] == ' ') ++pos;
    if (pos >= length) return std::nullopt;
    return blank;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> WrapCellText(const std::string& text, int width, int lines) {
  std::vector<std::string> pieces;
  std::string rest = store::Trim(text);
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  while (!rest.empty() && static_cast<int>(pieces.size()) < lines) {
    // Each line looks at one character more than the column holds and
    // wraps it two columns short of the width.
    const std::string piece = rest.substr(0, w + 1);
    std::size_t cellEnd = piece.size(), next = piece.size();
    const std::size_t lastBlank = piece.rfind(' ');
    if (const auto blank = FirstWrapBreak(piece, static_cast<int>(w) - 2)) {
      cellEnd = next = *blank;
    } else if (piece.size() == w + 1 && lastBlank != std::string::npos) {
      cellEnd = next = lastBlank;
    }
    pieces.push_back(store::TrimRight(piece.substr(0, cellEnd)));
    const std::size_t kept = std::min(piece.find_first_not_of(' ', next), piece.size());
    rest = piece.substr(kept) + rest.substr(piece.size());
  }
  return pieces;
}

}  // namespace vexo::casemanager
