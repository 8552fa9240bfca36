/*
 * Reads and writes the three Host values of the delayed schedule in the workstation registry.
 * ReadDelayedSchedule reads silently, and a missing value reads as an empty string.
 * RegistryScheduleStore::read wraps it and shows a message on failure. write stores the three
 * values in a single writeStrings call and shows a message when that fails.
 */
#include "vexos/manager/delayed_schedule.h"

#include <cstdio>

#include "common/constants.h"
#include "platform/ui/ui.h"

namespace vexo::manager {

namespace {

using common::kDelayedReportNameValue;
using common::kDelayedReportTimeValue;
using common::kDelayedReportValue;

// The contact line is appended when this is shown.
const char kRegistryUnavailable[] = "Unable to open the registry at this time.";

void logDetail(const platform::registry::Registry& registry) {
  // The registry's own error text goes only to stderr, and only when there is one.
  if (!registry.lastError().empty()) std::fprintf(stderr, "registry: %s\n", registry.lastError().c_str());
}

}  // namespace

std::optional<DelayedSchedule> ReadDelayedSchedule(const platform::registry::Registry& registry) {
  // An unavailable registry gives nothing, which callers treat apart from an empty schedule.
  if (!registry.available()) return std::nullopt;
  auto value = [&](const char* name) {
    return registry.readString(common::kHostKey, name).value_or(std::string());
  };
  DelayedSchedule schedule{value(kDelayedReportValue), value(kDelayedReportTimeValue),
                           value(kDelayedReportNameValue)};
  // A file written by hand may hold a part of a schedule: without its name
  // it schedules nothing.
  if (!schedule.scheduled()) schedule = {};
  return schedule;
}

std::optional<DelayedSchedule> RegistryScheduleStore::read() {
  platform::registry::Registry& registry = m_config.registry();
  std::optional<DelayedSchedule> schedule = ReadDelayedSchedule(registry);
  if (!schedule) {
    logDetail(registry);
    platform::ui::showInformation(std::string(kRegistryUnavailable) + common::kContactWfdLine);
  }
  return schedule;
}

bool RegistryScheduleStore::write(const DelayedSchedule& schedule) {
  platform::registry::Registry& registry = m_config.registry();
  // An unavailable registry counts as not written, and no write is tried.
  const bool written = registry.available() &&
                       registry.writeStrings(common::kHostKey, {{kDelayedReportValue, schedule.command},
                                                                {kDelayedReportTimeValue, schedule.time},
                                                                {kDelayedReportNameValue, schedule.name}});
  if (!written) {
    logDetail(registry);
    // The message names all three values, since they are written together.
    platform::ui::showInformation(std::string("Unable to reset the '") + kDelayedReportValue + "', '" +
                                  kDelayedReportTimeValue + "' and '" + kDelayedReportNameValue +
                                  "' values at this time." + common::kContactWfdLine);
  }
  return written;
}

}  // namespace vexo::manager
