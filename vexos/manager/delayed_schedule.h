// The schedule of the workstation's one delayed report: three Host values
// that are stored together or not at all, so the delayed-run program never
// finds a time without its command or a command of another report.
#pragma once

#include <optional>
#include <string>

#include "vexos/store/workstation_config.h"

namespace vexo::manager {

// The Host values as stored. Scheduled: all three set; not scheduled: all
// three empty.
struct DelayedSchedule {
  std::string command;  // DelayedReport: the processor command line, its run line beginning "DELAYD"
  std::string time;     // DelayedReportTime: the long time text ("9:30:00 PM")
  std::string name;     // DelayedReportName: family letter + report name
  bool scheduled() const { return !name.empty(); }
  friend bool operator==(const DelayedSchedule&, const DelayedSchedule&) = default;
};

// Where the schedule lives.
class ScheduleStore {
 public:
  virtual ~ScheduleStore() = default;
  // The values as stored now; nothing when they cannot be read (reported).
  virtual std::optional<DelayedSchedule> read() = 0;
  // Stores all three values in one write: true when stored; on false nothing
  // changed and the failure has been reported.
  virtual bool write(const DelayedSchedule& schedule) = 0;
};

// The schedule in the Host key of the workstation's registry. Failures are
// reported as information boxes through the UI service.
class RegistryScheduleStore : public ScheduleStore {
 public:
  explicit RegistryScheduleStore(store::WorkstationConfig& config) : m_config(config) {}
  std::optional<DelayedSchedule> read() override;
  bool write(const DelayedSchedule& schedule) override;

 private:
  store::WorkstationConfig& m_config;
};

// The same values read without any message, for the delayed-run program
// (which has nobody to show one to): nothing when the registry cannot be read.
std::optional<DelayedSchedule> ReadDelayedSchedule(const platform::registry::Registry& registry);

}  // namespace vexo::manager
