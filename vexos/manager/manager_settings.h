// The report manager's settings in the Host key: what it reads when its
// window is created, the option toggles that write them back, and the report
// font the processor prints with.
#pragma once

#include <string>

#include "vexos/store/workstation_config.h"

namespace vexo::manager {

// The report font of the "Set Font" menu; the value VEXOFont names it.
enum class ReportFont { Courier, Ubuntu, Consolata };

// "Courier", "Ubuntu", "Consolata": the value written and the menu item's name.
std::string ReportFontName(ReportFont font);
// The font a VEXOFont value names, told by its fourth character ("r" Courier,
// "s" Consolata, "n" Ubuntu); Courier for anything else.
ReportFont ReportFontOfValue(const std::string& value);

// `ManagerEmailValues` as read.
struct ManagerEmailValues {
  std::string vexoEmail, autoEmailFrom, autoEmailHost, statementEmail, autoEmailPort;
};

// The delayed run's values are the DelayedExecution's (delayed_execution.h).
struct ManagerSettings {
  bool suppressHeaderPrompt = false;
  bool useBillingEmployee = false;
  bool omitDoubleSlashText = false;
  ManagerEmailValues email;
  ReportFont reportFont = ReportFont::Courier;
  bool tamrixInterrupt = false;  // read by the legacy launch
};

// `LoadManagerSettings`: reads the Host values. An empty VEXO_Email becomes
// the default the processor reads (no method enabled), and a VEXOFont shorter
// than four characters "Courier"; both are written back. `useBillingEmployee`
// is the start-up's flag.
ManagerSettings LoadManagerSettings(store::WorkstationConfig& config, bool useBillingEmployee);

// The Host value an option toggle writes.
enum class OptionToggle { SuppressHeaderPrompt, UseBillingEmployee, OmitDoubleSlashText };
const char* OptionValueName(OptionToggle toggle);

// `ManagerEmailValues` as stored; an empty VEXO_Email becomes the default the
// processor reads (no method enabled) and is written back.
ManagerEmailValues ReadManagerEmailValues(store::WorkstationConfig& config);

// Flips the option: writes "N" when `checked`, else "Y"; only when the write
// succeeds the check (and the flag it stands for) flips. A failed write keeps
// the old check and shows why. Answers the check as it now stands.
bool ToggleOption(store::WorkstationConfig& config, OptionToggle toggle, bool checked);

// Writes VEXOFont; true when written (a failure keeps the old font and shows why).
bool WriteReportFont(store::WorkstationConfig& config, ReportFont font);

}  // namespace vexo::manager
