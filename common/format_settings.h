// The locale settings that dates and numbers are read and written with.
// Passed explicitly: no conversion depends on a process-wide setting.
#pragma once

#include <string>

namespace vexo::common {

struct FormatSettings {
  // Short date format; its first letter (D, M or Y, any case) fixes the order
  // of day, month and year in display texts; "yyyy" asks for a 4-digit year.
  std::string shortDateFormat = "MM/dd/yyyy";
  char dateSeparator = '/';
  char decimalSeparator = '.';
  char thousandSeparator = ',';
  // A parsed two-digit year YY means the year in the 100-year window that
  // starts here (0: plain 19YY/20YY by the 50-year rule is never assumed;
  // callers set the window they need, for example 1980).
  int twoDigitYearWindowStart = 1980;
  // Times: the separator between hours and minutes and the strings that
  // follow a twelve-hour time.
  char timeSeparator = ':';
  std::string timeAMString = "AM";
  std::string timePMString = "PM";
};

}  // namespace vexo::common
