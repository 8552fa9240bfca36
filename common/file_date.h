// File dates: the six-character dates (YYMMDD, YY = year - 1980) of the
// product's data files, and their conversions to dates and display texts.
#pragma once

#include <string>

#include "common/date.h"
#include "common/format_settings.h"

namespace vexo::common {

// Fallbacks of a failed conversion: 1 January 1981 in each form. The display
// fallback is the same text whatever the display order and separator.
inline constexpr const char* kFallbackFileDate = "010101";
inline constexpr Date kFallbackDate{1981, 1, 1};
inline constexpr const char* kFallbackDisplayDate = "01/01/81";
// Years a file date can hold (YY 00 to 99).
inline constexpr int kFirstFileDateYear = 1980;
inline constexpr int kLastFileDateYear = 2079;

// Each conversion returns its fallback on bad input and, unless `quiet` is
// set, first shows exactly one plain message (text and an OK button) through
// the UI service. None raises, none keeps state; every locale input comes
// from `settings`.

// The file date of `date`. A date that does not exist or lies outside
// 1980-2079 has no file date: the result is then "010101".
std::string DateToFileDate(bool quiet, const Date& date, const FormatSettings& settings);

// The date of a file date (blanks around the six digits are allowed); years
// 00-19 are 1980-1999 and 20-99 are 2000-2079.
Date FileDateToDate(const std::string& fileDate, bool quiet, const FormatSettings& settings);

// The display text of a file date with a two-digit year (FileDateToDisplay)
// or a four-digit one (FileDateToDisplay4): day, month and year in the order
// of the short date format, joined by the date separator.
std::string FileDateToDisplay(const std::string& fileDate, bool quiet,
                              const FormatSettings& settings);
// FileDateToDisplay written over `out` (a report's date cell keeps its storage).
void FileDateToDisplayInto(std::string& out, const std::string& fileDate, bool quiet,
                           const FormatSettings& settings);
std::string FileDateToDisplay4(const std::string& fileDate, bool quiet,
                               const FormatSettings& settings);

// The four-digit year of the two year digits of a file date (00 -> 1980).
int FileDateYear(int yy);

}  // namespace vexo::common
