// The demo job (scripts/demo-reports.sh) on a stand-in run tool: a report
// that fails, or whose set-up fails, or whose output lacks its count line,
// fails the job; a server office's reports folder too long for its print
// files fails it before any run; and the job writes over only the outputs it
// wrote before, as it left them. (The real runs are demo_reports_test.cpp's.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace {

using testing_support::TempFolder;

const std::string kScript = std::string(VEXO_SOURCE_DIR) + "/scripts/demo-reports.sh";

using vellum::testing::occurrences;

// A run tool that ends every run with `status` after writing `output` (a
// shell printf format) to the path it was given.
std::string StandIn(const TempFolder& folder, int status, const std::string& output) {
  folder.write("vexo-run-report",
               "#!/bin/sh\n"
               "while [ $# -gt 0 ]; do [ \"$1\" = --path ] && path=\"$2\"; shift; done\n"
               "printf '" + output + "' > \"$path\"\n"
               "exit " + std::to_string(status) + "\n");
  std::filesystem::permissions(folder / "vexo-run-report", std::filesystem::perms::owner_all);
  return folder.path();
}

struct Fault {
  const char* Name;
  int Status;
  const char* Output;
  int Failed;        // of the fifteen runs (the delayed run needs the delayed-run program too)
  const char* Says;  // why, for `Saying` of them
  int Saying;
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.Name; }

class FailingReports : public ::testing::TestWithParam<Fault> {};

TEST_P(FailingReports, FailTheJob) {
  const Fault& f = GetParam();
  TempFolder bin, office;
  const auto run = vellum::testing::runTool({"bash", kScript, StandIn(bin, f.Status, f.Output), office.path()});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_EQ(occurrences(run.out, "FAILED"), f.Failed) << run.out;
  EXPECT_EQ(occurrences(run.out, f.Says), f.Saying) << run.out;
  EXPECT_EQ(run.out.find("skipped"), std::string::npos) << run.out;
}

// A server office's print files carry their whole paths, at most 42
// characters: a reports folder too long for them fails the job at once,
// saying why, instead of failing report after report.
TEST(ServerOfficeReports, AFolderTooLongForThePrintFilesFailsTheJobBeforeAnyRun) {
  TempFolder bin, office;
  const std::string longOffice = office / "an-office-folder-much-too-long";
  const std::string tool = StandIn(bin, 0, "Client List\\r\\n1 records printed.\\r\\n");
  const auto run = vellum::testing::runTool({"bash", kScript, tool, longOffice, "service=vexo-demo"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("folder and name together may have at most 42 characters"), std::string::npos) << run.out;
  EXPECT_EQ(occurrences(run.out, "  ok  "), 0) << run.out;
  EXPECT_FALSE(std::filesystem::exists(longOffice + "/reports"));
}

// The job writes over only the outputs it wrote before, as it left them: a
// second job goes over the first one's outputs, while a file of the user's
// under an output name, or an output the user changed since, stops the job
// before any run and stays as it is.
TEST(DemoReportsOutputs, AreWrittenOverOnlyAsTheJobLeftThem) {
  TempFolder bin, office;
  const std::string tool = StandIn(bin, 0, "Client List\\r\\n1 records printed.\\r\\n");
  auto job = [&] { return vellum::testing::runTool({"bash", kScript, tool, office.path()}); };
  const std::string users = office.write("reports/fee-journal.txt", "the user's own fee journal\n");
  const auto refused = job();
  EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
  EXPECT_NE(refused.out.find("  " + users + "\n"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("No report was run, and nothing in " + office.path() + "/reports was changed"),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(occurrences(refused.out, "  ok  ") + occurrences(refused.out, "FAILED"), 0) << refused.out;
  EXPECT_EQ(TempFolder::read(users), "the user's own fee journal\n");

  std::filesystem::remove(users);
  const auto first = job();
  const int made = occurrences(first.out, "  ok  ");
  EXPECT_GT(made, 0) << first.out;
  const auto second = job();
  EXPECT_EQ(occurrences(second.out, "  ok  "), made) << second.out;

  const std::string changed = office / "reports/client-list.txt";
  std::ofstream(changed, std::ios::app) << "the user's note\n";
  const std::string before = TempFolder::read(changed);
  const auto third = job();
  EXPECT_EQ(third.exitCode, 1) << third.out << third.err;
  EXPECT_NE(third.out.find("  " + changed + "\n"), std::string::npos) << third.out;
  EXPECT_EQ(occurrences(third.out, "  ok  "), 0) << third.out;
  EXPECT_EQ(TempFolder::read(changed), before);
}

INSTANTIATE_TEST_SUITE_P(
    StandIns, FailingReports,
    ::testing::Values(Fault{"SetUpFailed", 252, "", 15, "status 252", 15},
                      Fault{"RunFailed", 248, "", 15, "status 248", 15}, Fault{"NoOutput", 0, "", 15, "no output", 14},
                      // Six text reports and the addendum report lack their count line, five PDF
                      // files are none; the labels and the data file hold no count line anyway.
                      Fault{"NoCountLine", 0, "Client List\\r\\nJones\\r\\n", 13, "no count line at its end", 6},
                      Fault{"NoPdf", 0, "Client List\\r\\nJones\\r\\n", 13, "qpdf --check finds faults", 5}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
