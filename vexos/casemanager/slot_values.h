// How a case manager field's stored value is shown: numbers with their
// integer digits grouped by three, the template's dates (YYYYMMDD) as file
// dates and display dates (blank stays blank), and long texts spread over
// the lines of their column.
#pragma once

#include <string>
#include <vector>

#include "common/format_settings.h"

namespace vexo::casemanager {

// The number text with "," between every three digits of its integer part
// ("1234567.50" -> "1,234,567.50", "-1234" -> "-1,234"); other characters
// stay where they are.
std::string GroupDigits(const std::string& number);

// DateToFileDateText: an 8-character stored date (year, month, day) as a
// file date (year - 1980 in two digits, month, day); blank gives 6 blanks;
// a value that is no date of 1980-2079 gives "010101" and `valid` false.
std::string DateToFileDateText(const std::string& stored, bool* valid = nullptr);

// A file date as the report shows it: blank for a blank date, "********"
// for one that is not a date, else the display date of the short format.
std::string FileDateCell(const std::string& fileDate, const common::FormatSettings& format);

// WrapCellText: the text spread over at most `lines` cells of a column of
// `width`: each cell takes the first width + 1 characters left, wrapped at
// blanks two columns short of the width, and keeps the part before the
// first break (a full piece without a break keeps what comes before its
// last blank; one without a blank is kept whole, the column cutting it); the
// rest goes back in front of the text left. What does not fit is dropped.
std::vector<std::string> WrapCellText(const std::string& text, int width, int lines);

}  // namespace vexo::casemanager
