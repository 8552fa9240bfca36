#include "platform/process/process.h"
#include "platform/process/file_opener.h"
#include "platform/paths/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/paths/file_in_use.h"
#include "tests/platform/in_use_holder.h"
#include "tests/platform/recordengine/child_process.h"
#include "tests/platform/temp_folder.h"

namespace platform::process {
namespace {

using namespace std::chrono_literals;
using testing_support::TempFolder;

Command helper(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), PROCESS_HELPER);
  return Command{arguments, {}, {}};
}

ExitStatus run(const Command& command) {
  Child child = start(command);
  EXPECT_TRUE(child.started()) << child.error();
  std::optional<ExitStatus> status = child.wait();
  EXPECT_TRUE(status.has_value());
  return status.value_or(ExitStatus{});
}

std::string savedEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void restoreEnv(const char* name, const std::string& value) {
  if (value.empty()) {
    ::unsetenv(name);
  } else {
    ::setenv(name, value.c_str(), 1);
  }
}

// Waits until `done` holds, looking again every few milliseconds, for at
// most `limit` (a child of a sanitizer build may take a while to start);
// the condition's last answer.
template <typename Done>
bool waitUntil(Done done, std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Waits for a file a detached program writes.
bool appears(const std::string& file) {
  return waitUntil([&] { return std::filesystem::exists(file); });
}

// A starter and the program it starts tell each other what they learned (a
// print's programs, of a server that fell silent): the starter's note goes
// with the start, the child's comes back at its end beside its full exit
// code, also from a child left to run.
TEST(Process, NotesCrossBetweenAStarterAndItsChild) {
  std::vector<std::string> heard;
  setProcessNotes([] { return std::string("starter's note\n"); },
                  [&heard](const std::string& note) { heard.push_back(note); });
  struct Reset {
    ~Reset() { setProcessNotes({}, {}); }
  } reset;

  const ExitStatus waited = run(helper({"relay", "1234"}));
  EXPECT_EQ(waited.code, 1234);
  EXPECT_TRUE(waited.reported);
  EXPECT_EQ(heard, std::vector<std::string>{"the child heard: starter's note\n"});

  heard.clear();
  TempFolder folder;
  const std::string go = folder / "go";
  {
    Child left = start(helper({"relay", "5", go}));
    ASSERT_TRUE(left.started()) << left.error();
  }
  std::ofstream(go) << "go\n";
  EXPECT_TRUE(waitUntil([&] {
    reapFinished();
    return !heard.empty();
  }));
  EXPECT_EQ(heard, std::vector<std::string>{"the child heard: starter's note\n"});
}

// A program left to run (its window open for the person) tells its starter
// while it runs; its starter hears it once, not again at its end.
TEST(Process, AChildLeftToRunIsHeardWhileItRuns) {
  std::vector<std::string> heard;
  setProcessNotes({}, [&heard](const std::string& note) { heard.push_back(note); });
  struct Reset {
    ~Reset() { setProcessNotes({}, {}); }
  } reset;
  TempFolder folder;
  const std::string go = folder / "go";
  pid_t pid = -1;
  {
    Child left = start(helper({"tell-early", go}));
    ASSERT_TRUE(left.started()) << left.error();
    pid = left.pid();
  }
  EXPECT_TRUE(waitUntil([&] {
    reapFinished();
    return !heard.empty();
  }));
  EXPECT_EQ(::kill(pid, 0), 0);  // still running
  EXPECT_EQ(heard, std::vector<std::string>{"told while running\n"});
  std::ofstream(go) << "go\n";
  EXPECT_TRUE(waitUntil([&] {
    reapFinished();
    return ::kill(pid, 0) != 0;
  }));
  reapFinished();
  EXPECT_EQ(heard, std::vector<std::string>{"told while running\n"});
}

TEST(Process, FullExitCodesCrossTheFile) {
  struct Case {
    const char* label;
    int32_t code;
  };
  const Case cases[] = {
      {"zero", 0},           {"one", 1},
      {"largest byte", 255}, {"first beyond a byte", 256},
      {"a last page number", 1234}, {"large", 123456789},
      {"largest", INT32_MAX}, {"negative", -1},
      {"smallest", INT32_MIN},
  };
  for (const Case& c : cases) {
    ExitStatus status = run(helper({"exit", std::to_string(c.code)}));
    EXPECT_EQ(status.code, c.code) << c.label;
    EXPECT_TRUE(status.reported) << c.label;
    EXPECT_EQ(status.signal, 0) << c.label;
  }
}

TEST(Process, WithoutAReportTheEightBitStatusCounts) {
  ExitStatus status = run(helper({"unreported", "300"}));
  EXPECT_EQ(status.code, 300 & 0xFF);
  EXPECT_FALSE(status.reported);
}

TEST(Process, AReportThatDisagreesWithTheExitIsIgnored) {
  ExitStatus status = run(helper({"mismatch", "1000", "7"}));
  EXPECT_EQ(status.code, 7);
  EXPECT_FALSE(status.reported);
}

TEST(Process, ASignalIsNotAnExitCode) {
  ExitStatus status = run(helper({"crash"}));
  EXPECT_EQ(status.signal, SIGKILL);
  EXPECT_EQ(status.code, 128 + SIGKILL);
  EXPECT_FALSE(status.reported);
}

TEST(Process, ProgramsFromPathAndTheirStatus) {
  EXPECT_EQ(run(Command{{"true"}, {}, {}}).code, 0);
  EXPECT_EQ(run(Command{{"/bin/false"}, {}, {}}).code, 1);
}

TEST(Process, ArgumentsArriveAsTheyAreWithoutAShell) {
  TempFolder dir;
  const std::string out = dir / "dump.txt";
  const std::vector<std::string> tricky = {
      "two words", "\"quoted\"", "$(touch " + dir / "pwned" + ")", "a;b|c&d", "*", "",
      "\x84" "blank\x84" "bytes", "back\\slash"};
  std::vector<std::string> arguments = {"dump", out};
  arguments.insert(arguments.end(), tricky.begin(), tricky.end());
  ASSERT_EQ(run(helper(arguments)).code, 0);
  std::string expected;
  for (const std::string& argument : tricky) expected += "arg:" + argument + "\n";
  EXPECT_EQ(TempFolder::read(out).substr(0, expected.size()), expected);
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(Process, FolderEnvironmentAndDescriptors) {
  TempFolder dir;
  const std::string out = dir / "dump.txt";
  // A descriptor of ours without close-on-exec must not leak into the child.
  std::string marker = dir.write("leak-marker", "");
  int leaky = ::open(marker.c_str(), O_RDONLY);
  ASSERT_GE(leaky, 0);
  Command command = helper({"dump", out});
  command.workingFolder = dir.path();
  command.environment = {{"VEXO_TEST_VAR", "set for the child"}};
  ASSERT_EQ(run(command).code, 0);
  ::close(leaky);
  std::string text = TempFolder::read(out);
  EXPECT_NE(text.find("cwd:" + std::filesystem::canonical(dir.path()).string() + "\n"), std::string::npos);
  EXPECT_NE(text.find("var:set for the child\n"), std::string::npos);
  EXPECT_NE(text.find("exitfile:/"), std::string::npos);
  EXPECT_NE(text.find("fd:" + std::filesystem::canonical(out).string()), std::string::npos) << text;
  EXPECT_EQ(text.find("leak-marker"), std::string::npos) << text;
}

TEST(Process, AnInheritedExitCodeFileIsNotPassedOn) {
  TempFolder dir;
  std::string parentsFile = dir.write("parents-exit-code", "");
  ::setenv(kExitCodeFileVariable, parentsFile.c_str(), 1);
  const std::string out = dir / "dump.txt";
  std::string error = startDetached(helper({"dump", out}));
  ::unsetenv(kExitCodeFileVariable);
  ASSERT_EQ(error, "");
  ASSERT_TRUE(appears(out));
  ASSERT_TRUE(waitUntil([&] { return TempFolder::read(out).find("exitfile:") != std::string::npos; }));
  EXPECT_NE(TempFolder::read(out).find("exitfile:<unset>\n"), std::string::npos);
}

TEST(Process, StartFailuresNameTheProgram) {
  Child missing = start(Command{{"/nonexistent/Kestrun"}, {}, {}});
  EXPECT_FALSE(missing.started());
  EXPECT_NE(missing.error().find("/nonexistent/Kestrun"), std::string::npos);
  EXPECT_FALSE(missing.wait().has_value());

  Child noFolder = start(Command{{"true"}, "/nonexistent/folder", {}});
  EXPECT_FALSE(noFolder.started());
  EXPECT_NE(noFolder.error().find("/nonexistent/folder"), std::string::npos);

  EXPECT_FALSE(start(Command{}).started());
  EXPECT_NE(startDetached(Command{{"no-such-program-vexo"}, {}, {}}), "");
}

// The child ends only when the test lets it: after the caller's events have
// been pumped a few times, and after the caller has stopped waiting.
TEST(Process, WaitingPumpsTheCallersEvents) {
  TempFolder dir;
  const std::string go = dir / "go";
  Child child = start(helper({"await", go, "5"}));
  ASSERT_TRUE(child.started()) << child.error();
  int pumped = 0;
  std::optional<ExitStatus> status = child.wait([&] {
    if (++pumped == 5) std::ofstream(go) << "go\n";
    return true;
  }, 10ms);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 5);
  EXPECT_GE(pumped, 5);
}

TEST(Process, AWaitTheCallerEndsLeavesTheChildRunning) {
  TempFolder dir;
  const std::string go = dir / "go";
  Child child = start(helper({"await", go, "3"}));
  ASSERT_TRUE(child.started());
  int pumped = 0;
  EXPECT_FALSE(child.wait([&] { return ++pumped < 3; }, 5ms).has_value());
  EXPECT_FALSE(child.finished());
  std::ofstream(go) << "go\n";
  std::optional<ExitStatus> status = child.wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 3);
  EXPECT_TRUE(child.finished());
}

