// The demo office written into a database server runs its reports as the
// same office in a folder does: every sample report of the families the
// processor runs, through the run tool and the real processor, unattended,
// prints the same bytes from both. The server is the test's own (a private
// cluster in a temporary folder); without the server programs the test
// skips and says why.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/constants.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/platform/private_server.h"
#include "tests/platform/silent_proxy.h"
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
    // The two offices' runs side by side: each waits mostly for its processes.
    auto serverRun = std::async(std::launch::async, RunReport, serverSettings.path(), location, family, number,
                                outputs / (stem + "-server.txt"));
    const ReportRun fromFolder =
        RunReport(folderOffice.path(), folderOffice.path(), family, number, outputs / (stem + "-folder.txt"));
    const ReportRun fromServer = serverRun.get();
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
      {"unknown user", socket + "/postgres?user=nobodyhere", "The location's user does not exist"},
      {"missing schema", server.locationFor("noschema"), "The schema named in the server's location does not exist"},
      {"password in the location", socket + "/postgres?user=vexo&password=Secret99",
       "A password stands in the server's location"},
      {"no server there", "postgresql://%2Ftmp%2Fvexo-no-server-here/postgres?user=vexo",
       "The database server cannot be reached: "},
  };
  TempFolder settings, outputs;
  settings.write("registry.ini", "");  // the workstation's settings, none of them set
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
    EXPECT_EQ(said.find("nobodyhere"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(outputs / "out.txt"));
  }
}

struct ToolOutcome {
  int status = -1;
  std::string said;  // standard error
  double seconds = 0;
};

