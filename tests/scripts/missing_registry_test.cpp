// A program started without the workstation's registry file (VEXO_REGISTRY
// naming a file that is not there, or unset with none in the default place)
// says once that the file is missing and where it looked, sends no one to
// support for a set-up the user can mend, and ends with a status that says
// nothing ran: the delayed-run program does not take the missing file for
// "nothing scheduled".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace {

using testing_support::TempFolder;

using vellum::testing::occurrences;

struct Case {
  const char* Name;
  std::vector<std::string> Command;  // "TEMP" stands for the test's folder
  int Status;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class WithoutRegistry : public ::testing::TestWithParam<Case> {};

TEST_P(WithoutRegistry, SaysOnceWhereItLookedAndEndsWithoutARun) {
  const Case& c = GetParam();
  TempFolder temp;
  temp.write("report.txt", "a report\r\n");
  temp.write("office/reports/earlier.txt", "an earlier report\r\n");
  std::vector<std::string> command;
  for (const std::string& word : c.Command) {
    const auto at = word.find("TEMP");
    command.push_back(at == std::string::npos ? word : word.substr(0, at) + temp.path() + word.substr(at + 4));
  }
  // Named by VEXO_REGISTRY, or where the programs look while it is unset.
  const struct {
    std::string registry;
    std::vector<std::string> environment;
    const char* says;
  } settings[] = {{temp / "office/registry.ini",
                   {"VEXO_REGISTRY=" + (temp / "office/registry.ini"), "XDG_CONFIG_HOME=" + (temp / "config")},
                   "VEXO_REGISTRY names that file"},
                  {temp / "config/vexo/registry.ini",
                   {"XDG_CONFIG_HOME=" + (temp / "config")},
                   "VEXO_REGISTRY is not set, and that is where the programs look then"}};
  for (const auto& s : settings) {
    SCOPED_TRACE(s.registry);
    std::vector<std::string> argv{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "VEXO_REGISTRY"};
    argv.insert(argv.end(), s.environment.begin(), s.environment.end());
    argv.push_back("QT_QPA_PLATFORM=offscreen");
    argv.insert(argv.end(), command.begin(), command.end());
    const auto run = vellum::testing::runTool(argv);
    const std::string said = run.out + run.err;
    EXPECT_EQ(run.exitCode, c.Status) << said;
    EXPECT_EQ(occurrences(said, "The registry file " + s.registry + " is missing"), 1) << said;
    // Not a word of each value it could not read.
    EXPECT_EQ(said.find("from the registry"), std::string::npos) << said;
    EXPECT_NE(said.find(s.says), std::string::npos) << said;
    EXPECT_EQ(said.find("WFD"), std::string::npos) << said;
    EXPECT_EQ(said.find("No report is scheduled"), std::string::npos) << said;
  }
}

const std::string kBin = VEXO_BIN_DIR;

INSTANTIATE_TEST_SUITE_P(
    Programs, WithoutRegistry,
    ::testing::Values(Case{"DelayedRun", {kBin + "/vexo-delayed-run"}, 2},
                      // A run line as the report manager writes it (blanks as 0x84).
                      Case{"Processor",
                           {kBin + "/kestrun",
                            "441231VC\x84\x84\x84\x84"
                            "01Y100" +
                                std::string(115, '\x84') +
                                "R\x84"
                                "66VCABCD.txt"},
                           254},
                      Case{"Emailer", {kBin + "/vexo-emailer", "TEMP/report.txt", " ", "client@example-law.com"}, 2},
                      Case{"RunTool",
                           {kBin + "/vexo-run-report", "--data", "TEMP/office", "--family", "c", "--report", "1",
                            "--set", "01", "--output", "text", "--path", "TEMP/office/reports/clients.txt",
                            "--unattended"},
                           2}),
    [](const auto& info) { return std::string(info.param.Name); });

// The emailer answers a command line it cannot send before it looks for its
// settings: the usage or the fault in its words, never the registry file.
TEST(WithoutRegistry, TheEmailerAnswersItsWordsFirst) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    int status;
    const char* says;
  } const cases[] = {
      {"NoWords", {}, 1, "FILE, SUBJECT and ADDRESS are needed, and BODY at most besides (0 words were given)"},
      {"OneWord", {"report.txt"}, 1, "(1 word was given)"},
      {"FiveWords", {"report.txt", " ", "client@example-law.com", "body", "more"}, 1, "(5 words were given)"},
      {"NoRecipient", {"report.txt", " ", "@"}, 1, "No recipient was given"},
      {"TwoRecipients", {"report.txt", " ", "a@example-law.com,b@example-law.com"}, 1, "is not one address"},
      {"Help", {"--help"}, 0, "Usage: vexo-emailer FILE SUBJECT ADDRESS [BODY]"},
      {"AnOption", {"--to"}, 1, "unknown option --to"},
  };
  TempFolder temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                  "VEXO_REGISTRY=" + (temp / "office/registry.ini"), kBin + "/vexo-emailer"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    const auto run = vellum::testing::runTool(argv);
    EXPECT_EQ(run.exitCode, c.status) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
    EXPECT_EQ((run.out + run.err).find(" is missing"), std::string::npos) << run.out << run.err;
  }
}

}  // namespace
