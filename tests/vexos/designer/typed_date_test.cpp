// What a date box makes of typed keys: the text as typed, reshaped only
// where a digit overwrites one or starts the next part, read in the office's
// date order with the years 1980-2079, and a date it cannot hold refused.
#include "vexos/designer/typed_date.h"

#include <gtest/gtest.h>

namespace vexo::designer {
namespace {

using S = TypedDateState;

const DateBoxFormat kMonthFirst = DateBoxFormatOf("mm/dd/yy");
const DateBoxFormat kDayFirst = DateBoxFormatOf("dd/mm/yy");

TEST(TypedDate, ReadsEveryDigitInTheOfficesOrderWithTheYearsOf1980To2079) {
  struct Case {
    const char* text;
    DateBoxFormat format;
    common::Date date;
  };
  const Case cases[] = {
      {"01/01/22", kMonthFirst, {2022, 1, 1}},   {"01/01/81", kMonthFirst, {1981, 1, 1}},
      {"06/30/99", kMonthFirst, {1999, 6, 30}},  {"12/31/79", kMonthFirst, {2079, 12, 31}},
      {"01/01/80", kMonthFirst, {1980, 1, 1}},   {"31/12/19", kDayFirst, {2019, 12, 31}},
      {"15/03/05", kDayFirst, {2005, 3, 15}},    {"03/15/2005", kMonthFirst, {2005, 3, 15}},
      {"1/2/22", kMonthFirst, {2022, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DateBoxFormat format = c.format;
    format.first = {1980, 1, 1};
    const TypedDateReading reading = ReadTypedDate(c.text, format);
    ASSERT_TRUE(reading.date) << reading.refusal;
    EXPECT_EQ(*reading.date, c.date);
    EXPECT_EQ(ShapeTypedDate(c.text, 0, format).state, S::Acceptable);
  }
  EXPECT_EQ(DateBoxText({2022, 1, 1}, kMonthFirst), "01/01/22");
  EXPECT_EQ(DateBoxText({1999, 6, 30}, kDayFirst), "30/06/99");
}

TEST(TypedDate, ADateTheBoxCannotHoldIsRefusedWithAMessage) {
  struct Case {
    const char* text;
    const char* refusal;
  };
  const Case cases[] = {
      {"02/30/22", "'02/30/22' is not a valid date."},
      {"13/01/22", "'13/01/22' is not a valid date."},
      {"01/01/2", "'01/01/2' is not a valid date."},
      {"01/01/202", "'01/01/202' is not a valid date."},
      {"01/01", "'01/01' is not a valid date."},
      {"", "'' is not a valid date."},
      {"06/30/80", "'06/30/80': the date must lie between 01/01/1981 and 12/31/2079."},
      {"01/01/2080", "'01/01/2080': the date must lie between 01/01/1981 and 12/31/2079."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TypedDateReading reading = ReadTypedDate(c.text, kMonthFirst);
    EXPECT_FALSE(reading.date);
    EXPECT_EQ(reading.refusal, c.refusal);
    EXPECT_EQ(ShapeTypedDate(c.text, 0, kMonthFirst).state, S::Intermediate);
  }
  EXPECT_EQ(ReadTypedDate("31/06/22", kDayFirst).refusal, "'31/06/22' is not a valid date.");
}

TEST(TypedDate, KeysOverwriteAPartOrBeginTheNextOne) {
  struct Case {
    const char* name;
    const char* text;  // the text after the key, '|' the cursor
    const char* shaped;
    S state;
  };
  const Case cases[] = {
      {"digit typed before a full year replaces its first digit", "01/01/2|81", "01/01/2|1", S::Acceptable},
      {"second digit completes the year", "01/01/22|1", "01/01/22|", S::Acceptable},
      {"third digit of the month starts the day", "123|", "12/3|", S::Intermediate},
      {"third digit of the day starts the year", "12/312|", "12/31/2|", S::Intermediate},
      {"a four-digit year typed whole", "12/31/2079|", "12/31/2079|", S::Acceptable},
      {"a fifth year digit is refused", "12/31/20791|", "12/31/20791|", S::Invalid},
      {"letters are refused", "01/0a|/22", "01/0a|/22", S::Invalid},
      {"a fourth part is refused", "01/01/22/|", "01/01/22/|", S::Invalid},
      {"a digit typed into a full day overwrites it", "01/3|01/22", "01/3|1/22", S::Acceptable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    const int cursor = static_cast<int>(text.find('|'));
    text.erase(cursor, 1);
    const TypedDateText shaped = ShapeTypedDate(text, cursor, kMonthFirst);
    std::string shown = shaped.text;
    shown.insert(shaped.cursor, 1, '|');
    EXPECT_EQ(shaped.state, c.state);
    if (c.state != S::Invalid) {
      EXPECT_EQ(shown, c.shaped);
    }
  }
}

// Typing over a date: a selection (all of it after select all) gives way
// to the key; a whole date the box came with gives way to a key typed at its
// end; elsewhere a digit takes the place of the one it is typed over, from
// part to part, and a separator steps over one.
TEST(TypedDate, TypingOverASelectedOrWholeDateReplacesIt) {
  struct Case {
    const char* name;
    const char* text;  // '|' the cursor, '[' ']' the selection
    bool fresh;
    const char* keys;
    const char* typed;  // the text after the keys, '|' the cursor
  };
  const Case cases[] = {
      {"select all, then a new date", "[01/01/81]|", false, "010185", "01/01/85|"},
      {"the month selected, as Tab leaves it", "[01]|/01/81", true, "123124", "12/31/24|"},
      {"typed at the end of the date the box came with", "01/01/81|", true, "0215", "02/15|"},
      {"the same date as typed goes on into a four-digit year", "01/01/19|", false, "81", "01/01/1981|"},
      {"typed over from the start, part after part", "|12/31/24", false, "020381", "02/03/81|"},
      {"a separator steps over the one there", "01|/01/81", false, "/05", "01/05|/81"},
      {"select all, then a date with its separators", "[12/31/24]|", false, "1/2/22", "1/2/22|"},
      {"a letter is refused", "01/01/81|", false, "x", "01/01/81|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    const int cursor = static_cast<int>(text.find('|'));
    text.erase(static_cast<std::size_t>(cursor), 1);
    int from = -1, length = 0;
    if (const auto open = text.find('['); open != std::string::npos) {
      const auto close = text.find(']');
      from = static_cast<int>(open);
      length = static_cast<int>(close - open - 1);
      text.erase(close, 1);
      text.erase(open, 1);
    }
    TypedDateText typed{text, cursor > from && from >= 0 ? cursor - 2 : cursor, S::Intermediate};
    bool fresh = c.fresh;
    for (const char* key = c.keys; *key; ++key) {
      const TypedDateText next = TypeIntoDateBox(typed.text, typed.cursor, from, length, fresh, *key, kMonthFirst);
      from = -1;
      length = 0;
      if (next.state == S::Invalid) continue;
      typed = next;
      fresh = false;
    }
    std::string shown = typed.text;
    shown.insert(static_cast<std::size_t>(typed.cursor), 1, '|');
    EXPECT_EQ(shown, c.typed);
  }
}

}  // namespace
}  // namespace vexo::designer
