/*
 * Formats and parses a time of day in twelve-hour form, using the separator and AM/PM strings of a
 * FormatSettings, and turns a stored time of day into a real moment. ParseLongTime strips an
 * optional AM or PM suffix and then reads the hour, the minute and an optional second with the
 * small digit reader. A suffix selects twelve-hour rules for the hour; without one the hour is
 * read as 24-hour. LocalTimeOfDay and NextOccurrence work in local time through localtime_r and
 * mktime, which settles summer time and days that run past the end of a month.
 */
#include "vexos/manager/delayed_time.h"

#include <ctime>

#include "platform/paths/paths.h"

namespace vexo::manager {

namespace {

using Clock = std::chrono::system_clock;

std::string twoDigits(int value) {
  // Expects 0-99: 7 gives "07" and 45 gives "45".
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Only spaces are trimmed, not tabs; empty or all-blank text gives "".
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One or two digits at `at`; moves `at` past them.
std::optional<int> number(const std::string& text, std::size_t& at) {
  int value = 0, digits = 0;
  // At most two digits are taken, so "123" reads 12 and leaves `at` on the 3, which the caller's
  // later checks then reject.
  while (at < text.size() && digits < 2 && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at++] - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

bool endsWithIgnoringCase(const std::string& text, const std::string& suffix) {
  return !suffix.empty() && text.size() >= suffix.size() &&
         platform::paths::equalsIgnoreCase(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

Clock::time_point atLocal(std::tm day, const TimeOfDay& time) {
  day.tm_hour = time.hour;
  day.tm_min = time.minute;
  day.tm_sec = time.second;
  day.tm_isdst = -1;  // let the calendar decide summer time
  // mktime normalises out-of-range fields such as a tm_mday past the month's end, and
  // NextOccurrence relies on this.
  return Clock::from_time_t(std::mktime(&day));
}

}  // namespace

std::string LongTimeText(const TimeOfDay& time, const common::FormatSettings& format) {
  const bool afternoon = time.hour >= 12;
  // Hour 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM.
  const int hour = time.hour % 12 == 0 ? 12 : time.hour % 12;
  return std::to_string(hour) + format.timeSeparator + twoDigits(time.minute) + format.timeSeparator +
         twoDigits(time.second) + " " + (afternoon ? format.timePMString : format.timeAMString);
}

std::optional<TimeOfDay> ParseLongTime(const std::string& text, const common::FormatSettings& format) {
  std::string rest = trimmed(text);
  std::optional<bool> afternoon;
  // The AM string is tested first. An empty AM or PM string never matches, because
  // endsWithIgnoringCase refuses an empty suffix.
  if (endsWithIgnoringCase(rest, format.timeAMString)) {
    afternoon = false;
    rest = trimmed(rest.substr(0, rest.size() - format.timeAMString.size()));
  } else if (endsWithIgnoringCase(rest, format.timePMString)) {
    afternoon = true;
    rest = trimmed(rest.substr(0, rest.size() - format.timePMString.size()));
  }
  std::size_t at = 0;
  TimeOfDay time;
  auto hour = number(rest, at);
  // The separator is a single character and must follow the hour's digits directly.
  if (!hour || at >= rest.size() || rest[at++] != format.timeSeparator) return std::nullopt;
  auto minute = number(rest, at);
  if (!minute) return std::nullopt;
  // The second defaults to 0 when the text stops after the minute, as in "9:30 PM".
  std::optional<int> second = 0;
  if (at < rest.size()) {
    if (rest[at++] != format.timeSeparator) return std::nullopt;
    second = number(rest, at);
    if (!second) return std::nullopt;
  }
  // Any characters left over fail, as in "9:30:00x".
  if (at != rest.size() || *minute > 59 || *second > 59) return std::nullopt;
  if (afternoon) {
    if (*hour < 1 || *hour > 12) return std::nullopt;
    // With a suffix the hour must be 1-12: 12 AM gives 0, 12 PM gives 12 and 9 PM gives 21.
    time.hour = *hour % 12 + (*afternoon ? 12 : 0);
  } else {
    if (*hour > 23) return std::nullopt;
    time.hour = *hour;
  }
  time.minute = *minute;
  time.second = *second;
  return time;
}

TimeOfDay LocalTimeOfDay(Clock::time_point moment) {
  const std::time_t seconds = Clock::to_time_t(moment);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

Clock::time_point NextOccurrence(const TimeOfDay& time, Clock::time_point now) {
  // Whole seconds: a time of "now" set a moment ago is still due now.
  const std::time_t seconds = Clock::to_time_t(now);
  std::tm today{};
  ::localtime_r(&seconds, &today);
  Clock::time_point due = atLocal(today, time);
  // Example: at 21:30:00.4, a time of 21:30:00 is due today at 21:30:00; at 21:30:01 it moves to
  // tomorrow.
  if (due >= Clock::from_time_t(seconds)) return due;
  std::tm tomorrow = today;
  tomorrow.tm_mday += 1;  // mktime carries into the next month or year
  return atLocal(tomorrow, time);
}

}  // namespace vexo::manager
