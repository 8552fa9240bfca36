/*
 * Converts Date values to and from the chrono calendar types, and to and from the short-date texts
 * that FormatSettings describes. DateToStr walks the format one token at a time. StrToDate reads
 * three digit groups and uses DateOrderOf to place them as day, month and year. Whether a date
 * exists is decided by toChrono, which refuses numbers out of range before chrono sees them.
 */
#include "common/date.h"

#include <cctype>
#include <ctime>

namespace vexo::common {
namespace {

// Keeps the last two digits of the magnitude: 2024 gives "24", and -7 gives "07".
std::string twoDigits(int n) {
  if (n < 0) n = -n;
  n %= 100;
  return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// Zero-pads the magnitude to width and puts the sign in front, so padded(-5, 2) is "-05". The long
// long cast lets the most negative int be negated without overflow.
std::string padded(int n, std::size_t width) {
  std::string digits = std::to_string(n < 0 ? -static_cast<long long>(n) : n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return n < 0 ? "-" + digits : digits;
}

}  // namespace

bool Date::isValid() const { return toChrono().ok(); }

Date Date::today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, hence the additions.
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

Date Date::fromChrono(std::chrono::year_month_day ymd) {
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

std::chrono::year_month_day Date::toChrono() const {
  // Out-of-range numbers must not wrap into a valid date.
  if (year < -32767 || year > 32767 || month < 1 || month > 12 || day < 1 || day > 31)
    return std::chrono::year_month_day{std::chrono::year{0}, std::chrono::month{0},
                                       std::chrono::day{0}};
  // Numbers that pass the range check can still name no day, such as 2023-02-30; ok() in isValid
  // refuses those.
  return std::chrono::year_month_day{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}};
}

std::optional<char> DateOrderOf(const FormatSettings& settings) {
  if (settings.shortDateFormat.empty()) return std::nullopt;
  const char first =
      static_cast<char>(std::toupper(static_cast<unsigned char>(settings.shortDateFormat[0])));
  // For example, "dd/mm/yyyy" gives 'D' and "yyyy-mm-dd" gives 'Y'.
  if (first == 'D' || first == 'M' || first == 'Y') return first;
  return std::nullopt;
}

std::string DateToStr(const Date& date, const FormatSettings& settings) {
  const std::string& format = settings.shortDateFormat;
  std::string out;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A run of one letter in either case counts its length. Three or more y's print four digits
    // and one or two print two; "d" prints the day unpadded, while "dd" pads it to two. For
    // 2024-03-05, "m/d/yy" gives "3/5/24" when the separator is '/'.
    if (upper == 'D' || upper == 'M' || upper == 'Y') {
      std::size_t run = 1;
      while (i + run < format.size() &&
             std::toupper(static_cast<unsigned char>(format[i + run])) == upper)
        ++run;
      i += run;
      if (upper == 'Y')
        out += run <= 2 ? twoDigits(date.year) : padded(date.year, 4);
      else
        out += padded(upper == 'D' ? date.day : date.month, run == 1 ? 1 : 2);
    } else if (c == '"' || c == '\'') {
      // Quoted text is copied without its quotes; an unclosed quote runs to the end of the format.
      const std::size_t close = format.find(c, i + 1);
      const std::size_t end = close == std::string::npos ? format.size() : close;
      out.append(format, i + 1, end - i - 1);
      i = end == format.size() ? end : end + 1;
    } else {
      // Only '/' is replaced by the separator; every other character is copied as it is.
      out += c == '/' ? settings.dateSeparator : c;
      ++i;
    }
  }
  return out;
}

std::optional<Date> StrToDate(const std::string& text, const FormatSettings& settings) {
  const auto order = DateOrderOf(settings);
  if (!order) return std::nullopt;
  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;

  int numbers[3] = {0, 0, 0};
  std::size_t digitCounts[3] = {0, 0, 0};
  std::size_t pos = begin;
  // Each part needs one to four digits, and each part after the first must follow exactly one
  // separator; "05/03/2024" with '/' gives 5, 3 and 2024.
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (pos >= end || text[pos] != settings.dateSeparator) return std::nullopt;
      ++pos;
    }
    while (pos < end && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      if (digitCounts[part] == 4) return std::nullopt;  // no number here has five digits
      numbers[part] = numbers[part] * 10 + (text[pos] - '0');
      ++digitCounts[part];
      ++pos;
    }
    if (digitCounts[part] == 0) return std::nullopt;
  }
  // Anything after the third number, such as a time, rejects the text.
  if (pos != end) return std::nullopt;

  Date date;
  int yearIndex = 2;
  switch (*order) {
    case 'D': date = {numbers[2], numbers[1], numbers[0]}; break;
    case 'M': date = {numbers[2], numbers[0], numbers[1]}; break;
    default: date = {numbers[0], numbers[1], numbers[2]}; yearIndex = 0; break;
  }
  // With a window start of 1950, "49" gives 1900 + 49 = 1949, which is below 1950, so it becomes
  // 2049; "50" stays 1950. Three- and four-digit years are taken as typed.
  if (digitCounts[yearIndex] <= 2) {
    const int start = settings.twoDigitYearWindowStart;
    int year = start - start % 100 + date.year;
    if (year < start) year += 100;
    date.year = year;
  }
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace vexo::common
