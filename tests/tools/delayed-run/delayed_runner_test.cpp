// What the delayed-run program makes of a stored command: it starts the
// report processor beside it, or nothing.
#include "tools/delayed-run/delayed_runner.h"

#include <gtest/gtest.h>

#include "tests/platform/temp_folder.h"

namespace vexo::delayedrun {
namespace {

using testing_support::TempFolder;

// Two blanks count as one separator, a quoted part keeps its blank and its '@' inside one
// argument, and a bare "@" stays an argument of its own.
TEST(SplitCommandLine, BlanksSeparateAndQuotesKeepThem) {
  std::string error;
  EXPECT_EQ(SplitCommandLine("/p/kestrun  RUN /out/a.PDF \"x y@z\" @", error),
            (std::vector<std::string>{"/p/kestrun", "RUN", "/out/a.PDF", "x y@z", "@"}));
  // A pair of quotes with nothing between them gives one empty argument, not an empty list.
  EXPECT_EQ(SplitCommandLine("\"\"", error), (std::vector<std::string>{""}));
  // An unclosed quote refuses the whole line and leaves the reason in `error`, which the next
  // check reads.
  EXPECT_FALSE(SplitCommandLine("/p/kestrun \"open", error).has_value());
  EXPECT_EQ(error, "a double quote is not closed");
}

// Each case pairs a stored command with a piece of the expected refusal message, or nullptr when
// the command must be accepted; the accepted ones include the processor named in another case and
// reached through "..".
TEST(CheckedProcessorCommand, OnlyTheProcessorBesideTheProgramIsStarted) {
  TempFolder bin;
  const std::string processor = bin.write("kestrun", "");
  bin.write("other", "");
  const std::string run = "DELAYD\x84VT";
  const struct {
    const char* name;
    std::string stored;
    const char* why;  // part of the refusal; nullptr when accepted
  } cases[] = {
      {"the processor", processor + " " + run, nullptr},
      {"its name in another case", bin / "KESTRUN" + " " + run + " /out/r.PDF \"a b\" @", nullptr},
      {"another program", bin / "other" + " " + run, "names the program"},
      {"a shell", "/bin/sh -c " + run, "names the program"},
      {"a bare name from PATH", "kestrun " + run, "names the program"},
      {"a folder's way out and back", bin.path() + "/../" + std::filesystem::path(bin.path()).filename().string() +
                                          "/kestrun " + run,
       nullptr},
      {"a run line that is not delayed", processor + " 441231\x84VT", "DELAYD"},
      {"no run line", processor, "DELAYD"},
      {"too many arguments", processor + " " + run + " a b c d", "at most 4"},
      {"empty", "", "empty"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto arguments = CheckedProcessorCommand(c.stored, processor, error);
    if (!c.why) {
      ASSERT_TRUE(arguments.has_value()) << c.name << ": " << error;
      // Whatever spelling of the processor the stored command used, the first argument comes back
      // as the configured path, and the run line stays second.
      EXPECT_EQ(arguments->front(), processor) << c.name;  // always the configured path
      EXPECT_EQ(arguments->at(1), run) << c.name;
    } else {
      EXPECT_FALSE(arguments.has_value()) << c.name;
      EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    }
  }
}

}  // namespace
}  // namespace vexo::delayedrun