TEST(Process, StandardErrorIsKeptWhenAsked) {
  Command command = helper({"complain", "550 recipient refused", "5"});
  command.captureStandardError = true;
  Child child = start(command);
  ASSERT_TRUE(child.started()) << child.error();
  ASSERT_TRUE(child.wait().has_value());
  EXPECT_EQ(child.status()->code, 5);
  EXPECT_EQ(child.standardError(), "550 recipient refused\n");
  EXPECT_EQ(child.standardError(8), "refused\n");  // the end counts

  Child plain = start(helper({"unreported", "0"}));
  ASSERT_TRUE(plain.wait().has_value());
  EXPECT_EQ(plain.standardError(), "");
}

TEST(Process, TerminatingEndsAProgramEvenOneThatIgnoresSigterm) {
  TempFolder dir;
  const std::string ready = dir / "ready";
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    int signal;
  };
  const Case cases[] = {
      {"ends on SIGTERM", {"sleep", "60000"}, SIGTERM},
      {"ignores SIGTERM", {"stubborn", ready, "60000"}, SIGKILL},
  };
  for (const Case& c : cases) {
    Child child = start(helper(c.arguments));
    ASSERT_TRUE(child.started()) << child.error();
    // A stubborn child is asked to end once it ignores the request.
    if (c.signal == SIGKILL) {
      ASSERT_TRUE(appears(ready));
    }
    const auto start = std::chrono::steady_clock::now();
    std::optional<ExitStatus> status = child.terminate(300ms);
    // Far less than the child's own minute, however busy the machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << c.label;
    ASSERT_TRUE(status.has_value()) << c.label;
    EXPECT_EQ(status->signal, c.signal) << c.label;
    EXPECT_TRUE(child.finished()) << c.label;
  }
  Child done = start(helper({"unreported", "4"}));
  ASSERT_TRUE(done.wait().has_value());
  EXPECT_EQ(done.terminate()->code, 4);  // already ended: its own status
  EXPECT_FALSE(Child().terminate().has_value());
}

