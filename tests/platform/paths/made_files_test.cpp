// What killed writers leave and who removes it: only a hidden name a writer
// drew and noted before making it, only in the folder a run writes to, and a
// folder that does not answer is skipped, never waited on.
#include "platform/paths/made_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/paths/descriptor.h"
#include "platform/paths/files.h"
#include "platform/paths/staged_file.h"
#include "tests/platform/own_notes.h"
#include "tests/platform/temp_folder.h"

namespace platform::paths {
namespace {

using testing_support::HiddenFiles;
using testing_support::NamedStaging;
using testing_support::OwnNotes;
using testing_support::TempFolder;

// Runs `body` in a child process that is killed (SIGKILL) where the body
// raises it; true when it ended so.
bool KilledIn(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A writer to the name `n.txt` killed before its work is whole; then the
// user takes the name (a program of theirs opens it to write, with O_CREAT
// and no O_EXCL, and writes later), and a run writes another file of the
// folder. The user's file stays, whatever inode it got.
struct KilledAtNewName {
  const char* Name;
  std::function<void(const std::string& file)> Writer;  // raises SIGKILL at its moment
};

void PrintTo(const KilledAtNewName& k, std::ostream* os) { *os << k.Name; }

class InodeReused : public ::testing::TestWithParam<std::tuple<KilledAtNewName, bool>> {};

TEST_P(InodeReused, TheUsersFileAtTheNameIsKept) {
  const auto& [killed, named] = GetParam();
  NamedStaging staging(named);
  OwnNotes notes;
  TempFolder dir;
  const std::string file = dir / "n.txt";
  const auto writer = killed.Writer;
  ASSERT_TRUE(KilledIn([&] { writer(file); }));
  // Nothing stands at the new name: the report was not whole.
  EXPECT_FALSE(std::filesystem::exists(file));
  Fd users(::open(file.c_str(), O_WRONLY | O_CREAT, 0644));
  ASSERT_GE(users.get(), 0);
  std::string error;
  StagedFile next;
  ASSERT_TRUE(next.open(dir / "other.txt", StagedFile::Start::Empty, error)) << error;
  ASSERT_TRUE(next.write("other\r\n", error) && next.commit(error)) << error;
  ASSERT_TRUE(std::filesystem::exists(file)) << "the user's file was removed";
  ASSERT_EQ(::write(users.get(), "line\n", 5), 5);
  EXPECT_EQ(TempFolder::read(file), "line\n");
  EXPECT_EQ(HiddenFiles(dir.path()), std::vector<std::string>{});
  EXPECT_EQ(notes.Records(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, InodeReused,
    ::testing::Combine(
        ::testing::Values(KilledAtNewName{"AReportWhileItWrites",
                                          [](const std::string& file) {
                                            WriteLock lock(file);
                                            std::string error;
                                            StagedFile staged;
                                            if (lock.locked() &&
                                                staged.open(file, StagedFile::Start::Append, error) &&
                                                staged.write("a report\r\n", error)) {
                                              ::raise(SIGKILL);
                                            }
                                          }},
                          KilledAtNewName{"ASettingsWriteWhileLocked",
                                          [](const std::string& file) {
                                            WriteLock lock(file, WriteLock::Wait::UntilFree,
                                                           WriteLock::kSettingsWaitLimit);
                                            if (lock.locked()) ::raise(SIGKILL);
                                          }}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "Named" : "Unnamed");
    });

// A writer killed while its named staging file lives, in the folder
// `reports`: a run in another folder neither removes it nor looks at that
// folder; a run in `reports` does.
TEST(MadeFiles, ARunCleansOnlyTheFolderItWritesTo) {
  NamedStaging staging(true);
  OwnNotes notes;
  TempFolder dir;
  std::filesystem::create_directories(dir / "reports");
  std::filesystem::create_directories(dir / "elsewhere");
  ASSERT_TRUE(KilledIn([&] {
    std::string error;
    StagedFile staged;
    if (staged.open(dir / "reports/a.txt", StagedFile::Start::Empty, error) && staged.write("a\r\n", error)) {
      ::raise(SIGKILL);
    }
  }));
  ASSERT_EQ(HiddenFiles(dir / "reports").size(), 1u);
  ASSERT_EQ(notes.Records(), 1);
  std::string error;
  ASSERT_TRUE(writeFileAtomically(dir / "elsewhere/b.txt", "b\r\n", error)) << error;
  EXPECT_EQ(HiddenFiles(dir / "reports").size(), 1u);
  EXPECT_EQ(notes.Records(), 1);
  ASSERT_TRUE(writeFileAtomically(dir / "reports/c.txt", "c\r\n", error)) << error;
  EXPECT_EQ(HiddenFiles(dir / "reports"), std::vector<std::string>{});
  EXPECT_EQ(notes.Records(), 0);
}

// A record stays while its folder is away (renamed, as an unmounted share
// or stick is away from its path, or another folder under its path), and
// its file goes once the folder is back.
TEST(MadeFiles, ARecordStaysWhileItsFolderIsAway) {
  NamedStaging staging(true);
  OwnNotes notes;
  TempFolder dir;
  std::filesystem::create_directories(dir / "stick");
  ASSERT_TRUE(KilledIn([&] {
    std::string error;
    StagedFile staged;
    if (staged.open(dir / "stick/a.txt", StagedFile::Start::Empty, error) && staged.write("a\r\n", error)) {
      ::raise(SIGKILL);
    }
  }));
  const std::vector<std::string> left = HiddenFiles(dir / "stick");
  ASSERT_EQ(left.size(), 1u);
  std::filesystem::rename(dir / "stick", dir / "stick.away");
  EXPECT_EQ(removeFilesLeftByEndedWriters(), 0);  // no folder there
  std::filesystem::create_directories(dir / "stick");
  dir.write("stick/" + left.front(), "another folder's file\n");
  EXPECT_EQ(removeFilesLeftByEndedWriters(), 0);  // another folder there
  EXPECT_EQ(TempFolder::read(dir / ("stick/" + left.front())), "another folder's file\n");
  EXPECT_EQ(notes.Records(), 1);
  std::filesystem::remove_all(dir / "stick");
  std::filesystem::rename(dir / "stick.away", dir / "stick");
  EXPECT_EQ(removeFilesLeftByEndedWriters(), 1);
  EXPECT_EQ(HiddenFiles(dir / "stick"), std::vector<std::string>{});
  EXPECT_EQ(notes.Records(), 0);
}

// A folder whose look never ends (a mount whose server is gone) is given
// its limit and skipped, named, its record kept; the other folders are
// cleaned all the same, and a later sweep cleans it once it answers.
TEST(MadeFiles, ASweepSkipsAFolderThatDoesNotAnswer) {
  NamedStaging staging(true);
  OwnNotes notes;
  TempFolder dir;
  for (const char* folder : {"dead", "live"}) {
    std::filesystem::create_directories(dir / folder);
    ASSERT_TRUE(KilledIn([&] {
      std::string error;
      StagedFile staged;
      if (staged.open(dir / (std::string(folder) + "/a.txt"), StagedFile::Start::Empty, error)) ::raise(SIGKILL);
    }));
  }
  const std::string dead = dir / "dead";
  // Never answers: the look waits on a promise nobody keeps.
  auto never = std::make_shared<std::promise<void>>();
  auto hung = never->get_future().share();
  const FolderOpener opener = [dead, hung](const std::string& path) {
    if (path == dead) hung.wait();
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  };
  const auto started = std::chrono::steady_clock::now();
  const LeftFilesSweep sweep = sweepFilesLeftByEndedWriters(std::chrono::milliseconds(300), opener);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  EXPECT_EQ(sweep.removed, 1);
  EXPECT_EQ(sweep.skipped, std::vector<std::string>{dead});
  EXPECT_EQ(HiddenFiles(dir / "live"), std::vector<std::string>{});
  EXPECT_EQ(HiddenFiles(dead).size(), 1u);
  EXPECT_EQ(notes.Records(), 1);
  const LeftFilesSweep later = sweepFilesLeftByEndedWriters();
  EXPECT_EQ(later.removed, 1);
  EXPECT_TRUE(later.skipped.empty());
  EXPECT_EQ(HiddenFiles(dead), std::vector<std::string>{});
  never->set_value();  // the abandoned look ends, finding nothing left
}

}  // namespace
}  // namespace platform::paths
