// The scripts that write a demo office (scripts/demo.sh FOLDER into
// FOLDER/office, scripts/vexos-demo.sh into build/demo/desk) write it only
// where nothing stands, into an empty folder, or over a demo office written
// before (vexo-demo-office's mark in it), and the demo job writes its outputs
// only where it wrote them before; anything else (a file for the folder, a
// report of the user's under an output name) is left as it is and the
// script says so at once, before it installs or builds anything. One demo
// job at a time holds an office: a second one started meanwhile ends at
// once. The scripts run from a copy of scripts/ whose installing, building,
// demo office writing and report runs are stand-ins that note each call.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "tests/support/eventually.h"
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

  // Replaces the stand-in `name` (below the sandbox) with `script`.
  void standIn(const std::string& name, const std::string& script) const {
    m_folder.write(name, script);
    fs::permissions(m_folder / name, fs::perms::owner_all);
  }

  // The desk's VEXOS needs a display: the sandbox names one (nothing shows on it).
  vellum::testing::ToolResult run(const std::string& script, const std::vector<std::string>& words) const {
    std::vector<std::string> argv{"env", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "DISPLAY=:stand-in",
                                  "PATH=" + (m_folder / "stand-ins") + ":/usr/bin:/bin",
                                  "VEXO_BUILD_DIR=" + (m_folder / "root/build"), "bash",
                                  m_folder / ("root/scripts/" + script)};
    argv.insert(argv.end(), words.begin(), words.end());
    return vellum::testing::runTool(argv);
  }

 private:
  TempFolder m_folder;
};

// What stands where the office goes.
enum class Before { Nothing, UsersFolder, Link, DemoOffice, UsersFile, UsersReport, UsersFileForReports };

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
    case Before::UsersFile:
      // The folder named for the job is a file of the user's.
      write(fs::path(office).parent_path().string(), "the user's own file\n");
      break;
    case Before::UsersReport:
      write(office + "/" + kMark, "demo office\n");
      write(office + "/reports/fee-journal.txt", "the user's own fee journal\n");
      break;
    case Before::UsersFileForReports:
      write(office + "/" + kMark, "demo office\n");
      write(office + "/reports", "the user's own file\n");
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
  bool Written;      // else refused, with nothing changed
  const char* Says;  // what a refusal says of what was done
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
    EXPECT_NE((run.out + run.err).find(office), std::string::npos) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.Says), std::string::npos) << run.out << run.err;
    EXPECT_EQ(sandbox.called(), "");  // neither installed, built, written nor run
    return;
  }
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(sandbox.called().find("vexo-demo-office --out " + office + " "), std::string::npos) << sandbox.called();
}

constexpr char kOffice[] = "folder/office";   // scripts/demo.sh FOLDER
constexpr char kDesk[] = "root/build/demo/desk";  // scripts/vexos-demo.sh
constexpr char kNothing[] = "Nothing was changed";

INSTANTIATE_TEST_SUITE_P(
    Scripts, DemoOfficePlace,
    ::testing::Values(  //
        Case{"DemoOnAUsersOffice", "demo.sh", {"FOLDER"}, kOffice, Before::UsersFolder, false, kNothing},
        Case{"DemoOnALinkToAUsersFolder", "demo.sh", {"FOLDER"}, kOffice, Before::Link, false, kNothing},
        Case{"DemoOnADemoOffice", "demo.sh", {"FOLDER"}, kOffice, Before::DemoOffice, true, ""},
        Case{"DemoWhereNothingIs", "demo.sh", {"FOLDER"}, kOffice, Before::Nothing, true, ""},
        Case{"DemoInAFile", "demo.sh", {"FOLDER"}, kOffice, Before::UsersFile, false, "is a file, not a folder"},
        Case{"DemoOverAUsersReport", "demo.sh", {"FOLDER"}, kOffice, Before::UsersReport, false,
             "Nothing was installed, built, written or run"},
        Case{"DemoOverAUsersFileForItsReports", "demo.sh", {"FOLDER"}, kOffice, Before::UsersFileForReports, false,
             "Nothing was installed, built, written or run"},
        Case{"FreshDeskOnAUsersFolder", "vexos-demo.sh", {"--fresh", "1"}, kDesk, Before::UsersFolder, false,
             kNothing},
        Case{"FreshDeskOnADemoOffice", "vexos-demo.sh", {"--fresh", "1"}, kDesk, Before::DemoOffice, true, ""},
        Case{"DeskWithoutItsSettingsOnAUsersFolder", "vexos-demo.sh", {}, kDesk, Before::UsersFolder, false,
             kNothing}),
    [](const auto& info) { return std::string(info.param.Name); });

// A report of the user's put under an output name while the job built stops
// it before the office is written, and the job says what it did.
TEST(DemoJobs, AReportPutInTheWayDuringTheBuildStopsTheJobBeforeTheOffice) {
  Sandbox sandbox;
  const std::string office = sandbox.path("folder/office");
  sandbox.standIn("root/scripts/build.sh", "#!/bin/sh\necho \"build.sh\" >> \"" + sandbox.log() + "\"\nmkdir -p \"" +
                                               office + "/reports\"\necho mine > \"" + office +
                                               "/reports/fee-journal.txt\"\n");
  const auto run = sandbox.run("demo.sh", {sandbox.path("folder")});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find(office + "/reports/fee-journal.txt"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("VEXO was built; the demo office was not written and no report was run."), std::string::npos)
      << run.out;
  EXPECT_EQ(sandbox.called(), "install-deps.sh \nbuild.sh\n");
  EXPECT_EQ(TempFolder::read(office + "/reports/fee-journal.txt"), "mine\n");
}

// Two demo jobs on one folder: while the first one installs, the second ends
// at once, saying another job holds the office, and calls nothing; once the
// first has ended, a job runs there again.
TEST(DemoJobs, OneAtATimeHoldsAnOffice) {
  Sandbox sandbox;
  const std::string started = sandbox.path("first-installs"), go = sandbox.path("go-on");
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  // The first job's install waits until the test lets it go on; any later one goes on at once.
  sandbox.standIn("root/scripts/install-deps.sh", "#!/bin/sh\necho \"install-deps.sh\" >> \"" + sandbox.log() +
                                                      "\"\n[ -e \"" + started + "\" ] && exit 0\ntouch \"" + started +
                                                      "\"\nread line < \"" + go + "\"\n");
  const std::string folder = sandbox.path("folder");
  auto first = std::async(std::launch::async, [&] { return sandbox.run("demo.sh", {folder}); });
  ASSERT_EVENTUALLY(fs::exists(started));

  const auto second = sandbox.run("demo.sh", {folder});
  EXPECT_EQ(second.exitCode, 1) << second.out << second.err;
  EXPECT_NE(second.err.find("Another demo job"), std::string::npos) << second.err;
  EXPECT_NE(second.err.find(folder + "/office"), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("Nothing was changed"), std::string::npos) << second.err;
  EXPECT_EQ(sandbox.called(), "install-deps.sh\n");  // the first job's alone

  std::ofstream(go) << "go on\n";
  const auto firstRun = first.get();
  EXPECT_EQ(firstRun.exitCode, 0) << firstRun.out << firstRun.err;
  sandbox.standIn("root/scripts/install-deps.sh", StandIn(sandbox.log()));
  const auto third = sandbox.run("demo.sh", {folder});
  EXPECT_EQ(third.exitCode, 0) << third.out << third.err;
}

}  // namespace