size_t filesIn(const std::string& folder) {
  size_t count = 0;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(folder, missing)) count += entry.exists() ? 1 : 0;
  return count;
}

// Where the children's exit-code and standard error files lie for the
// runtime folder `runtime`: a folder of the programs' own below it.
std::string childFilesOf(const TempFolder& runtime) { return runtime / "vexo-run/children"; }

TEST(Process, ExitCodeFilesAreRemovedOnceRead) {
  TempFolder runtime;
  const std::string saved = savedEnv("XDG_RUNTIME_DIR");
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  Child waited = start(helper({"sleep", "100", "1"}));
  Child left = start(helper({"sleep", "50"}));
  restoreEnv("XDG_RUNTIME_DIR", saved);
  ASSERT_TRUE(waited.started() && left.started());
  EXPECT_EQ(filesIn(childFilesOf(runtime)), 2u);
  ASSERT_TRUE(waited.wait().has_value());
  left = Child();  // left to run, reaped once it has ended
  EXPECT_TRUE(waitUntil([&] {
    reapFinished();
    return filesIn(childFilesOf(runtime)) == 0u;
  }));
}

// A starter killed before its child ended leaves its child's exit-code file:
// held by nothing, it goes with the next start in that runtime folder. While
// its starter lives it stays, as does any file of another name or held.
TEST(Process, ExitCodeFilesOfAKilledStarterGoWithTheNextStart) {
  TempFolder runtime;
  const std::string saved = savedEnv("XDG_RUNTIME_DIR");
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  vexo::testsupport::Child starter([&](vexo::testsupport::Child& self) {
    // The child ends at once; its starter, killed before it read the code,
    // never removes the file.
    Child child = start(helper({"sleep", "0"}));
    self.send(child.started() ? 'y' : 'n');
    self.receive();
    return 0;
  });
  ASSERT_EQ(starter.receive(), 'y');
  const std::string children = childFilesOf(runtime);
  const std::string others[] = {runtime.write("vexo-run/children/vexo-exit-notes", "mine"),
                                runtime.write("vexo-run/children/vexo-exit-AbC12", ""),
                                // The user's own files beside the programs' folder, under the very
                                // name shape of the children's files, are never theirs.
                                runtime.write("vexo-exit-AbC123", ""), runtime.write("vexo-stderr-Xy9Z01", "")};
  runtime.write("vexo-run/children/vexo-exit-HELD01", "");
  testing_support::InUseHolder held(runtime / "vexo-run/children/vexo-exit-HELD01");
  ASSERT_TRUE(held.holding());
  ASSERT_EQ(filesIn(children), 4u);
  // The starter lives: its file stays.
  EXPECT_EQ(run(Command{{"true"}, {}, {}}).code, 0);
  EXPECT_EQ(filesIn(children), 4u);
  starter.killNow();
  starter.reap();
  EXPECT_EQ(run(Command{{"true"}, {}, {}}).code, 0);
  restoreEnv("XDG_RUNTIME_DIR", saved);
  EXPECT_EQ(filesIn(children), 3u);
  for (const std::string& other : others) EXPECT_TRUE(std::filesystem::exists(other)) << other;
  EXPECT_TRUE(std::filesystem::exists(runtime / "vexo-run/children/vexo-exit-HELD01"));
}

