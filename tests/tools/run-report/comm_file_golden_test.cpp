// Golden Communication files: a report of every family run by the processor
// (cases with its mailing labels and a per-cent addendum report, docket
// calendar, transactions, revenue allocation), prepared on the demo office
// as the report manager's Print prepares it and completed by the launcher,
// byte for byte as the files in tests/tools/run-report/golden. A file that
// differs is written beside the build's for comparison; VEXO_WRITE_GOLDEN=1
// writes the golden files anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/paths/files.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/end_to_end.h"
#include "tools/run-report/run_front.h"

namespace vexo::runfront {
namespace {

using kestrun::testing::DemoOffice;
namespace fs = std::filesystem;

struct Golden {
  const char* name;
  char family;
  int report;
  bool mailLabels;
};

void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

class CommFileGolden : public ::testing::TestWithParam<Golden> {
 protected:
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
};

TEST_P(CommFileGolden, MatchesItsGoldenFile) {
  const Golden& g = GetParam();
  RunRequest request = DemoOffice::Get().Request(g.family, g.report);
  request.OutputPath = DemoOffice::Get().ReportPath(std::string(g.name) + ".txt");
  request.HeaderComment = "Year end";
  request.MailLabels = g.mailLabels;
  const PreparedRun run = PrepareRun(request);
  fs::remove(run.CommFilePath);

  const std::string golden = std::string(VEXO_SOURCE_DIR) + "/tests/tools/run-report/golden/" + g.name + ".comm";
  const char* write = std::getenv("VEXO_WRITE_GOLDEN");
  if (write && std::string(write) == "1") {
    std::ofstream(golden, std::ios::binary) << run.CommFileText;
    GTEST_SKIP() << "written: " << golden;
  }
  const platform::paths::FileRead expected = platform::paths::readWholeFile(golden);
  ASSERT_TRUE(expected.ok()) << golden;
  if (run.CommFileText != expected.bytes) {
    const std::string actual = std::string(VEXO_BINARY_DIR) + "/golden-actual/" + g.name + ".comm";
    fs::create_directories(fs::path(actual).parent_path());
    std::ofstream(actual, std::ios::binary) << run.CommFileText;
    ADD_FAILURE() << "the Communication file differs from " << golden << "; it was written to " << actual;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryFamily, CommFileGolden,
    ::testing::Values(Golden{"cases_by_atty", 'C', 2, false}, Golden{"receivables", 'C', 4, false},
                      Golden{"mail_labels", 'C', 5, true}, Golden{"share_of_owed", 'C', 6, false},
                      Golden{"atty_calendar", 'D', 2, false}, Golden{"fee_journal", 'T', 1, false},
                      Golden{"billing_list", 'T', 4, false}, Golden{"fee_revenue", 'W', 1, false},
                      Golden{"cost_revenue", 'W', 2, false}),
    [](const ::testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexo::runfront
