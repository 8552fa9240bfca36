// A demo office of the test program's own, copied fresh for each test and
// pointed at by its copy of the registry, with the session VEXOS starts on it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/constants.h"
#include "platform/inifile/ini_file.h"
#include "platform/registry/registry.h"
#include "tests/platform/temp_folder.h"
#include "tests/vexos/session/demo_office_once.h"
#include "vexos/session/startup_settings.h"
#include "vexos/store/manager_file_table.h"
#include "vexos/store/workstation_config.h"

namespace vexo::manager::testing {

// A copy of the demo office whose registry names the copy as data folder.
class DemoOfficeCopy {
 public:
  DemoOfficeCopy() {
    std::filesystem::copy(vexo::testing::DemoOfficeOnce(), m_folder.path(), std::filesystem::copy_options::recursive);
    platform::registry::Registry registry(registryPath());
    registry.writeString(common::kDataAliasKey, common::kPhysicalNameValue, m_folder.path());
    registry.writeString(common::kCaseManagerAliasKey, common::kPhysicalNameValue, m_folder.path());
  }
  // The demo office with its records written afresh on the server
  // `location`; the folder holds its settings and its case manager's files.
  // Its print files lie outside the data folder, so their whole path goes
  // into the run line's 42 columns: the folder has a short path.
  explicit DemoOfficeCopy(const std::string& location)
      : m_folder(testing_support::TempFolder::ShortPath{}), m_data(location) {
    demo_office::Options options;
    options.OutDir = m_folder.path();
    options.Server = location;
    options.ProgramFolder = VEXO_BIN_DIR;
    options.SyncWrites = false;  // scratch data
    demo_office::GenerateDemoOffice(options);
  }
  const std::string& folder() const { return m_folder.path(); }
  // Where the office's records and report sets lie: the folder, or a server.
  const std::string& dataLocation() const { return m_data.empty() ? m_folder.path() : m_data; }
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
  // Makes `session` the session of a stacker call with `argument2` (family
  // digit, action, stack path, entry, report name), as the start-up's
  // dispatch takes it apart.
  static void UseStackerCall(session::Session& session, const std::string& argument2) {
    session.commandLine = session::ParseCommandLine({"441231", argument2});
    session.stacker = store::ParseStackerArgument(argument2, session.startup.dataFolder);
    EXPECT_TRUE(session.stacker.has_value()) << argument2;
  }
  // The same for a start that must succeed (a failure fails the test).
  session::Session started(store::WorkstationConfig& config, const std::vector<std::string>& arguments) const {
    auto session = start(config, arguments);
    EXPECT_TRUE(session.has_value()) << "the start on the demo office failed";
    return session ? std::move(*session) : session::Session{};
  }

 private:
  testing_support::TempFolder m_folder;
  std::string m_data;  // a server location; empty: the folder
};

}  // namespace vexo::manager::testing
