/*
 * Tests the conversions between six-digit file dates and calendar dates or display texts shaped by
 * a short date format. A file date holds the year as an offset from 1980, then month and day. A
 * ScriptedUi installed through ScopedUi records each message the conversions show, so tests can
 * count the messages and compare their text. Passing true as the Quiet flag suppresses messages
 * without changing the results. Bad input gives kFallbackDate or the display text "01/01/81", and
 * each message names the date that will be used.
 */
#include "common/file_date.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"

namespace vexo::common {
namespace {

using platform::ui::Kind;
using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;

// These shared message tails are compared in full, so any change to the wording must be made here
// as well.
const std::string kWillUse = "Date 01/01/1981 will be used. ";
const std::string kContact = "\r\rPlease call WFD, Inc. for assistance.";

FormatSettings withFormat(const std::string& format, char separator = '/') {
  FormatSettings s;
  s.shortDateFormat = format;
  s.dateSeparator = separator;
  return s;
}

const FormatSettings kMonthFirst = withFormat("MM/dd/yyyy");
const FormatSettings kDayFirst = withFormat("dd/MM/yyyy");
const FormatSettings kYearFirst = withFormat("yyyy/MM/dd");

// m_guard is declared after m_ui, so it installs the recorder for each test and is destroyed
// before the recorder is.
class FileDateTest : public testing::Test {
 protected:
  ScriptedUi m_ui;
  ScopedUi m_guard{m_ui};
};

// ---- Century rule and round trips

TEST_F(FileDateTest, BoundaryDatesRoundTrip) {
  // The year is 1980 plus the first two digits: 00 gives 1980, 19 gives 1999, 20 gives 2000 and 99
  // gives 2079. The format's order plays no part in the file digits.
  const struct {
    const char* fileDate;
    Date date;
  } cases[] = {
      {"000101", {1980, 1, 1}},   {"991231", {2079, 12, 31}}, {"191231", {1999, 12, 31}},
      {"200101", {2000, 1, 1}},   {"250315", {2005, 3, 15}},  {"200229", {2000, 2, 29}},
      {"010101", {1981, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileDate);
    EXPECT_EQ(FileDateToDate(c.fileDate, false, kMonthFirst), c.date);
    EXPECT_EQ(DateToFileDate(false, c.date, kMonthFirst), c.fileDate);
  }
  EXPECT_TRUE(m_ui.shown().empty());
}

// Blanks before or after the six digits are trimmed before the date is read.
TEST_F(FileDateTest, BlanksAroundTheDigitsAreAccepted) {
  EXPECT_EQ(FileDateToDate(" 250315 ", false, kMonthFirst), (Date{2005, 3, 15}));
  EXPECT_EQ(FileDateToDisplay("  250315", false, kDayFirst), "15/03/05");
  EXPECT_EQ(FileDateToDisplay4("250315 ", false, kDayFirst), "15/03/2005");
  EXPECT_TRUE(m_ui.shown().empty());
}

// ---- Display texts

struct DisplayCase {
  const char* name;
  FormatSettings settings;
  const char* two;
  const char* four;
};

class FileDateDisplay : public testing::TestWithParam<DisplayCase> {};

TEST_P(FileDateDisplay, FollowsTheShortDateFormat) {
  // Parameterized suites do not use FileDateTest, so each test installs its own recorder.
  ScriptedUi ui;
  ScopedUi guard(ui);
  EXPECT_EQ(FileDateToDisplay("250315", false, GetParam().settings), GetParam().two);
  EXPECT_EQ(FileDateToDisplay4("250315", false, GetParam().settings), GetParam().four);
  EXPECT_TRUE(ui.shown().empty());
}

// The digit order follows the format's first letter, in either case, and the separator comes from
// dateSeparator. Year first with a two-digit year shows 05/03/15.
INSTANTIATE_TEST_SUITE_P(
    Orders, FileDateDisplay,
    testing::Values(DisplayCase{"DayFirst", kDayFirst, "15/03/05", "15/03/2005"},
                    DisplayCase{"MonthFirst", kMonthFirst, "03/15/05", "03/15/2005"},
                    DisplayCase{"YearFirst", kYearFirst, "05/03/15", "2005/03/15"},
                    DisplayCase{"LowerCaseLetterAndDash", withFormat("d-m-yy", '-'), "15-03-05",
                                "15-03-2005"}),
    [](const testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

TEST_F(FileDateTest, TwoDigitDisplayYearIsTheCalendarYearsLastDigits) {
  EXPECT_EQ(FileDateToDisplay("000101", false, kMonthFirst), "01/01/80");
  EXPECT_EQ(FileDateToDisplay("191231", false, kMonthFirst), "12/31/99");
  EXPECT_EQ(FileDateToDisplay("200101", false, kMonthFirst), "01/01/00");
  EXPECT_EQ(FileDateToDisplay4("991231", false, kMonthFirst), "12/31/2079");
}

// ---- Failures: one message each, the fallback, nothing with Quiet

struct FailureCase {
  const char* name;
  std::string input;
  FormatSettings settings;
  std::string toDateMessage;
  std::string displayMessage;
};

// A wrong length after trimming and a non-digit each have their own wording, and the display
// messages add "QC file" and a closing sentence. A sign or an inner blank counts as a non-digit. A
// format led by another letter, or an empty one, is refused and quoted in the message.
std::vector<FailureCase> failureCases() {
  const std::string badFormat = "Invalid ShortDateFormat. Can't convert QC file date to QC "
                                "display date. ShortDateFormat = ";
  return {
      {"FourCharacters", "2503", kDayFirst,
       "Invalid date length - Must be 6 integers. (2503) " + kWillUse + kContact,
       "Invalid QC file date length - Must be 6 integers. (2503)  Can't convert to QC display "
       "date. " + kWillUse + kContact},
      {"Empty", "", kDayFirst,
       "Invalid date length - Must be 6 integers. () " + kWillUse + kContact,
       "Invalid QC file date length - Must be 6 integers. ()  Can't convert to QC display "
       "date. " + kWillUse + kContact},
      {"Letter", "25A315", kDayFirst,
       "Invalid date - must be 6 integers. (25A315) " + kWillUse + kContact,
       "Invalid QC file date - must be 6 integers. (25A315)  Can't convert to QC display "
       "date. " + kWillUse + kContact},
      {"SignIsNoDigit", "-25031", kDayFirst,
       "Invalid date - must be 6 integers. (-25031) " + kWillUse + kContact,
       "Invalid QC file date - must be 6 integers. (-25031)  Can't convert to QC display "
       "date. " + kWillUse + kContact},
      {"InnerBlank", "25 315", kDayFirst,
       "Invalid date - must be 6 integers. (25 315) " + kWillUse + kContact,
       "Invalid QC file date - must be 6 integers. (25 315)  Can't convert to QC display "
       "date. " + kWillUse + kContact},
      {"FormatWithOtherLetter", "250315", withFormat("ee/MM/yyyy"),
       "Invalid global date format ee/MM/yyyy" + kWillUse + kContact,
       badFormat + "ee/MM/yyyy. QC file date = 250315.  " + kWillUse + kContact},
      {"EmptyFormat", "250315", withFormat(""),
       "Invalid global date format " + kWillUse + kContact,
       badFormat + ". QC file date = 250315.  " + kWillUse + kContact},
  };
}

class FileDateFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(FileDateFailure, ShowsOnePlainMessageAndFallsBack) {
  const auto& c = GetParam();
  ScriptedUi ui;
  ScopedUi guard(ui);

  // Each conversion must show exactly one message, of the plain kind.
  EXPECT_EQ(FileDateToDate(c.input, false, c.settings), kFallbackDate);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, Kind::Plain);
  EXPECT_EQ(ui.shown()[0].text, c.toDateMessage);

  // Both display functions share a signature, so they are looped through function pointers. They
  // fall back to the same text whatever the format.
  for (auto* display : {&FileDateToDisplay, &FileDateToDisplay4}) {
    ui.clear();
    EXPECT_EQ(display(c.input, false, c.settings), "01/01/81");
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].kind, Kind::Plain);
    EXPECT_EQ(ui.shown()[0].text, c.displayMessage);
  }
}

// A month or day that no calendar has is no date (the fallback and its
// message), but a display shows the digits the record holds.
struct ImpossibleCase {
  const char* name;
  std::string input;
  FormatSettings settings;
  std::string toDateMessage;
  const char* two;
  const char* four;
};

class ImpossibleFileDate : public testing::TestWithParam<ImpossibleCase> {};

// An impossible month or day shows exactly one message only when converting to a date. The message
// quotes the input as given, blanks included. The displays and FileDateToDisplayInto show the
// stored digits silently, and FileDateToDisplayInto overwrites the string it is given.
TEST_P(ImpossibleFileDate, IsNoDateButDisplaysItsDigits) {
  const auto& c = GetParam();
  ScriptedUi ui;
  ScopedUi guard(ui);
  EXPECT_EQ(FileDateToDate(c.input, false, c.settings), kFallbackDate);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text, c.toDateMessage);
  ui.clear();
  EXPECT_EQ(FileDateToDisplay(c.input, false, c.settings), c.two);
  EXPECT_EQ(FileDateToDisplay4(c.input, false, c.settings), c.four);
  std::string cell = "x";
  FileDateToDisplayInto(cell, c.input, false, c.settings);
  EXPECT_EQ(cell, c.two);
  EXPECT_TRUE(ui.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Digits, ImpossibleFileDate,
    testing::Values(ImpossibleCase{"MonthAndDay", "251399", kDayFirst,
                                   "Invalid QC file date  251399" + kWillUse + kContact, "99/13/05",
                                   "99/13/2005"},
                    ImpossibleCase{"NoLeapDay", " 210229", kMonthFirst,
                                   "Invalid QC file date   210229" + kWillUse + kContact, "02/29/01",
                                   "02/29/2001"},
                    ImpossibleCase{"Zeros", "250000", kYearFirst,
                                   "Invalid QC file date  250000" + kWillUse + kContact, "05/00/00",
                                   "2005/00/00"}),
    [](const testing::TestParamInfo<ImpossibleCase>& info) { return std::string(info.param.name); });

TEST_P(FileDateFailure, QuietShowsNothing) {
  const auto& c = GetParam();
  ScriptedUi ui;
  ScopedUi guard(ui);
  // With Quiet set, every failure keeps its fallback but shows nothing.
  EXPECT_EQ(FileDateToDate(c.input, true, c.settings), kFallbackDate);
  EXPECT_EQ(FileDateToDisplay(c.input, true, c.settings), "01/01/81");
  EXPECT_EQ(FileDateToDisplay4(c.input, true, c.settings), "01/01/81");
  EXPECT_TRUE(ui.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FileDateFailure, testing::ValuesIn(failureCases()),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Dates outside the window, or with an impossible day or month, give the file digits 010101. The
// message prints the date in the format with a four-digit year, so month 13 appears as digits.
TEST_F(FileDateTest, DateWithoutFileDateFallsBackWithItsMessage) {
  const struct {
    Date date;
    const char* shown;
  } cases[] = {
      {{1979, 12, 31}, "12/31/1979"},
      {{2080, 1, 1}, "01/01/2080"},
      {{2005, 2, 30}, "02/30/2005"},
      {{2005, 13, 1}, "13/01/2005"},
  };
  for (const auto& c : cases) {
    m_ui.clear();
    EXPECT_EQ(DateToFileDate(false, c.date, kMonthFirst), "010101");
    ASSERT_EQ(m_ui.shown().size(), 1u);
    EXPECT_EQ(m_ui.shown()[0].kind, Kind::Plain);
    EXPECT_EQ(m_ui.lastText(), std::string("Invalid date (") + c.shown +
                                   ") cannot convert to QC file format. " + kWillUse + kContact);
  }
  m_ui.clear();
  EXPECT_EQ(DateToFileDate(true, Date{2080, 1, 1}, kMonthFirst), "010101");
  EXPECT_TRUE(m_ui.shown().empty());
}

TEST_F(FileDateTest, MessageShowsTheDateInTheShortDateFormat) {
  // The message date follows the format's order and its separator, here a period.
  DateToFileDate(false, Date{1975, 7, 4}, withFormat("dd.MM.yyyy", '.'));
  EXPECT_EQ(m_ui.lastText().substr(0, 26), "Invalid date (04.07.1975) ");
}

TEST_F(FileDateTest, EveryDayOfTheRangeRoundTrips) {
  using namespace std::chrono;
  // Every day from 1980 through 2079 must give six digits and read back unchanged. Quiet keeps
  // this loop free of messages.
  for (sys_days day = sys_days{1980y / 1 / 1}; day <= sys_days{2079y / 12 / 31}; day += days{1}) {
    const Date date = Date::fromChrono(year_month_day{day});
    const std::string fileDate = DateToFileDate(true, date, kMonthFirst);
    ASSERT_EQ(fileDate.size(), 6u);
    ASSERT_EQ(FileDateToDate(fileDate, true, kMonthFirst), date) << fileDate;
  }
  EXPECT_TRUE(m_ui.shown().empty());
}

// Six bare digits are shown straight from the digits; the same date with
// blanks around it takes the checked way. Both must read alike, and an
// impossible date must still fall back with its message.
TEST_F(FileDateTest, BareDigitsShowAsTheCheckedWay) {
  using namespace std::chrono;
  // A 37-day step samples the range under four formats, comparing bare digits against the same
  // digits with a blank before or after.
  for (const FormatSettings& settings : {kMonthFirst, kDayFirst, kYearFirst, withFormat("d-m-yy", '-')}) {
    for (sys_days day = sys_days{1980y / 1 / 1}; day <= sys_days{2079y / 12 / 31}; day += days{37}) {
      const std::string fileDate = DateToFileDate(true, Date::fromChrono(year_month_day{day}), settings);
      ASSERT_EQ(FileDateToDisplay(fileDate, false, settings), FileDateToDisplay(" " + fileDate, false, settings));
      ASSERT_EQ(FileDateToDisplay4(fileDate, false, settings), FileDateToDisplay4(fileDate + " ", false, settings));
    }
  }
  // Impossible months and days too: as they stand, without a message.
  const struct {
    const char* fileDate;
    const char* shown;
  } impossible[] = {{"250230", "02/30/05"}, {"251301", "13/01/05"}, {"250000", "00/00/05"}, {"010229", "02/29/81"}};
  // An impossible date shows its digits whether or not blanks surround it, and no message is
  // recorded.
  for (const auto& c : impossible) {
    EXPECT_EQ(FileDateToDisplay(c.fileDate, false, kMonthFirst), c.shown);
    EXPECT_EQ(FileDateToDisplay(std::string(" ") + c.fileDate, false, kMonthFirst), c.shown);
  }
  EXPECT_TRUE(m_ui.shown().empty());
}

}  // namespace
}  // namespace vexo::common
