// The scripts that write a demo office (scripts/demo.sh FOLDER into
// FOLDER/office, scripts/vexos-demo.sh into build/demo/desk) write it only
// where nothing stands, into an empty folder, or over a demo office written
// before (vexo-demo-office's mark in it); anything else is left as it is and
// the script says so at once, before it installs or builds anything. The
// scripts run from a copy of scripts/ whose installing, building, demo
// office writing and report runs are stand-ins that note each call.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

constexpr char kMark[] = ".vexo-demo-office";

// A stand-in that notes its call in `log` and ends with status 0.
std::string StandIn(const std::string& log) { return "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> \"" + log + "\"\n"; }

class Sandbox {
 public:
  Sandbox() {
    const std::string scripts = std::string(VEXO_SOURCE_DIR) + "/scripts";
    fs::create_directories(m_folder / "root/scripts");
    for (const char* name : {"demo.sh", "vexos-demo.sh", "lib"})
      fs::copy(scripts + "/" + name, m_folder / (std::string("root/scripts/") + name), fs::copy_options::recursive);
    for (const char* name : {"root/scripts/install-deps.sh", "root/scripts/build.sh", "root/scripts/demo-reports.sh",
                             "root/build/bin/vexo-demo-office", "root/build/bin/vexos", "stand-ins/cmake"}) {
      m_folder.write(name, StandIn(log()));
      fs::permissions(m_folder / name, fs::perms::owner_all);
    }
    m_folder.write("root/build/build.ninja", "");
  }

  std::string log() const { return m_folder / "called.log"; }
  std::string called() const { return TempFolder::read(log()); }
  std::string path(const std::string& name) const { return m_folder / name; }

  vellum::testing::ToolResult run(const std::string& script, const std::vector<std::string>& words) const {
    std::vector<std::string> argv{"env", "PATH=" + (m_folder / "stand-ins") + ":/usr/bin:/bin",
                                  "VEXO_BUILD_DIR=" + (m_folder / "root/build"), "bash",
                                  m_folder / ("root/scripts/" + script)};
    argv.insert(argv.end(), words.begin(), words.end());
    return vellum::testing::runTool(argv);
  }

 private:
  TempFolder m_folder;
};

// What stands where the office goes.
enum class Before { Nothing, UsersFolder, Link, DemoOffice };

// Makes it; the user's files that must stay, with their contents.
std::vector<std::pair<std::string, std::string>> Make(Before before, const Sandbox& sandbox,
                                                      const std::string& office) {
  std::vector<std::pair<std::string, std::string>> users;
  auto write = [&users](const std::string& file, const std::string& text) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << text;
    users.emplace_back(file, text);
  };
  switch (before) {
    case Before::Nothing:
      break;
    case Before::UsersFolder:
      write(office + "/notes.txt", "the user's own notes\n");
      write(office + "/reports/earlier.txt", "an earlier report\n");
      break;
    case Before::Link:
      write(sandbox.path("elsewhere/notes.txt"), "the user's own notes\n");
      fs::create_directories(fs::path(office).parent_path());
      fs::create_directory_symlink(sandbox.path("elsewhere"), office);
      break;
    case Before::DemoOffice:
      // Written over in place, never removed first: what the user put into
      // it since stays.
      write(office + "/" + kMark, "demo office\n");
      write(office + "/notes.txt", "put there since\n");
      break;
  }
  return users;
}

struct Case {
  const char* Name;
  const char* Script;
  std::vector<std::string> Words;  // "FOLDER" stands for the sandbox's folder
  const char* Office;              // below the sandbox
  Before Made;
  bool Written;  // else refused, with nothing changed
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class DemoOfficePlace : public ::testing::TestWithParam<Case> {};

TEST_P(DemoOfficePlace, IsWrittenOnlyWhereNothingOfTheUsersStands) {
  const Case& c = GetParam();
  Sandbox sandbox;
  const std::string office = sandbox.path(c.Office);
  const auto users = Make(c.Made, sandbox, office);
  std::vector<std::string> words;
  for (const std::string& word : c.Words) words.push_back(word == "FOLDER" ? sandbox.path("folder") : word);

  const auto run = sandbox.run(c.Script, words);
  for (const auto& [file, text] : users) EXPECT_EQ(TempFolder::read(file), text) << file;
  if (!c.Written) {
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(office), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Nothing was changed"), std::string::npos) << run.err;
    EXPECT_EQ(sandbox.called(), "");  // neither installed, built, written nor run
    return;
  }
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(sandbox.called().find("vexo-demo-office --out " + office + " "), std::string::npos) << sandbox.called();
}

constexpr char kOffice[] = "folder/office";   // scripts/demo.sh FOLDER
constexpr char kDesk[] = "root/build/demo/desk";  // scripts/vexos-demo.sh

INSTANTIATE_TEST_SUITE_P(
    Scripts, DemoOfficePlace,
    ::testing::Values(  //
        Case{"DemoOnAUsersOffice", "demo.sh", {"FOLDER"}, kOffice, Before::UsersFolder, false},
        Case{"DemoOnALinkToAUsersFolder", "demo.sh", {"FOLDER"}, kOffice, Before::Link, false},
        Case{"DemoOnADemoOffice", "demo.sh", {"FOLDER"}, kOffice, Before::DemoOffice, true},
        Case{"DemoWhereNothingIs", "demo.sh", {"FOLDER"}, kOffice, Before::Nothing, true},
        Case{"FreshDeskOnAUsersFolder", "vexos-demo.sh", {"--fresh", "1"}, kDesk, Before::UsersFolder, false},
        Case{"FreshDeskOnADemoOffice", "vexos-demo.sh", {"--fresh", "1"}, kDesk, Before::DemoOffice, true},
        Case{"DeskWithoutItsSettingsOnAUsersFolder", "vexos-demo.sh", {}, kDesk, Before::UsersFolder, false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
