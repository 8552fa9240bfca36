// The calendar date value of the core, with the short-date texts that the
// locale settings describe (Delphi's DateToStr and StrToDate).
#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>

#include "common/format_settings.h"

namespace vexo::common {

// A plain calendar date. Any three numbers can be held; isValid() says
// whether they name a day of the proleptic Gregorian calendar.
struct Date {
  int year = 0;
  int month = 0;
  int day = 0;

  bool isValid() const;
  friend auto operator<=>(const Date&, const Date&) = default;
  friend bool operator==(const Date&, const Date&) = default;

  // Today in the local time zone.
  static Date today();
  // Conversions to the standard calendar types, for day arithmetic.
  static Date fromChrono(std::chrono::year_month_day ymd);
  std::chrono::year_month_day toChrono() const;
};

// The first letter of the short date format, upper-cased: 'D', 'M' or 'Y'
// name the order of day, month and year; nothing when it is another letter.
std::optional<char> DateOrderOf(const FormatSettings& settings);

// The date as a short date text: the short date format with d/dd, m/mm,
// yy/yyyy replaced by the numbers and "/" by the date separator; other
// characters stand as they are. Works on any numbers, valid or not.
std::string DateToStr(const Date& date, const FormatSettings& settings);

// Reads a date text of three numbers joined by the date separator, in the
// order of the short date format (surrounding blanks allowed). A year of one
// or two digits is the year with those last digits in the 100-year window
// that starts at settings.twoDigitYearWindowStart. Nothing when the text is
// not such a date or the date does not exist.
std::optional<Date> StrToDate(const std::string& text, const FormatSettings& settings);

}  // namespace vexo::common
