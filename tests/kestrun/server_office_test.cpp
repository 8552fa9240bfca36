// The demo office written into a database server runs its reports as the
// same office in a folder does: every sample report of the families the
// processor runs, through the run tool and the real processor, unattended,
// prints the same bytes from both. The server is the test's own (a private
// cluster in a temporary folder); without the server programs the test
// skips and says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/platform/private_server.h"
#include "tests/platform/temp_folder.h"
#include "tools/demo-office/demo_office.h"
#include "vexos/store/demo_reports.h"
#include "vexos/store/report_family.h"

namespace kestrun {
namespace {

using testing_support::PrivateServer;
using testing_support::TempFolder;

// Writes the demo office's settings into `folder`, its record files into
// `server` (or the folder when empty).
void WriteOffice(const std::string& folder, const std::string& server) {
  demo_office::Options options;
  options.OutDir = folder;
  options.Server = server;
  options.ProgramFolder = VEXO_BIN_DIR;
  options.SyncWrites = false;
  demo_office::GenerateDemoOffice(options);
}

struct ReportRun {
  int status = -1;
  std::string output;
};

// Sample report `number` of `family` of the office whose settings lie in
// `settings` and whose data folder setting is `data`, to a text file.
ReportRun RunReport(const std::string& settings, const std::string& data, const std::string& family, int number,
              const std::string& path) {
  platform::process::Command command;
  command.arguments = {std::string(VEXO_BIN_DIR) + "/vexo-run-report", "--data", data, "--family", family,
                       "--report", std::to_string(number), "--set", demo_office::kDemoWorkstationId, "--output",
                       "text", "--path", path, "--unattended", "--work-date", "441231", "--kestrun",
                       std::string(VEXO_BIN_DIR) + "/kestrun"};
  command.environment = testing::RunEnvironment(settings + "/registry.ini");
  auto child = platform::process::start(command);
  EXPECT_TRUE(child.started()) << child.error();
  const auto status = child.wait();
  return {status ? status->code : -1, TempFolder::read(path)};
}

TEST(ServerOffice, SampleReportsPrintTheSameBytesAsFromTheFolder) {
  PrivateServer& server = PrivateServer::shared();
  if (server.programsMissing()) GTEST_SKIP() << "no PostgreSQL server for the server office: " << server.problem();
  ASSERT_TRUE(server.available()) << "the test's PostgreSQL server did not start: " << server.problem();
  const std::string location = server.freshLocation();
  ASSERT_FALSE(location.empty());
  TempFolder folderOffice, serverSettings;
  // A server office's print files lie outside its data folder: their whole
  // path goes into the run line's 42 columns.
  TempFolder outputs{TempFolder::ShortPath{}};
  WriteOffice(folderOffice.path(), "");
  WriteOffice(serverSettings.path(), location);
  // Nothing of the office's records lies in the server office's folder.
  EXPECT_FALSE(std::filesystem::exists(serverSettings / "Fee.qf"));

  std::map<std::string, int> numbers;
  int compared = 0;
  for (const vexo::store::DemoReport& report : vexo::store::DemoReports({2024, 12, 31})) {
    const std::string family(1, vexo::store::FamilyLetter(report.family));
    const int number = ++numbers[family];
    if (family == "m") continue;  // case manager reports run inside VEXOS
    const std::string stem = family + std::to_string(number);
    const ReportRun fromFolder =
        RunReport(folderOffice.path(), folderOffice.path(), family, number, outputs / (stem + "-folder.txt"));
    const ReportRun fromServer =
        RunReport(serverSettings.path(), location, family, number, outputs / (stem + "-server.txt"));
    EXPECT_EQ(fromServer.status, fromFolder.status) << report.name;
    EXPECT_FALSE(fromFolder.output.empty()) << report.name;
    EXPECT_TRUE(fromServer.output == fromFolder.output) << report.name << ": the outputs differ";
    ++compared;
  }
  EXPECT_GE(compared, 10);
}

// A server office that cannot be used says why: the run tool names the
// engine's reason after its own message, and never a password.
TEST(ServerOffice, ALocationThatCannotBeUsedIsReportedWithItsCause) {
  PrivateServer& server = PrivateServer::shared();
  if (server.programsMissing()) GTEST_SKIP() << "no PostgreSQL server for the server office: " << server.problem();
  ASSERT_TRUE(server.available()) << "the test's PostgreSQL server did not start: " << server.problem();
  const std::string good = server.freshLocation();
  const std::string socket = good.substr(0, good.find("/postgres?"));  // postgresql://<socket folder>
  struct Case {
    const char* name;
    std::string location;
    const char* cause;
  };
  const Case cases[] = {
      {"wrong database", socket + "/nodb?user=vexo", "Database \"nodb\" does not exist"},
      {"unknown user", socket + "/postgres?user=nobodyhere", "Role \"nobodyhere\" does not exist"},
      {"missing schema", server.locationFor("noschema"), "The schema named in the server's location does not exist"},
      {"password in the location", socket + "/postgres?user=vexo&password=Secret99",
       "A password stands in the server's location"},
      {"no server there", "postgresql://%2Ftmp%2Fvexo-no-server-here/postgres?user=vexo",
       "The database server cannot be reached: "},
  };
  TempFolder settings, outputs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::process::Command command;
    command.arguments = {std::string(VEXO_BIN_DIR) + "/vexo-run-report", "--data", c.location, "--family", "C",
                         "--report", "1", "--set", demo_office::kDemoWorkstationId, "--output", "text", "--path",
                         outputs / "out.txt", "--unattended", "--work-date", "441231", "--kestrun",
                         std::string(VEXO_BIN_DIR) + "/kestrun"};
    command.environment = testing::RunEnvironment(settings / "registry.ini");
    command.captureStandardError = true;
    auto child = platform::process::start(command);
    ASSERT_TRUE(child.started()) << child.error();
    const auto status = child.wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(status->code, 0);
    const std::string said = child.standardError();
    EXPECT_NE(said.find(std::string("Unable to open Sysop.qc\n\n") + c.cause), std::string::npos) << said;
    EXPECT_EQ(said.find("Secret99"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(outputs / "out.txt"));
  }
}

}  // namespace
}  // namespace kestrun
