// A demo office of the test program's own, copied fresh for each test and
// pointed at by its copy of the registry, with the session VEXOS starts on it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/constants.h"
#include "platform/inifile/ini_file.h"
#include "platform/registry/registry.h"
#include "tests/platform/temp_folder.h"
#include "tools/demo-office/demo_office.h"
#include "vexos/session/startup_settings.h"
#include "vexos/store/manager_file_table.h"
#include "vexos/store/workstation_config.h"

namespace vexo::manager::testing {

// The demo office generated once per test program.
inline const std::string& MasterOffice() {
  static testing_support::TempFolder folder;
  static const bool made = [] {
    demo_office::Options options;
    options.OutDir = folder.path();
    options.ProgramFolder = VEXO_BIN_DIR;
    demo_office::GenerateDemoOffice(options);
    return true;
  }();
  (void)made;
  return folder.path();
}

// A copy of the demo office whose registry names the copy as data folder.
class DemoOfficeCopy {
 public:
  DemoOfficeCopy() {
    std::filesystem::copy(MasterOffice(), m_folder.path(), std::filesystem::copy_options::recursive);
    platform::registry::Registry registry(registryPath());
    registry.writeString(common::kDataAliasKey, common::kPhysicalNameValue, m_folder.path());
    registry.writeString(common::kCaseManagerAliasKey, common::kPhysicalNameValue, m_folder.path());
  }
  const std::string& folder() const { return m_folder.path(); }
  std::string file(const std::string& name) const { return m_folder / name; }
  std::string registryPath() const { return m_folder / "registry.ini"; }
  platform::registry::Registry registry() const { return platform::registry::Registry(registryPath()); }
  // Sets a Host value of the copy's registry.
  void setHostValue(const std::string& name, const std::string& value) const {
    registry().writeString(common::kHostKey, name, value);
  }

  // The session VEXOS starts with on this office for `arguments`.
  std::optional<session::Session> start(store::WorkstationConfig& config,
                                        const std::vector<std::string>& arguments = {"441231"}) const {
    return session::StartSession(arguments, config, platform::inifile::IniFile(file("Qcwfd.ini")), VEXO_BIN_DIR,
                                 common::FormatSettings{});
  }

 private:
  testing_support::TempFolder m_folder;
};

}  // namespace vexo::manager::testing