// A file handed to a child stays held while the child runs, also once its
// starter has let go of it; the child's end releases it.
TEST(Process, AHeldFileHandedToAChildStaysHeldUntilItEnds) {
  TempFolder dir;
  const std::string file = dir.write("VCAB12.txt", "Client List   \r\n");
  paths::InUseLock hold(file);
  ASSERT_TRUE(hold.held()) << hold.error();
  Command command = helper({"await", dir / "done", "0"});
  command.heldFiles.push_back(hold.descriptor());
  Child child = start(command);
  ASSERT_TRUE(child.started()) << child.error();
  hold.release();
  EXPECT_TRUE(paths::isInUse(file));
  dir.write("done", "");
  ASSERT_TRUE(child.wait().has_value());
  EXPECT_FALSE(paths::isInUse(file));
}

TEST(Process, ChildrenLeftToRunAreReaped) {
  pid_t pid;
  {
    Child child = start(helper({"sleep", "50"}));
    ASSERT_TRUE(child.started());
    pid = child.pid();
  }  // left to run
  // Gone once it has ended, not a zombie.
  EXPECT_TRUE(waitUntil([&] {
    reapFinished();
    return ::kill(pid, 0) == -1 && errno == ESRCH;
  }));
}

TEST(Process, ReportingNeedsAFileFromTheParent) {
  ::unsetenv(kExitCodeFileVariable);
  EXPECT_FALSE(reportExitCode(5));
  TempFolder dir;
  ::setenv(kExitCodeFileVariable, (dir / "not-made-by-a-parent").c_str(), 1);
  EXPECT_FALSE(reportExitCode(5));  // never creates a file
  EXPECT_FALSE(std::filesystem::exists(dir / "not-made-by-a-parent"));
  std::string made = dir.write("made", "");
  ::setenv(kExitCodeFileVariable, made.c_str(), 1);
  EXPECT_TRUE(reportExitCode(-42));
  EXPECT_EQ(TempFolder::read(made), "-42\n");
  ::unsetenv(kExitCodeFileVariable);
}

