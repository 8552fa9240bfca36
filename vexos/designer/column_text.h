// The texts of a column box's lower rows: date ranges, the width line of
// transactions and docket calendar fields, the range rows and the component
// description of a calculated field. Each row is padded to kBoxRowWidth.
#pragma once

#include <array>
#include <string>

#include "common/format_settings.h"
#include "vexos/designer/text_measure.h"
#include "vexos/store/report_definition.h"

namespace vexo::designer {

// The from-date, "-" and the to-date as short dates followed by `suffix`;
// with the suffix "x", "  Through " and the to-date. "dates not valid!" when
// a date cannot be converted. Padded to kBoxRowWidth.
std::string FormatDateRange(const std::string& suffix, store::DateValue from, store::DateValue to,
                            const common::FormatSettings& settings);

// A transaction date range given as day counts: "  " + from + " - " + to + " days".
std::string DayCountText(int fromDays, int toDays);

// Row 3 of a transactions or docket calendar field: " width: " and the width
// in 13 characters, then " lines: " and the line count when it is not 0.
std::string WidthLine(int width, int lines);

// Row 4 of an include or exclude range begins with the range's icon, which
// takes this many pixels of the row.
inline constexpr int kRangeIconRoom = 13;

// Rows 4 and 5: the range of a field as its column shows it, each row no
// wider than `textWidth` in the plain font (row 4 of an include or exclude
// range no wider than what its icon leaves), cut with "..." otherwise.
// `from` and `to` are display texts (dates and times already converted).
std::array<std::string, 2> ColumnRangeText(const std::string& designation, const std::string& from,
                                           const std::string& to, const TextMeasure& measure, int textWidth);

// Rows 2 and 3 of a calculated column: what it does with its components
// ("05Y04Y" ...) by action (1-6) and result format (0-2).
std::array<std::string, 2> ComponentColumnsInfo(const std::string& components, int action, int resultFormat);

// `text` cut so that it and "..." fit `textWidth`, with "..." appended;
// unchanged when it fits as it is.
std::string CutToFit(const std::string& text, const TextMeasure& measure, int textWidth);

}  // namespace vexo::designer
