// The demo job's report runs (scripts/demo-reports.sh): on a demo office
// every sample report runs and its output is whole (the per-cent column of
// Share of Owed holds every record's share); the same job on the demo office
// written into a database server writes the same outputs. What the job does
// with failing runs and with the files it finds is demo_reports_job_test.cpp's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <regex>
#include <string>

#include "tests/platform/private_server.h"
#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"
#include "tools/demo-office/demo_office.h"

namespace {

using testing_support::PrivateServer;
using testing_support::TempFolder;

const std::string kScript = std::string(VEXO_SOURCE_DIR) + "/scripts/demo-reports.sh";

using vellum::testing::occurrences;

// The demo office written into `office` (its records into `server` when
// given), and the demo job run on it.
vellum::testing::ToolResult RunJob(const std::string& office, const std::string& server) {
  demo_office::Options options;
  options.OutDir = office;
  options.Seed = 7;
  options.ProgramFolder = VEXO_BIN_DIR;
  options.SyncWrites = false;  // scratch data
  options.Server = server;
  demo_office::GenerateDemoOffice(options);
  std::vector<std::string> argv{"bash", kScript, VEXO_BIN_DIR, office};
  if (!server.empty()) argv.push_back(server);
  return vellum::testing::runTool(argv);
}

// One job on a folder office (in the test's temporary folder, below its home
// folder) and one on a server office, side by side (each waits seconds for
// its delayed run).
class DemoReports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folders = new TempFolder;
    s_shortFolder = makeShortFolder();
    PrivateServer& server = PrivateServer::shared();
    std::future<vellum::testing::ToolResult> serverJob;
    if (server.available()) {
      s_location = server.freshLocation();
      if (!s_location.empty() && !s_shortFolder.empty())
        serverJob = std::async(std::launch::async, RunJob, serverOffice(), s_location);
    }
    s_folderRun = RunJob(folderOffice(), "");
    if (serverJob.valid()) s_serverRun = serverJob.get();
  }
  static void TearDownTestSuite() {
    delete s_folders;
    s_folders = nullptr;
    std::error_code ec;
    if (!s_shortFolder.empty()) std::filesystem::remove_all(s_shortFolder, ec);
  }
  static std::string folderOffice() { return *s_folders / "office"; }
  // A print file outside the data folder (every one of a server office's)
  // carries its whole path in the run line, at most 42 characters: the
  // server office's folder is /tmp/ and five letters.
  static std::string serverOffice() { return s_shortFolder; }
  static std::string makeShortFolder() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string folder = "/tmp/";
      for (int i = 0; i < 5; ++i) folder += kLetters[random() % (sizeof kLetters - 1)];
      if (::mkdir(folder.c_str(), 0700) == 0) return folder;
    }
    return {};
  }

  static inline TempFolder* s_folders = nullptr;
  static inline std::string s_location, s_shortFolder;
  static inline vellum::testing::ToolResult s_folderRun, s_serverRun;
};

TEST_F(DemoReports, EverySampleReportRunsAndItsOutputIsWhole) {
  const std::string office = folderOffice();
  // The office lies below the home folder, as a user's does.
  ASSERT_EQ(office.rfind(std::string(std::getenv("HOME")) + "/", 0), 0u) << office;
  const auto& run = s_folderRun;
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(occurrences(run.out, "FAILED"), 0) << run.out;
  EXPECT_EQ(occurrences(run.out, "  ok  "), 15) << run.out;
  // The addendum follows the main report in the text file and in the PDF file.
  EXPECT_EQ(occurrences(run.out, "in the addendum, pages 1 2"), 2) << run.out;
  // A report written twice holds the same records both times.
  EXPECT_EQ(occurrences(run.out, "  same     "), 3) << run.out;
  EXPECT_NE(run.out.find("cases-by-atty.txt and cases-by-atty.pdf hold"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("share-of-owed.txt and share-of-owed.pdf hold"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("client-list.txt and client-list-delayed.txt hold"), std::string::npos) << run.out;
  // Share of Owed: every record's share of all that is owed, the whole within rounding.
  EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(pages 1 2, shares adding up to (99\.9\d|100\.0\d) %)")))
      << run.out;
  EXPECT_TRUE(std::filesystem::exists(office + "/reports/mail-labels.pdf"));
}

// On a server office the job writes what it writes on the folder office:
// text outputs byte for byte, PDF files sound with the same text.
TEST_F(DemoReports, OnAServerOfficeTheOutputsAreTheFolderOfficesOutputs) {
  PrivateServer& server = PrivateServer::shared();
  if (server.programsMissing()) GTEST_SKIP() << "no PostgreSQL server for the server office: " << server.problem();
  ASSERT_TRUE(server.available()) << "the test's PostgreSQL server did not start: " << server.problem();
  ASSERT_FALSE(s_location.empty());
  ASSERT_FALSE(s_shortFolder.empty());
  EXPECT_EQ(s_serverRun.exitCode, 0) << s_serverRun.out << s_serverRun.err;
  EXPECT_EQ(occurrences(s_serverRun.out, "FAILED"), 0) << s_serverRun.out;
  // Nothing of the office's records lies in the server office's folder.
  EXPECT_FALSE(std::filesystem::exists(serverOffice() + "/Fee.qf"));
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folderOffice() + "/reports")) {
    const std::string name = entry.path().filename().string();
    // Logs, and the job's list of what it wrote there (whose files differ by inode and time).
    if (entry.path().extension() == ".log" || name == ".vexo-demo-job") continue;
    const std::string fromFolder = entry.path().string();
    const std::string fromServer = serverOffice() + "/reports/" + name;
    ASSERT_TRUE(std::filesystem::exists(fromServer)) << name << " is missing from the server office's run";
    if (entry.path().extension() == ".pdf") {
      EXPECT_EQ(vellum::testing::qpdfProblems(fromServer), "") << name;
      EXPECT_EQ(vellum::testing::pdfText(fromServer), vellum::testing::pdfText(fromFolder)) << name;
    } else {
      EXPECT_TRUE(TempFolder::read(fromServer) == TempFolder::read(fromFolder)) << name << ": the outputs differ";
    }
    ++compared;
  }
  EXPECT_GE(compared, 15);  // the outputs and the files a run leaves beside them
}

}  // namespace
