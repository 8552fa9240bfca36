/*
 * Checks the twelve-hour time text in both directions, which loose texts the parser accepts and
 * which it refuses, and NextOccurrence, which gives today's moment for a time not yet past and
 * otherwise the same time tomorrow. Moments are built in local time with mktime, so the expected
 * values follow the machine's time zone.
 */
#include "vexos/manager/delayed_time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace vexo::manager {
namespace {

using Clock = std::chrono::system_clock;

struct TextCase {
  const char* name;
  TimeOfDay time;
  const char* text;
};

TEST(LongTimeText, TwelveHourFormWithTheFixedStrings) {
  const TextCase cases[] = {
      {"midnight", {0, 0, 0}, "12:00:00 AM"},
      {"morning", {9, 5, 7}, "9:05:07 AM"},
      {"noon", {12, 30, 0}, "12:30:00 PM"},
      {"evening", {21, 30, 0}, "9:30:00 PM"},
      {"last second", {23, 59, 59}, "11:59:59 PM"},
  };
  // Each case's text must parse back to the same time the formatter started from.
  for (const TextCase& c : cases) {
    EXPECT_EQ(LongTimeText(c.time, {}), c.text) << c.name;
    EXPECT_EQ(ParseLongTime(c.text, {}), c.time) << c.name;
  }
}

TEST(ParseLongTime, TakesWhatAPersonMightStoreAndRefusesTheRest) {
  const struct {
    const char* text;
    std::optional<TimeOfDay> time;
  } cases[] = {
      {" 9:30 pm ", TimeOfDay{21, 30, 0}},
      {"21:30:15", TimeOfDay{21, 30, 15}},
      {"0:00", TimeOfDay{0, 0, 0}},
      {"12:00 AM", TimeOfDay{0, 0, 0}},
      {"13:00 PM", std::nullopt},
      {"0:10 AM", std::nullopt},
      {"9:60", std::nullopt},
      {"24:00", std::nullopt},
      {"9:30:00 PM; rm -rf /", std::nullopt},
      {"", std::nullopt},
      {"PM", std::nullopt},
  };
  // Refused here: hour 13 with PM, hour 0 with AM, minute 60, hour 24, trailing text, empty input
  // and a bare PM.
  for (const auto& c : cases) EXPECT_EQ(ParseLongTime(c.text, {}), c.time) << c.text;
}

Clock::time_point localMoment(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // tm_isdst -1 lets mktime work out daylight saving itself, so a moment is not an hour off on
  // either side of a change.
  t.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&t));
}

TEST(NextOccurrence, TodayUntilTheTimeHasPassedThenTomorrow) {
  const Clock::time_point now = localMoment(2024, 12, 31, 20, 0, 0);
  EXPECT_EQ(NextOccurrence({21, 30, 0}, now), localMoment(2024, 12, 31, 21, 30, 0));
  // 400 ms into 20:00:00 still counts as 20:00:00 being due, so the result is that same second,
  // not tomorrow.
  EXPECT_EQ(NextOccurrence({20, 0, 0}, now + std::chrono::milliseconds(400)), now);  // due this second
  // 19:59:59 has passed at 20:00 on 31 December, so the next one falls on 1 January of the next
  // year.
  EXPECT_EQ(NextOccurrence({19, 59, 59}, now), localMoment(2025, 1, 1, 19, 59, 59));  // into the new year
}

}  // namespace
}  // namespace vexo::manager
