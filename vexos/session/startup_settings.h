// The start-up settings of VEXOS: the data folder from the registry, the
// workstation id from the product's ini file, the two option flags, the
// program and case manager folders, and the user's report rights. Each
// failure shows the product's message; the caller then ends the program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/inifile/ini_file.h"
#include "vexos/session/session.h"
#include "vexos/store/user_rights.h"
#include "vexos/store/workstation_config.h"

namespace vexo::session {

// "Y": the developer's trace messages are shown (the print choices window
// says when it is made, the calculated-field OK its steps). Off unless set.
inline constexpr char kDeveloperTraceValue[] = "VEXO_DeveloperTrace";

// The workstation id of the ini file's section "Setup", key "WSID". The id is
// part of every report set file's name and of every run line, so it must be
// exactly two ASCII letters or digits. Nothing after the error box when the
// section or the key is missing, or the value is no such id.
std::optional<std::string> ReadWorkstationId(const platform::inifile::IniFile& ini);

// Fills every start-up setting: DataFolder (PhysicalName of the data alias),
// the workstation id, SuppressHeaderPrompt, UseBillingEmployee and the
// developer's trace (Host values "Y"), `programFolder` and CaseManagerFolder (DataFolder/cmdata when that
// folder exists). Nothing when the workstation id cannot be read.
std::optional<StartupSettings> LoadStartupSettings(store::WorkstationConfig& config,
                                                   const platform::inifile::IniFile& ini,
                                                   const std::string& programFolder);

// Why the workstation's settings cannot be read at all: its registry file is
// missing (named, with the variable that names another); nothing when it is
// there. A missing file would otherwise read as empty values, and the
// rights as damaged.
std::optional<std::string> MissingRegistryText(const store::WorkstationConfig& config);

// The user's rights (flags 1-36) when the rights values hold together;
// otherwise nothing after ShowSecurityDataInvalid("14").
std::optional<store::UserRightFlags> LoadReportRights(store::WorkstationConfig& config);

// The error box that ends the program when VEXOS was started without a
// working date.
void ShowNotStartedFromMainMenu();

// The whole start-up before a window opens: the start-up settings, the
// command line (a missing working date ends the program), the system options
// and the formats (`workstationFormat` is the desktop's short date format and
// separator), the working date and the rights. Nothing when the program must
// end; the reason was shown.
std::optional<Session> StartSession(const std::vector<std::string>& arguments, store::WorkstationConfig& config,
                                    const platform::inifile::IniFile& ini, const std::string& programFolder,
                                    const common::FormatSettings& workstationFormat);

}  // namespace vexo::session
