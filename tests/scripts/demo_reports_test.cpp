// The demo job's report runs (scripts/demo-reports.sh): on a demo office
// every sample report runs and its output is whole (the per-cent column of
// Share of Owed holds every record's share); a report that fails, or whose
// set-up fails, or whose output lacks its count line, fails the job. The
// failing runs come from a stand-in run tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"
#include "tools/demo-office/demo_office.h"

namespace {

using testing_support::TempFolder;

const std::string kScript = std::string(VEXO_SOURCE_DIR) + "/scripts/demo-reports.sh";

int Count(const std::string& text, const std::string& word) {
  int n = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

TEST(DemoReports, EverySampleReportRunsAndItsOutputIsWhole) {
  TempFolder folder;
  const std::string office = folder / "office";
  demo_office::Options options;
  options.OutDir = office;
  options.Seed = 7;
  options.ProgramFolder = VEXO_BIN_DIR;
  options.SyncWrites = false;  // scratch data
  demo_office::GenerateDemoOffice(options);
  const auto run = vellum::testing::runTool({"bash", kScript, VEXO_BIN_DIR, office});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Count(run.out, "FAILED"), 0) << run.out;
  EXPECT_EQ(Count(run.out, "  ok  "), 14) << run.out;
  EXPECT_NE(run.out.find("in the addendum, pages 1 2"), std::string::npos) << run.out;
  // A report written twice holds the same records both times.
  EXPECT_EQ(Count(run.out, "  same     "), 2) << run.out;
  EXPECT_NE(run.out.find("cases-by-atty.txt and cases-by-atty.pdf hold"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("client-list.txt and client-list-delayed.txt hold"), std::string::npos) << run.out;
  // Share of Owed: every record's share of all that is owed, the whole within rounding.
  EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(pages 1 2, shares adding up to (99\.9\d|100\.0\d) %)")))
      << run.out;
  EXPECT_TRUE(std::filesystem::exists(office + "/reports/mail-labels.pdf"));
}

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
  int Failed;        // of the fourteen runs (the delayed run needs the delayed-run program too)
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
  EXPECT_EQ(Count(run.out, "FAILED"), f.Failed) << run.out;
  EXPECT_EQ(Count(run.out, f.Says), f.Saying) << run.out;
  EXPECT_EQ(run.out.find("skipped"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    StandIns, FailingReports,
    ::testing::Values(Fault{"SetUpFailed", 252, "", 14, "status 252", 14},
                      Fault{"RunFailed", 248, "", 14, "status 248", 14}, Fault{"NoOutput", 0, "", 14, "no output", 13},
                      // Six text reports and the addendum report lack their count line, four PDF
                      // files are none; the labels and the data file hold no count line anyway.
                      Fault{"NoCountLine", 0, "Client List\\r\\nJones\\r\\n", 12, "no count line at its end", 6},
                      Fault{"NoPdf", 0, "Client List\\r\\nJones\\r\\n", 12, "qpdf --check finds faults", 4}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
