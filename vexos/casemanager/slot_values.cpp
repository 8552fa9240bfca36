#include "vexos/casemanager/slot_values.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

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

std::vector<std::string> WrapCellText(const std::string& text, int width, int lines) {
  std::vector<std::string> pieces;
  std::string rest = store::Trim(text);
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  while (!rest.empty() && static_cast<int>(pieces.size()) < lines) {
    if (rest.size() <= w) {
      pieces.push_back(rest);
      break;
    }
    // The last blank that keeps the piece within the width (a blank right
    // after it ends the piece exactly at the width).
    std::size_t cut = rest.rfind(' ', w);
    if (cut == std::string::npos || cut == 0) cut = w;
    pieces.push_back(store::TrimRight(rest.substr(0, cut)));
    rest = store::Trim(rest.substr(cut));
  }
  return pieces;
}

}  // namespace vexo::casemanager
