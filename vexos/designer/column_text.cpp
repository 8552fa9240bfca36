/*
 * Builds the padded text rows of a column box: date ranges, day counts, the width line, the range
 * rows fitted to a pixel width and a calculated column's description. Texts that depend on space
 * are measured in the plain style. Longer layouts are tried first, and a text that still does not
 * fit is cut and ends in "...". Every returned row passes through row(), which pads it to
 * kBoxRowWidth, so callers can place rows without checking their length.
 */
#include "vexos/designer/column_text.h"

#include <vector>

#include "common/date.h"
#include "vexos/designer/captions.h"
#include "vexos/designer/text_edits.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::Trim;
using store::TrimRight;

bool fits(const std::string& text, const TextMeasure& measure, int textWidth) {
  return measure.width(text, TextStyle::Plain) <= textWidth;
}

std::string row(const std::string& text) { return PadTo(text, kBoxRowWidth); }

// Dates a short date can show: 1 January 1 to 31 December 9999.
bool convertible(store::DateValue value) { return value >= -693593.0 && value < 2958466.0; }

}  // namespace

std::string FormatDateRange(const std::string& suffix, store::DateValue from, store::DateValue to,
                            const common::FormatSettings& settings) {
  // With the suffix "x" only the to-date is shown, so only it must convert; otherwise both dates
  // must.
  if (!convertible(to) || (suffix != "x" && !convertible(from))) return row("dates not valid!");
  const common::Date fromDate = store::FromDateValue(from);
  const common::Date toDate = store::FromDateValue(to);
  if (suffix == "x") return row("  Through " + common::DateToStr(toDate, settings));
  return row(common::DateToStr(fromDate, settings) + "-" + common::DateToStr(toDate, settings) + suffix);
}

std::string DayCountText(int fromDays, int toDays) {
  return row("  " + std::to_string(fromDays) + " - " + std::to_string(toDays) + " days");
}

std::string WidthLine(int width, int lines) {
  std::string text = PadTo(" width: " + std::to_string(width), 13);
  if (lines != 0) text += " lines: " + std::to_string(lines);
  return row(text);
}

std::string CutToFit(const std::string& text, const TextMeasure& measure, int textWidth) {
  if (fits(text, measure, textWidth)) return text;
  std::string cut = TrimRight(text);
  while (!cut.empty() && !fits(cut + "...", measure, textWidth)) cut.pop_back();
  return cut + "...";
}

std::array<std::string, 2> ColumnRangeText(const std::string& designation, const std::string& from,
                                           const std::string& to, const TextMeasure& measure, int textWidth) {
  const std::string blank(kBoxRowWidth, ' ');
  const std::string kind = Trim(designation);
  if (kind.empty() || kind == "N") return {blank, blank};
  if (kind == "Y") return {row("   (Incl. cases with)"), blank};
  std::string row4, row5;
  int row4Width = textWidth;
  if (kind == "X") {
    // Two search terms: the first in characters 1-18 of the from text, a "+"
    // at 19 when both must occur.
    row4 = "   " + Trim(from.substr(0, 18));
    row5 = "    " + to;
    if (!Trim(row5).empty()) {
      const std::string joint = from.size() > 18 && from[18] == '+' ? " <and>" : " <or>";
      // The joint's width comes off first, so the search term is cut rather than the joint.
      const int room = textWidth - measure.width(joint, TextStyle::Plain);
      row4 = CutToFit(TrimRight(row4), measure, room) + joint;
    }
  } else {
    // The box draws an include or exclude range behind its icon.
    if (kind == "I" || kind == "E") row4Width -= kRangeIconRoom;
    row4 = " " + kind + " " + from + " to " + to;
    // Three layouts are tried in turn: everything on row 4; "to" kept on row 4 with the to-value
    // on row 5; then the from-value cut on row 4 with " to" and the to-value on row 5.
    if (!fits(row4, measure, row4Width)) {
      row4 = " " + kind + " " + from + " to";
      row5 = " " + to;
      if (!fits(row4, measure, row4Width)) {
        row4 = CutToFit(" " + kind + "  " + from, measure, row4Width);
        row5 = " to " + to;
      }
    }
  }
  if (Trim(row4) == "to") row4.clear();
  // Both rows are cut once more, so whichever layout was chosen still ends within its width.
  return {row(CutToFit(row4, measure, row4Width)), row(CutToFit(row5, measure, textWidth))};
}

std::array<std::string, 2> ComponentColumnsInfo(const std::string& components, int action, int resultFormat) {
  std::vector<std::string> numbers;
  // Components come in three-character pieces whose first two characters are a column number; a
  // leading zero or blank is dropped, so "05Y04Y" gives 5 and 4, and blank pieces are skipped.
  for (std::size_t at = 0; at + 2 <= components.size(); at += 3) {
    std::string number = components.substr(at, 2);
    if (Trim(number).empty()) continue;
    if (number[0] == '0' || number[0] == ' ') number.erase(0, 1);
    numbers.push_back(number);
  }
  const std::string first = numbers.empty() ? "" : numbers[0];
  const std::string second = numbers.size() > 1 ? numbers[1] : "";
  std::string row2, row3;
  // Components 5 and 4 read " Subtract 4 from 5" under action 2 and " Subtract 5 from 4" under
  // action 3; actions outside 1-6 leave both rows blank.
  switch (action) {
    case 1:
      if (numbers.size() == 1) {
        row2 = " Duplicate column " + first;
      } else if (numbers.size() <= 2) {
        row2 = " Add " + first + "+" + second;
      } else {
        // With three or more components the rest go to row 3: 1, 2, 3 and 4 give " Add 1+2+" and "
        // 3+4".
        row2 = " Add " + first + "+" + second + "+";
        row3 = " ";
        for (std::size_t i = 2; i < numbers.size(); ++i) row3 += (i == 2 ? " " : "+") + numbers[i];
      }
      break;
    case 2: row2 = " Subtract " + second + " from " + first; break;
    case 3: row2 = " Subtract " + first + " from " + second; break;
    case 4: row2 = " Multiply " + first + " by " + second; break;
    case 5:
    case 6:
      row2 = action == 5 ? " Divide " + first + " by " + second : " Divide " + second + " by " + first;
      // Only the two divisions use the result format: 1 shows a per-cent, 2 a signed per-cent, any
      // other value a decimal.
      row3 = resultFormat == 1 ? " Show as %" : resultFormat == 2 ? " Show as % +/-" : " Show as decimal";
      break;
    default: break;
  }
  return {row(row2), row(row3)};
}

}  // namespace vexo::designer
