/*
 * Checks the Date value type and its text conversions: the validity rules, ordering and round
 * trips through std::chrono, printing by the short date format, reading the field order from that
 * format, and parsing text back through a table of cases. withFormat builds the FormatSettings
 * each case uses, so every conversion here depends only on the format, the separator and the
 * two-digit year window passed in.
 */
#include "common/date.h"

#include <gtest/gtest.h>

namespace vexo::common {
namespace {

// Defaults to '/' and a window starting at 1980, under which a two-digit year reads as 1980
// through 2079.
FormatSettings withFormat(const std::string& format, char separator = '/', int window = 1980) {
  FormatSettings s;
  s.shortDateFormat = format;
  s.dateSeparator = separator;
  s.twoDigitYearWindowStart = window;
  return s;
}

TEST(Date, Validity) {
  EXPECT_TRUE((Date{2000, 2, 29}.isValid()));
  // 1900 is divisible by 100 but not by 400, so unlike 2000 it has no February 29.
  EXPECT_FALSE((Date{1900, 2, 29}.isValid()));
  EXPECT_FALSE((Date{2005, 4, 31}.isValid()));
  EXPECT_FALSE((Date{2005, 0, 1}.isValid()));
  EXPECT_FALSE((Date{2005, 1, 0}.isValid()));
  EXPECT_FALSE((Date{2005, 269, 1}.isValid()));  // must not wrap into a month
  EXPECT_FALSE((Date{70000, 1, 1}.isValid()));
  EXPECT_FALSE(Date{}.isValid());
  EXPECT_TRUE(Date::today().isValid());
}

TEST(Date, OrdersAndConvertsToChrono) {
  EXPECT_LT((Date{2004, 12, 31}), (Date{2005, 1, 1}));
  using namespace std::chrono;
  const Date date{2005, 3, 15};
  EXPECT_EQ(Date::fromChrono(date.toChrono()), date);
  // Adding 17 days to March 15 runs past the 31 days of March and lands on April 1.
  EXPECT_EQ(Date::fromChrono(year_month_day{sys_days{date.toChrono()} + days{17}}),
            (Date{2005, 4, 1}));
}

TEST(DateToStr, FollowsTheShortDateFormat) {
  const Date date{2005, 3, 5};
  EXPECT_EQ(DateToStr(date, withFormat("MM/dd/yyyy")), "03/05/2005");
  // Single letters print without zero padding, and the '/' of the format is replaced by the
  // settings' separator '.'.
  EXPECT_EQ(DateToStr(date, withFormat("d/m/yy", '.')), "5.3.05");
  EXPECT_EQ(DateToStr(date, withFormat("yyyy-MM-dd", '/')), "2005-03-05");
  // Quoted text is copied as written, while the '/' outside the quotes still becomes the separator
  // '-'.
  EXPECT_EQ(DateToStr(date, withFormat("dd' of 'MM/yyyy", '-')), "05 of 03-2005");
  // Month and day are printed as given, without being checked.
  EXPECT_EQ(DateToStr(Date{2005, 13, 40}, withFormat("MM/dd/yyyy")), "13/40/2005");
}

// Only the first letter of the format counts, in either case, and it must be d, m or y; anything
// else, or an empty format, gives no order.
TEST(DateOrderOf, FirstLetterOnly) {
  EXPECT_EQ(DateOrderOf(withFormat("dd/MM/yyyy")), 'D');
  EXPECT_EQ(DateOrderOf(withFormat("m/d/yy")), 'M');
  EXPECT_EQ(DateOrderOf(withFormat("YYYY-MM-DD")), 'Y');
  EXPECT_EQ(DateOrderOf(withFormat("ddd")), 'D');
  EXPECT_EQ(DateOrderOf(withFormat("e/MM/yy")), std::nullopt);
  EXPECT_EQ(DateOrderOf(withFormat("")), std::nullopt);
}

// The name becomes the test's suffix; expected is nullopt when the text must be rejected.
struct ParseCase {
  const char* name;
  const char* text;
  FormatSettings settings;
  std::optional<Date> expected;
};

class StrToDateCases : public testing::TestWithParam<ParseCase> {};

TEST_P(StrToDateCases, Reads) {
  EXPECT_EQ(StrToDate(GetParam().text, GetParam().settings), GetParam().expected);
}

const FormatSettings kMonthFirst = withFormat("MM/dd/yyyy");
const FormatSettings kDayFirst = withFormat("dd/MM/yyyy");

// With window start 1910, 05 reads as 2005 and 15 as 1915, so a two-digit year lands in the
// hundred years from the start; start 1950 turns 45 into 2045. Years written with three or four
// digits are taken literally, so 0080 is year 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrToDateCases,
    testing::Values(
        ParseCase{"MonthFirst", "03/15/2005", kMonthFirst, Date{2005, 3, 15}},
        ParseCase{"DayFirst", "15/03/2005", kDayFirst, Date{2005, 3, 15}},
        ParseCase{"YearFirst", "2005-3-15", withFormat("yyyy-MM-dd", '-'), Date{2005, 3, 15}},
        ParseCase{"Blanks", "  3/5/2005 ", kMonthFirst, Date{2005, 3, 5}},
        ParseCase{"WindowLow", "01/01/80", kMonthFirst, Date{1980, 1, 1}},
        ParseCase{"WindowHigh", "12/31/79", kMonthFirst, Date{2079, 12, 31}},
        ParseCase{"WindowMiddle", "03/15/05", kMonthFirst, Date{2005, 3, 15}},
        ParseCase{"OtherWindowBelowStart", "03/15/05", withFormat("MM/dd/yyyy", '/', 1910),
                  Date{2005, 3, 15}},
        ParseCase{"OtherWindowFromStart", "03/15/15", withFormat("MM/dd/yyyy", '/', 1910),
                  Date{1915, 3, 15}},
        ParseCase{"WindowStartOddYear", "03/15/45", withFormat("MM/dd/yy", '/', 1950),
                  Date{2045, 3, 15}},
        ParseCase{"FourDigitYearIsLiteral", "03/15/0080", kMonthFirst, Date{80, 3, 15}},
        ParseCase{"ThreeDigitYear", "03/15/999", kMonthFirst, Date{999, 3, 15}},
        ParseCase{"ImpossibleDay", "02/30/2005", kMonthFirst, std::nullopt},
        ParseCase{"ImpossibleMonth", "13/01/2005", kMonthFirst, std::nullopt},
        ParseCase{"WrongSeparator", "03-15-2005", kMonthFirst, std::nullopt},
        ParseCase{"TwoParts", "03/15", kMonthFirst, std::nullopt},
        ParseCase{"Trailing", "03/15/2005x", kMonthFirst, std::nullopt},
        ParseCase{"Blank", "        ", kMonthFirst, std::nullopt},
        ParseCase{"FiveDigits", "03/15/20051", kMonthFirst, std::nullopt},
        ParseCase{"BadFormat", "03/15/2005", withFormat("x"), std::nullopt}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexo::common
