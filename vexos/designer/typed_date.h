// What a date box of the field property editor does with typed keys: the
// text is kept as typed (digits overwrite the part they are typed into and
// a third digit of a day or month starts the next part), read in the
// office's date order with the two-digit years of 1980-2079, and a date the
// box cannot hold is refused with a message instead of leaving another.
#pragma once

#include <optional>
#include <string>

#include "common/date.h"

namespace vexo::designer {

// The box's date order ('M' month first, 'D' day first), separator and the
// dates it can hold.
struct DateBoxFormat {
  char order = 'M';
  char separator = '/';
  common::Date first{1981, 1, 1};
  common::Date last{2079, 12, 31};
};

// The format of a box shown as "mm/dd/yy" or "dd/mm/yy".
DateBoxFormat DateBoxFormatOf(const std::string& displayFormat);

enum class TypedDateState { Invalid, Intermediate, Acceptable };

// The text after a key: Invalid refuses the key; Intermediate is a date
// still being typed (or one the box cannot hold, which leaving refuses);
// Acceptable a date the box holds. `text` and `cursor` may be reshaped.
struct TypedDateText {
  std::string text;
  int cursor = 0;
  TypedDateState state = TypedDateState::Invalid;
};
TypedDateText ShapeTypedDate(std::string text, int cursor, const DateBoxFormat& format);

// A key (a digit or the separator) typed into the box's `text` at `cursor`,
// `selected` characters from `selectionStart` selected; `fresh` when nothing
// was typed since the box got the focus. The key takes the place of the
// selection (all of it after select all); typed at the end of a fresh whole
// date it begins a new date; a separator typed before a separator steps
// over it; a digit typed at the end of a full day or month with the next
// part after it takes the place of that part's first digit, as it would
// inside a part. The result is shaped by ShapeTypedDate (Invalid: the key is
// refused and the box keeps its text).
TypedDateText TypeIntoDateBox(std::string text, int cursor, int selectionStart, int selected, bool fresh, char key,
                              const DateBoxFormat& format);

// The date a finished text names, or the message that refuses it.
struct TypedDateReading {
  std::optional<common::Date> date;
  std::string refusal;
};
TypedDateReading ReadTypedDate(const std::string& text, const DateBoxFormat& format);

// The box's text of a date: two digits each, in the box's order.
std::string DateBoxText(const common::Date& date, const DateBoxFormat& format);

}  // namespace vexo::designer
