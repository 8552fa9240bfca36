/*
 * Implements the date box's key handling. TypeIntoDateBox applies one key to the text and cursor.
 * ShapeTypedDate splits the result into parts between separators and trims, splits or refuses any
 * part that is too long. ReadTypedDate turns a finished text into a date or a refusal message.
 * Acceptable comes only from ReadTypedDate yielding a date, and that includes its check against
 * the format's first and last dates.
 */
#include "vexos/designer/typed_date.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vexo::designer {
namespace {

constexpr int kPartWidth = 2;     // each part as the box shows it
constexpr int kLongestYear = 4;   // a year may also be typed whole

struct Part {
  int begin = 0;
  int end = 0;
  int size() const { return end - begin; }
};

// Splits the text into spans between separators and always returns at least one. "12/3" gives
// [0,2) and [3,4), and a trailing separator adds an empty part.
std::vector<Part> partsOf(const std::string& text, char separator) {
  std::vector<Part> parts(1);
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    if (text[i] == separator) {
      parts.back().end = i;
      parts.push_back({i + 1, i + 1});
    }
  }
  parts.back().end = static_cast<int>(text.size());
  return parts;
}

// Keeps only the last two digits: 5 gives "05" and 2079 gives "79".
std::string twoDigits(int n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); }

std::string withFullYear(const common::Date& date, const DateBoxFormat& format) {
  const std::string day = twoDigits(date.day), month = twoDigits(date.month);
  const std::string sep(1, format.separator);
  return (format.order == 'D' ? day + sep + month : month + sep + day) + sep + std::to_string(date.year);
}

}  // namespace

DateBoxFormat DateBoxFormatOf(const std::string& displayFormat) {
  DateBoxFormat format;
  if (!displayFormat.empty() && std::toupper(static_cast<unsigned char>(displayFormat[0])) == 'D') format.order = 'D';
  return format;
}

TypedDateText ShapeTypedDate(std::string text, int cursor, const DateBoxFormat& format) {
  for (char c : text)
    if (c != format.separator && !std::isdigit(static_cast<unsigned char>(c))) return {text, cursor, TypedDateState::Invalid};
  // A digit typed into a full part takes the place of the one after it, as
  // in a box that shows every part; one typed at the end of a full day or
  // month begins the next part.
  for (bool reshaped = true; reshaped;) {
    reshaped = false;
    const std::vector<Part> parts = partsOf(text, format.separator);
    // More than two separators can never name a date, so the key is refused.
    if (parts.size() > 3) return {text, cursor, TypedDateState::Invalid};
    for (std::size_t i = 0; i < parts.size() && !reshaped; ++i) {
      const Part& part = parts[i];
      if (part.size() <= kPartWidth) continue;
      const bool isYear = i == 2;
      // A cursor inside an overfull part, the year included, erases the surplus right after it:
      // "123" with the cursor at 1 becomes "13".
      if (cursor > part.begin && cursor < part.end) {
        text.erase(cursor, std::min(part.size() - kPartWidth, part.end - cursor));
        reshaped = true;
      } else if (!isYear && cursor == part.end && i + 1 == parts.size()) {
        text.insert(part.begin + kPartWidth, 1, format.separator);
        ++cursor;
        reshaped = true;
      } else if (!isYear || part.size() > kLongestYear) {
        return {text, cursor, TypedDateState::Invalid};
      }
    }
  }
  const TypedDateState state =
      ReadTypedDate(text, format).date ? TypedDateState::Acceptable : TypedDateState::Intermediate;
  return {text, cursor, state};
}

TypedDateText TypeIntoDateBox(std::string text, int cursor, int selectionStart, int selected, bool fresh, char key,
                              const DateBoxFormat& format) {
  const std::string before = text;
  const int size = static_cast<int>(text.size());
  cursor = std::clamp(cursor, 0, size);
  const int cursorBefore = cursor;
  // std::string::erase removes at most what lies after selectionStart, so a count reaching past
  // the end only empties the tail.
  if (selected > 0 && selectionStart >= 0 && selectionStart < size) {
    text.erase(static_cast<std::size_t>(selectionStart), static_cast<std::size_t>(selected));
    cursor = selectionStart;
  } else if (fresh && cursor == size && ReadTypedDate(text, format).date) {
    text.clear();
    cursor = 0;
  }
  if (key == format.separator && cursor < static_cast<int>(text.size()) && text[cursor] == key)
    return ShapeTypedDate(text, cursor + 1, format);
  if (std::isdigit(static_cast<unsigned char>(key))) {
    const std::vector<Part> parts = partsOf(text, format.separator);
    // Worked example: "12/34/56" with the cursor at 2 and key 7 moves the cursor to 3. The insert
    // gives "12/734/56", and shaping overwrites the 3, leaving "12/74/56".
    for (std::size_t i = 0; i + 1 < parts.size() && i < 2; ++i)
      if (cursor == parts[i].end && parts[i].size() >= kPartWidth && parts[i + 1].size() > 0) cursor = parts[i + 1].begin;
  }
  text.insert(static_cast<std::size_t>(cursor), 1, key);
  const TypedDateText shaped = ShapeTypedDate(text, cursor + 1, format);
  // On refusal the text and cursor from before any selection erase or clearing are returned, so
  // the box keeps what it showed.
  if (shaped.state == TypedDateState::Invalid) return {before, cursorBefore, TypedDateState::Invalid};
  return shaped;
}

TypedDateReading ReadTypedDate(const std::string& text, const DateBoxFormat& format) {
  const std::string notADate = "'" + text + "' is not a valid date.";
  const std::vector<Part> parts = partsOf(text, format.separator);
  // The year whole or as its last two digits: one or three digits are a
  // year still being typed, not a year of the first century.
  if (parts.size() != 3 || (parts[2].size() != kPartWidth && parts[2].size() != kLongestYear)) return {std::nullopt, notADate};
  common::FormatSettings settings;
  // A window starting at 1980 reads "79" as 2079 and "80" as 1980.
  settings.shortDateFormat = format.order == 'D' ? "dd/MM/yy" : "MM/dd/yy";
  settings.dateSeparator = format.separator;
  settings.twoDigitYearWindowStart = 1980;
  const std::optional<common::Date> date = common::StrToDate(text, settings);
  if (!date) return {std::nullopt, notADate};
  // For example, "12/31/80" reads as 31 December 1980, which lies before first, so it is refused
  // with the full-year bounds "01/01/1981" and "12/31/2079".
  if (*date < format.first || *date > format.last)
    return {std::nullopt, "'" + text + "': the date must lie between " + withFullYear(format.first, format) + " and " +
                              withFullYear(format.last, format) + "."};
  return {date, {}};
}

std::string DateBoxText(const common::Date& date, const DateBoxFormat& format) {
  const std::string day = twoDigits(date.day), month = twoDigits(date.month);
  const std::string sep(1, format.separator);
  // Only the year's last two digits are shown, so a date in 2005 ends in "05".
  return (format.order == 'D' ? day + sep + month : month + sep + day) + sep + twoDigits(date.year % 100);
}

}  // namespace vexo::designer
