// The fuzz job (scripts/fuzz.sh) on a stand-in target: a target that finds
// nothing passes; one that fails, or that runs to its end while an input was
// saved as a finding (the crash of a process the target started), fails the
// job, and "no fault" is never said beside what this run saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace {

using testing_support::TempFolder;

const std::string kScript = std::string(VEXO_SOURCE_DIR) + "/scripts/fuzz.sh";

// A fuzz target in `build` that saves the input `saves` (a file name, none
// when empty) where it was told, and ends with `status`.
void StandIn(const TempFolder& build, const std::string& saves, int status) {
  build.write("fuzz/fuzz_standin",
              "#!/bin/sh\n"
              "for a; do case \"$a\" in -artifact_prefix=*) prefix=\"${a#-artifact_prefix=}\";; esac; done\n" +
                  (saves.empty() ? std::string() : "printf x > \"${prefix}" + saves + "\"\n") +
                  "echo 'stat::number_of_executed_units: 17000'\n"
                  "exit " + std::to_string(status) + "\n");
  std::filesystem::permissions(build / "fuzz/fuzz_standin", std::filesystem::perms::owner_all);
}

vellum::testing::ToolResult RunJob(const TempFolder& build) {
  return vellum::testing::runTool({"env", "VEXO_ASAN_BUILD_DIR=" + build.path(), "bash", kScript, "1", "standin"});
}

struct Case {
  const char* Name;
  const char* Saves;
  int Status;
  bool Fault;
  const char* Says;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class FuzzJob : public ::testing::TestWithParam<Case> {};

TEST_P(FuzzJob, FailsOnEveryFinding) {
  const Case& c = GetParam();
  TempFolder build;
  StandIn(build, c.Saves, c.Status);
  const auto run = RunJob(build);
  EXPECT_EQ(run.exitCode, c.Fault ? 1 : 0) << run.out << run.err;
  EXPECT_NE(run.out.find("17000 executions"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("no fault") != std::string::npos, !c.Fault) << run.out;
  EXPECT_NE(run.out.find(c.Says), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    StandIns, FuzzJob,
    ::testing::Values(Case{"NothingFound", "", 0, false, "inputs kept: no fault\n"},
                      Case{"TargetFailed", "crash-5eed", 1, true, "FAULT: 1 inputs saved in"},
                      Case{"FindingOfAChildWhileTheTargetRanOn", "crash-5eed", 0, true, "FAULT: 1 inputs saved in"},
                      Case{"ASlowInput", "slow-unit-5eed", 0, false, "no fault (1 slow inputs saved in"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

// Findings of an earlier run are named, but do not fail a run that saved none.
TEST(FuzzJobAgain, NamesEarlierFindingsWithoutFailing) {
  TempFolder build;
  StandIn(build, "crash-5eed", 0);
  ASSERT_EQ(RunJob(build).exitCode, 1);
  StandIn(build, "", 0);
  const auto run = RunJob(build);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("no fault (1 inputs of earlier runs remain in"), std::string::npos) << run.out;
}

}  // namespace