TEST(Process, OpeningAFileInAConfiguredProgram) {
  TempFolder dir;
  std::string file = dir.write("Report 01.pdf", "%PDF");
  EXPECT_EQ(openInDefaultProgram(file, PROCESS_HELPER), "");
  EXPECT_TRUE(appears(file + ".opened"));
}

// A program that opened a file in its viewer and then ended while the viewer
// stays open leaves no exit-code file behind, and the viewer got no name of
// one: it is no program of ours.
TEST(Process, AViewerLeftOpenKeepsNoExitCodeFile) {
  TempFolder runtime;
  TempFolder dir;
  const std::string file = dir.write("report.txt.held", "a report");
  const std::string saved = savedEnv("XDG_RUNTIME_DIR");
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  const ExitStatus ended = run(helper({"open-and-end", file, PROCESS_HELPER}));
  restoreEnv("XDG_RUNTIME_DIR", saved);
  EXPECT_EQ(ended.code, 0);
  ASSERT_TRUE(waitUntil([&] { return TempFolder::read(file + ".opened").find("exitfile:") != std::string::npos; }));
  EXPECT_NE(TempFolder::read(file + ".opened").find("exitfile:<unset>\n"), std::string::npos)
      << TempFolder::read(file + ".opened");
  // The viewer is still open.
  EXPECT_FALSE(std::filesystem::exists(file + ".close"));
  EXPECT_EQ(filesIn(childFilesOf(runtime)), 0u);
  dir.write("report.txt.held.close", "");
}

// An installed opener takes every open, starting nothing, until its scope ends.
TEST(Process, AnInstalledOpenerTakesTheOpens) {
  TempFolder dir;
  std::string file = dir.write("guide.html", "<html>");
  RecordingOpener recording;
  {
    ScopedOpener scoped(recording);
    EXPECT_EQ(openInDefaultProgram(file, PROCESS_HELPER), "");
    recording.failure = "no browser";
    EXPECT_EQ(openInDefaultProgram(file), "no browser");
  }
  ASSERT_EQ(recording.opened.size(), 2u);
  EXPECT_EQ(recording.opened[0].file, file);
  EXPECT_EQ(recording.opened[0].program, PROCESS_HELPER);
  EXPECT_EQ(recording.opened[1].program, "");
  EXPECT_FALSE(std::filesystem::exists(file + ".opened"));
  EXPECT_EQ(openInDefaultProgram(file, PROCESS_HELPER), "");
  EXPECT_TRUE(appears(file + ".opened"));
}

}  // namespace
}  // namespace platform::process