// The run tool on the demo office's first report of `family` (the cases
// report unless told) to `path`, unattended.
ToolOutcome RunTool(const std::string& data, const std::string& registry, const std::string& path,
                    std::vector<std::pair<std::string, std::string>> more = {}, const char* family = "C",
                    const std::string& processor = std::string(VEXO_BIN_DIR) + "/kestrun") {
  platform::process::Command command;
  command.arguments = {std::string(VEXO_BIN_DIR) + "/vexo-run-report", "--data", data, "--family", family, "--report",
                       "1", "--set", demo_office::kDemoWorkstationId, "--output", "text", "--path", path,
                       "--unattended", "--work-date", "441231", "--kestrun", processor};
  command.environment = testing::RunEnvironment(registry);
  for (auto& variable : more) command.environment.push_back(std::move(variable));
  command.captureStandardError = true;
  const auto start = std::chrono::steady_clock::now();
  auto child = platform::process::start(command);
  EXPECT_TRUE(child.started()) << child.error();
  const auto status = child.wait();
  return {status ? status->code : -1, child.standardError(),
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// A location in any form libpq takes never shows its user, options or
// password, not even before it is checked; nor does libpq's refusal of a
// wrong password, which names the user and the password file.
TEST(ServerOffice, NeitherABadDataFolderNorAWrongPasswordShowsTheUserOrThePasswordFile) {
  PrivateServer& server = PrivateServer::shared();
  if (server.programsMissing()) GTEST_SKIP() << "no PostgreSQL server for the server office: " << server.problem();
  ASSERT_TRUE(server.available()) << "the test's PostgreSQL server did not start: " << server.problem();
  TempFolder settings, outputs;
  settings.write("registry.ini", "");  // the workstation's settings, none of them set

  // Key/value pairs, as libpq takes them, in the place of a folder.
  const ToolOutcome keyValue =
      RunTool("host=/tmp/vexo-no-server-here user = clerk password='Secret99' options='-c search_path=smith'",
              settings / "registry.ini", outputs / "kv.txt");
  EXPECT_NE(keyValue.status, 0);
  EXPECT_NE(keyValue.said.find("The data folder host=/tmp/vexo-no-server-here does not exist."), std::string::npos)
      << keyValue.said;
  for (const char* secret : {"clerk", "Secret99", "smith"}) EXPECT_EQ(keyValue.said.find(secret), std::string::npos);

  // A login with a password, and a password file that holds a wrong one.
  {
    std::ifstream in(server.folder() + "/data/pg_hba.conf");
    const std::string rules((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (rules.find("clerkvx") == std::string::npos) {
      std::ofstream(server.folder() + "/data/pg_hba.conf") << "local all clerkvx scram-sha-256\n" << rules;
    }
    PGconn* admin = PQconnectdb(server.adminConninfo().c_str());
    for (const char* sql : {"DROP ROLE IF EXISTS clerkvx", "CREATE ROLE clerkvx LOGIN PASSWORD 'Right99'",
                            "SELECT pg_reload_conf()"}) {
      PQclear(PQexec(admin, sql));
    }
    PQfinish(admin);
  }
  // A path may hold quotes: libpq names it in quotes all the same.
  const std::string passwordFile = outputs / "pgpass-of-\"the\"-clerk";
  std::ofstream(passwordFile) << "*:*:*:clerkvx:Wrong99\n";
  std::filesystem::permissions(passwordFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string fresh = server.freshLocation();
  const std::string socket = fresh.substr(0, fresh.find("/postgres?"));
  const ToolOutcome refused = RunTool(socket + "/postgres?user=clerkvx", settings / "registry.ini",
                                      outputs / "pw.txt", {{"PGPASSFILE", passwordFile}});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.said.find("authentication failed for the location's user"), std::string::npos)
      << refused.said;
  for (const char* secret : {"clerkvx", "Wrong99", "pgpass-of", "-clerk"})
    EXPECT_EQ(refused.said.find(secret), std::string::npos) << secret << " in " << refused.said;
  EXPECT_FALSE(std::filesystem::exists(outputs / "pw.txt"));
}

// A server that stops answering (a proxy that keeps the connections and
// passes nothing on), at the start of a run and in its middle (the fee
// journal's middle: its rows' descriptions): the run ends at the limit, with
// a failure that names the server by host and port, and writes no report.
TEST(ServerOffice, ARunWhoseServerFallsSilentEndsAtTheLimitAndWritesNothing) {
  PrivateServer& server = PrivateServer::shared();
  if (server.programsMissing()) GTEST_SKIP() << "no PostgreSQL server for the server office: " << server.problem();
  ASSERT_TRUE(server.available()) << "the test's PostgreSQL server did not start: " << server.problem();
  testing_support::SilentProxy proxy(server.socketPath());
  ASSERT_NE(proxy.port(), 0);
  const std::string direct = server.freshLocation();
  const std::string location = server.throughPort(direct, proxy.port());
  TempFolder settings, outputs{TempFolder::ShortPath{}};
  // The office is written straight into the server (row by row through the
  // proxy it took several times as long); its settings then name the way
  // through the proxy, which every run takes.
  WriteOffice(settings.path(), direct);
  platform::registry::Registry registry(settings / "registry.ini");
  ASSERT_TRUE(registry.writeString(vexo::common::kDataAliasKey, vexo::common::kPhysicalNameValue, location));
  ASSERT_TRUE(registry.writeString(vexo::common::kHDataKey, "H_1", location));
  const std::vector<std::pair<std::string, std::string>> limits = {{"VEXO_SERVER_CONNECT_SECONDS", "2"},
                                                                   {"VEXO_SERVER_ANSWER_SECONDS", "2"}};
  const std::string named = "127.0.0.1, port " + std::to_string(proxy.port());

  struct Case {
    const char* name;
    const char* family;
    bool middle;  // else at the start
  };
  const Case cases[] = {{"cases, silent at the start", "C", false},
                        {"cases, silent in the middle", "C", true},
                        {"fee journal, silent in the middle", "T", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole run, for what the server sends during one.
    const long long before = proxy.answered();
    const std::string wholePath = outputs / "whole.txt";
    const ToolOutcome whole = RunTool(location, settings / "registry.ini", wholePath, limits, c.family);
    ASSERT_EQ(whole.status, 0) << whole.said;
    ASSERT_FALSE(TempFolder::read(wholePath).empty());
    std::filesystem::remove(wholePath);
    const long long perRun = proxy.answered() - before;

    proxy.goSilentAt(proxy.answered() + (c.middle ? perRun / 2 : 0));
    const std::string path = outputs / "report.txt";
    const ToolOutcome run = RunTool(location, settings / "registry.ini", path, limits, c.family);
    std::printf("%s: ended after %.1f s with %d\n%s\n", c.name, run.seconds, run.status, run.said.c_str());
    // A failure of its own: the tool's (2), or the processor's (a negative
    // exit code), never a crash at its exit.
    EXPECT_TRUE(run.status == 2 || (run.status > 128 && run.said.find("the processor ended with exit code -") !=
                                                            std::string::npos))
        << run.status;
    EXPECT_NE(run.said.find("atabase server at " + named + ", did not answer within 2 seconds"), std::string::npos)
        << run.said;
    EXPECT_EQ(run.said.find("user=vexo"), std::string::npos) << run.said;
    EXPECT_EQ(run.said.find("search_path"), std::string::npos) << run.said;
    EXPECT_FALSE(std::filesystem::exists(path));
    proxy.speak();
  }
}

// A print waits for a silent server once: what one of its programs learned
// (the server gave no answer, a location's first host is silent) holds for
// the others, so the run tool and the processor it starts never each wait a
// limit of their own for the same silence. Each run ends within one limit
// (and the run's own time) of its start, with room for a loaded machine
// that is less than a second limit.
TEST(ServerOffice, APrintWaitsForASilentServerOnce) {
  PrivateServer& server = PrivateServer::shared();
  if (server.programsMissing()) GTEST_SKIP() << "no PostgreSQL server for the server office: " << server.problem();
  ASSERT_TRUE(server.available()) << "the test's PostgreSQL server did not start: " << server.problem();
  testing_support::SilentProxy first(server.socketPath()), standby(server.socketPath());
  ASSERT_NE(first.port(), 0);
  ASSERT_NE(standby.port(), 0);
  const std::string direct = server.freshLocation();
  const std::string one = server.throughPort(direct, first.port());
  std::string two = one;
  const std::string firstHost = "127.0.0.1:" + std::to_string(first.port());
  two.replace(two.find(firstHost), firstHost.size(),
              firstHost + ",127.0.0.1:" + std::to_string(standby.port()));
  TempFolder settings, outputs{TempFolder::ShortPath{}};
  WriteOffice(settings.path(), direct);
  platform::registry::Registry registry(settings / "registry.ini");
  const std::string named = "127.0.0.1, port " + std::to_string(first.port());

  enum class Silent { WhileTheProcessorRuns, AsTheProcessorConnects, FirstHostWithAStandby };
  struct Case {
    const char* name;
    Silent silent;
    const std::string& location;
    const char* connectSeconds;
    const char* answerSeconds;
    double limit;  // the one wait of the print, in seconds
  };
  const Case cases[] = {
      // The fee journal reads long after the run tool's part: its
      // processor meets the silence, then the tool ends its own sessions.
      {"silent while the processor runs", Silent::WhileTheProcessorRuns, one, "2", "4", 4 + 2},
      {"silent as the processor connects", Silent::AsTheProcessorConnects, one, "6", "4", 6},
      {"a silent first host, a standby after it", Silent::FirstHostWithAStandby, two, "6", "30", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(registry.writeString(vexo::common::kDataAliasKey, vexo::common::kPhysicalNameValue, c.location));
    ASSERT_TRUE(registry.writeString(vexo::common::kHDataKey, "H_1", c.location));
    const std::vector<std::pair<std::string, std::string>> limits = {
        {"VEXO_SERVER_CONNECT_SECONDS", c.connectSeconds}, {"VEXO_SERVER_ANSWER_SECONDS", c.answerSeconds}};
    const std::string path = outputs / "report.txt";
    std::filesystem::remove(path);
    // The same run while the server answers: its own time.
    const bool processorFails = c.silent != Silent::FirstHostWithAStandby;
    const char* family = processorFails ? "T" : "C";
    const long long before = first.answered();
    const ToolOutcome answered = RunTool(c.location, settings / "registry.ini", path, limits, family);
    ASSERT_EQ(answered.status, 0) << answered.said;
    const double whole = answered.seconds;
    std::filesystem::remove(path);
    switch (c.silent) {
      case Silent::WhileTheProcessorRuns:
        first.goSilentAt(first.answered() + (first.answered() - before) * 3 / 4);
        break;
      case Silent::AsTheProcessorConnects: {
        // The run tool's own connections: those of a run whose processor
        // makes none.
        const int started = first.accepted();
        const ToolOutcome alone = RunTool(c.location, settings / "registry.ini", path, limits, family, "/bin/false");
        ASSERT_NE(alone.status, 0) << alone.said;
        std::filesystem::remove(path);  // the empty file the printing choices made
        first.goSilentAtConnection(first.accepted() + (first.accepted() - started) + 1);
        break;
      }
      case Silent::FirstHostWithAStandby:
        first.goSilent();
        break;
    }
    const ToolOutcome run = RunTool(c.location, settings / "registry.ini", path, limits, family);
    std::printf("%s: ended after %.1f s (a whole run %.1f s) with %d\n%s\n", c.name, run.seconds, whole,
                run.status, run.said.c_str());
    if (processorFails) {
      EXPECT_NE(run.said.find("the processor ended with exit code -"), std::string::npos) << run.said;
      const std::string limit = c.silent == Silent::AsTheProcessorConnects ? "6" : "4";
      EXPECT_NE(run.said.find("atabase server at " + named + ", did not answer within " + limit + " seconds"),
                std::string::npos)
          << run.said;
      EXPECT_FALSE(std::filesystem::exists(path));
    } else {
      EXPECT_EQ(run.status, 0) << run.said;
      EXPECT_FALSE(TempFolder::read(path).empty());
      EXPECT_GE(first.accepted(), 1);
    }
    EXPECT_LT(run.seconds, whole + c.limit + 4.5) << run.said;
    first.speak();
  }
}

}  // namespace
}  // namespace kestrun
