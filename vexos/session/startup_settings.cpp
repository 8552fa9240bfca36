/*
 * Runs VEXOS's start-up steps in a fixed order and builds the Session from them. First the
 * registry file must exist and the ini file must yield a two-character workstation id. Next the
 * command line must carry a working date. After that the system options fix the formats, the
 * working date is checked against those formats, and the report rights are loaded. A failing step
 * has already shown its error box and returns nothing, so StartSession stops at the first failure
 * and the caller ends the program.
 */
#include "vexos/session/startup_settings.h"

#include "common/constants.h"
#include "common/registry_file.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/session/system_options.h"

namespace vexo::session {
namespace {

namespace c = vexo::common;

// Added to each fatal message; the two carriage returns leave a blank line before it.
const std::string kEndsProgram = "\r\rThis program will be terminated.";

// Two letters or digits (ASCII): the id names the workstation's report set
// and other files, so nothing in it may lead elsewhere or change with the
// file system's encoding, and the processor takes the report set's id from
// the run line only in this form.
bool usableWorkstationId(const std::string& id) {
  // The ranges are tested directly rather than with isalnum, so no locale can let other characters
  // through.
  if (id.size() != 2) return false;
  for (char ch : id)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) return false;
  return true;
}

}  // namespace

std::optional<std::string> ReadWorkstationId(const platform::inifile::IniFile& ini) {
  if (!ini.sectionExists(c::kIniSetupSection)) {
    platform::ui::showError("Initialization file could not be read or is not in the proper format." +
                            kEndsProgram + c::kContactWfdLine);
    return std::nullopt;
  }
  if (!ini.valueExists(c::kIniSetupSection, c::kIniWorkstationIdName)) {
    platform::ui::showError("WSID variable is missing from the Initialization file." + kEndsProgram +
                            c::kContactWfdLine);
    return std::nullopt;
  }
  // The default is used only if the read fails after the key was found; it is longer than two
  // characters, so it fails the check below.
  const std::string id = ini.readString(c::kIniSetupSection, c::kIniWorkstationIdName, "WError");
  if (!usableWorkstationId(id)) {
    platform::ui::showError("Initialization file could not be read or is not in the proper format." +
                            kEndsProgram + c::kContactWfdLine);
    return std::nullopt;
  }
  return id;
}

std::optional<StartupSettings> LoadStartupSettings(store::WorkstationConfig& config,
                                                   const platform::inifile::IniFile& ini,
                                                   const std::string& programFolder) {
  StartupSettings settings;
  // An empty data folder is kept as it is; it only skips the case manager search below.
  settings.dataFolder = config.ReadConfigValue(c::kPhysicalNameValue, true);
  const auto id = ReadWorkstationId(ini);
  if (!id) return std::nullopt;
  settings.workstationId = *id;
  settings.suppressHeaderPrompt = config.ReadConfigValue(c::kSupressHeaderPromptValue) == "Y";
  settings.useBillingEmployee = config.ReadConfigValue(c::kUseBEmpForRevDistrValue) == "Y";
  settings.developerTrace = config.ReadConfigValue(kDeveloperTraceValue) == "Y";
  settings.programFolder = programFolder;
  // Trailing slashes are removed, but a lone "/" is kept, so "/opt/vexo//" becomes "/opt/vexo".
  while (settings.programFolder.size() > 1 && settings.programFolder.back() == '/')
    settings.programFolder.pop_back();
  if (!settings.dataFolder.empty()) {
    const std::string caseManager = platform::paths::join(settings.dataFolder, "cmdata");
    const auto found = platform::paths::findExisting(caseManager);  // "CMDATA" as well
    // The case manager folder is set only when the found path is a folder; a plain file with that
    // name leaves it empty.
    if (found && platform::paths::isFolder(*found)) settings.caseManagerFolder = *found;
  }
  return settings;
}

std::optional<std::string> MissingRegistryText(const store::WorkstationConfig& config) {
  return common::MissingRegistryText(config.RegistryFile());
}

std::optional<store::UserRightFlags> LoadReportRights(store::WorkstationConfig& config) {
  // Rights values that do not hold together give the security message with code "14", and the
  // start-up stops.
  if (!config.LoadAccessRights()) {
    store::ShowSecurityDataInvalid("14");
    return std::nullopt;
  }
  return config.userRightFlags();
}

void ShowNotStartedFromMainMenu() {
  platform::ui::showError(
      "The VEXO report setup program must be run from the Quillcastor Main Menu.\r\rIf it is run "
      "independently, the system will not function properly." +
      std::string(c::kContactWfdLine));
}

std::optional<Session> StartSession(const std::vector<std::string>& arguments, store::WorkstationConfig& config,
                                    const platform::inifile::IniFile& ini, const std::string& programFolder,
                                    const common::FormatSettings& workstationFormat) {
  // This is checked first, because a missing registry file would otherwise read as empty settings
  // and damaged rights and hide the real cause.
  if (const auto missing = MissingRegistryText(config)) {
    platform::ui::showError(*missing + kEndsProgram);
    return std::nullopt;
  }
  Session session;
  auto startup = LoadStartupSettings(config, ini, programFolder);
  if (!startup) return std::nullopt;
  session.startup = std::move(*startup);
  session.commandLine = ParseCommandLine(arguments);
  // ParseCommandLine leaves NoArguments only when argument 1 is empty.
  if (session.commandLine.form == StartForm::NoArguments) {
    ShowNotStartedFromMainMenu();
    return std::nullopt;
  }
  // The system options never stop the start-up; if Sysop.qc fails, DateFmt stays empty and
  // FixFormats puts the day first.
  session.systemOptions = ReadSystemOptions(session.startup.dataFolder, session.startup.programFolder);
  session.format = FixFormats(session.systemOptions, workstationFormat);
  // The working date must come after FixFormats, because its display text and value are made in
  // the fixed formats.
  auto workingDate = MakeWorkingDate(session.commandLine.workingDate, session.format);
  if (!workingDate) return std::nullopt;
  session.workingDate = std::move(*workingDate);
  auto rights = LoadReportRights(config);
  if (!rights) return std::nullopt;
  session.rights = *rights;
  return session;
}

}  // namespace vexo::session
