/*
 * Reads and writes the report manager's Host values through WorkstationConfig. LoadManagerSettings
 * gathers the option flags, the e-mail values and the report font in one pass, and writes back a
 * defaulted font or e-mail value. ToggleOption and WriteReportFont each write a single value back
 * afterwards. ReportFontName and ReportFontOfValue map a font to its stored text and back.
 */
#include "vexos/manager/manager_settings.h"

#include "common/constants.h"

namespace vexo::manager {
namespace {

namespace c = vexo::common;

}  // namespace

std::string ReportFontName(ReportFont font) {
  switch (font) {
    case ReportFont::Courier: return "Courier";
    case ReportFont::Ubuntu: return "Ubuntu";
    case ReportFont::Consolata: return "Consolata";
  }
  // Reached only for a value outside the enum's three cases.
  return "Courier";
}

ReportFont ReportFontOfValue(const std::string& value) {
  // With fewer than four characters there is no fourth to test; LoadManagerSettings replaces such
  // a value before reading it.
  if (value.size() < 4) return ReportFont::Courier;
  // The fourth character tells the three names apart: "Consolata" has 's', "Ubuntu" has 'n', and
  // "Courier" has 'r', which falls to the default.
  switch (value[3]) {
    case 's': return ReportFont::Consolata;
    case 'n': return ReportFont::Ubuntu;
    default: return ReportFont::Courier;
  }
}

ManagerSettings LoadManagerSettings(store::WorkstationConfig& config, bool useBillingEmployee) {
  ManagerSettings settings;
  // Only an exact "Y" turns an option on; an empty or any other value leaves it off.
  settings.suppressHeaderPrompt = config.ReadConfigValue(c::kSupressHeaderPromptValue) == "Y";
  settings.useBillingEmployee = useBillingEmployee;
  settings.omitDoubleSlashText = config.ReadConfigValue(c::kOmitDblSlashTextValue) == "Y";
  settings.email = ReadManagerEmailValues(config);

  std::string font = config.ReadConfigValue(c::kVexoFontValue);
  // This uses the same four-character threshold as ReportFontOfValue, so a value kept here always
  // has a fourth character to test.
  if (font.size() < 4) {
    font = c::kVexoFontDefault;
    config.WriteConfigValue(c::kVexoFontValue, font);
  }
  settings.reportFont = ReportFontOfValue(font);
  return settings;
}

ManagerEmailValues ReadManagerEmailValues(store::WorkstationConfig& config) {
  ManagerEmailValues email;
  email.vexoEmail = config.ReadConfigValue(c::kVexoEmailValue);
  if (email.vexoEmail.empty()) {
    // The form the processor reads: every method off, the header comment as body.
    email.vexoEmail = c::kVexoEmailDefault;
    config.WriteConfigValue(c::kVexoEmailValue, email.vexoEmail);
  }
  email.autoEmailFrom = config.ReadConfigValue(c::kAutoEmailFromValue);
  email.autoEmailHost = config.ReadConfigValue(c::kAutoEmailHostValue);
  email.statementEmail = config.ReadConfigValue(c::kStatementEmailValue);
  email.autoEmailPort = config.ReadConfigValue(c::kAutoEmailPortValue);
  return email;
}

const char* OptionValueName(OptionToggle toggle) {
  switch (toggle) {
    case OptionToggle::SuppressHeaderPrompt: return c::kSupressHeaderPromptValue;
    case OptionToggle::UseBillingEmployee: return c::kUseBEmpForRevDistrValue;
    case OptionToggle::OmitDoubleSlashText: return c::kOmitDblSlashTextValue;
  }
  // An empty name for a toggle outside the enum.
  return "";
}

bool ToggleOption(store::WorkstationConfig& config, OptionToggle toggle, bool checked) {
  // A write that fails has said so and leaves the option as it was.
  if (!config.WriteConfigValue(OptionValueName(toggle), checked ? "N" : "Y")) return checked;
  return !checked;
}

bool WriteReportFont(store::WorkstationConfig& config, ReportFont font) {
  return config.WriteConfigValue(c::kVexoFontValue, ReportFontName(font));
}

}  // namespace vexo::manager
