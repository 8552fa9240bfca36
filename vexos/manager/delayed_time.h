// The time of a delayed run as the schedule stores it: the long time format
// with the twelve-hour strings VEXOS fixes at start-up ("9:30:00 PM"), read
// back by the delayed-run program, and the moment it names next.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "common/format_settings.h"

namespace vexo::manager {

struct TimeOfDay {
  int hour = 0;  // 0-23
  int minute = 0;
  int second = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// "h:mm:ss AM": the hour without a leading zero in twelve-hour form, the time
// separator and the AM/PM strings of `format`.
std::string LongTimeText(const TimeOfDay& time, const common::FormatSettings& format);

// Reads "h:mm[:ss]" followed by the AM or PM string (any case, blanks
// allowed), or a 24-hour "H:mm[:ss]" without one. Nothing for any other text
// or a time that does not exist ("13:00 PM", "9:60").
std::optional<TimeOfDay> ParseLongTime(const std::string& text, const common::FormatSettings& format);

// The time of day of `moment` in the local time zone.
TimeOfDay LocalTimeOfDay(std::chrono::system_clock::time_point moment);

// The first moment at or after `now` whose local time of day is `time`:
// today, or tomorrow when today's has passed.
std::chrono::system_clock::time_point NextOccurrence(const TimeOfDay& time,
                                                     std::chrono::system_clock::time_point now);

}  // namespace vexo::manager
