// Files put in place whole: replaced by a rename, appended to by a join
// that is put in place by a rename too; what failures, full disks and kills leave behind, and
// the clean-up of what a killed writer left beside its target.
#include "platform/paths/staged_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/paths/files.h"
#include "tests/platform/file_size_limit.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unprivileged.h"

namespace platform::paths {
namespace {

using testing_support::RunUnprivileged;
using testing_support::TempFolder;

int FilesIn(const std::string& folder) {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// The hidden files beside the targets: staging files, join notes, locks.
std::vector<std::string> HiddenFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.') names.push_back(name);
  }
  return names;
}

std::uint64_t InodeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

// Runs `body` in a child process; the signal that ended it (0: it exited).
int EndingSignal(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(StagedFile, TheTargetHoldsTheOldContentUntilTheCommit) {
  TempFolder dir;
  const std::string file = dir.write("fees.txt", "first run\r\n");
  std::string error;
  StagedFile staged;
  ASSERT_TRUE(staged.open(file, StagedFile::Start::Append, error)) << error;
  ASSERT_TRUE(staged.write("second run\r\n", error)) << error;
  EXPECT_EQ(TempFolder::read(file), "first run\r\n");
  ASSERT_TRUE(staged.commit(error)) << error;
  EXPECT_FALSE(staged.isOpen());
  EXPECT_EQ(TempFolder::read(file), "first run\r\nsecond run\r\n");
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST(StagedFile, StartedEmptyItReplacesTheTargetWhole) {
  TempFolder dir;
  const std::string file = dir.write("fees.txt", "an old report that is longer\r\n");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  std::string error;
  StagedFile staged;
  ASSERT_TRUE(staged.open(file, StagedFile::Start::Empty, error)) << error;
  ASSERT_TRUE(staged.write("new\r\n", error));
  ASSERT_TRUE(staged.commit(error)) << error;
  EXPECT_EQ(TempFolder::read(file), "new\r\n");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(StagedFile, AnAbandonedOrDroppedFileLeavesTheTargetAsItWas) {
  TempFolder dir;
  const std::string file = dir.write("fees.txt", "old\r\n");
  std::string error;
  {
    StagedFile staged;
    ASSERT_TRUE(staged.open(file, StagedFile::Start::Append, error)) << error;
    ASSERT_TRUE(staged.write(std::string(200000, 'x'), error));
    EXPECT_EQ(FilesIn(dir.path()), 2);  // the staging file beside the target
  }  // a run that fails midway drops its file
  EXPECT_EQ(TempFolder::read(file), "old\r\n");
  StagedFile staged;
  ASSERT_TRUE(staged.open(dir / "new.txt", StagedFile::Start::Append, error)) << error;
  staged.abandon();
  EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST(StagedFile, AWriteErrorFailsTheCommitAndKeepsTheOldContent) {
  // A file size limit fails writes as a full disk does.
  TempFolder dir;
  const std::string file = dir.write("fees.txt", "old\r\n");
  std::string error;
  StagedFile staged;
  ASSERT_TRUE(staged.open(file, StagedFile::Start::Append, error)) << error;
  bool committed = staged.write(std::string(1000, 'x'), error);
  {
    testing_support::FileSizeLimit fullDisk(512);
    committed = committed && staged.commit(error);
  }
  EXPECT_FALSE(committed);
  EXPECT_NE(error.find("fees.txt"), std::string::npos) << error;
  EXPECT_EQ(staged.lastErrno(), EFBIG);
  EXPECT_EQ(TempFolder::read(file), "old\r\n");
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST(StagedFile, NonRegularTargetsAreRefusedWithoutWaiting) {
  TempFolder dir;
  const std::string pipe = dir / "report.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  std::filesystem::create_directories(dir / "folder.txt");
  for (const std::string& target : {pipe, dir / "folder.txt", std::string("/dev/null")}) {
    for (auto start : {StagedFile::Start::Append, StagedFile::Start::Empty}) {
      std::string error;
      StagedFile staged;
      EXPECT_FALSE(staged.open(target, start, error)) << target;
      EXPECT_NE(error.find(target), std::string::npos) << error;
    }
  }
  EXPECT_EQ(FilesIn(dir.path()), 2);
}

TEST(StagedFile, ALinkIsFollowedAndKept) {
  TempFolder dir;
  const std::string real = dir.write("real/fees.txt", "old\r\n");
  std::filesystem::create_symlink(real, dir / "link.txt");
  std::string error;
  StagedFile staged;
  ASSERT_TRUE(staged.open(dir / "link.txt", StagedFile::Start::Append, error)) << error;
  ASSERT_TRUE(staged.write("new\r\n", error));
  ASSERT_TRUE(staged.commit(error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
  EXPECT_EQ(TempFolder::read(real), "old\r\nnew\r\n");
}

TEST(StagedFile, AReadOnlyFileOrFolderIsRefused) {
  TempFolder dir;
  const std::string readOnly = dir.write("read-only.txt", "kept\r\n");
  const std::string inLocked = dir.write("locked/fees.txt", "kept\r\n");
  RunUnprivileged({dir.path()}, [&] {
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
    for (const std::string& target : {readOnly, inLocked, dir / "locked/new.txt"}) {
      std::string error;
      StagedFile staged;
      EXPECT_FALSE(staged.open(target, StagedFile::Start::Append, error)) << target;
      EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    }
    EXPECT_EQ(TempFolder::read(readOnly), "kept\r\n");
    EXPECT_EQ(TempFolder::read(inLocked), "kept\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "locked/new.txt"));
  });
}

TEST(StagedFile, AnAppendStagesOnlyTheNewPartAndJoinsItBesideTheFile) {
  TempFolder dir;
  const std::string old(300000, 'o');
  const std::string file = dir.write("journal.txt", old);
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  std::string error;
  StagedFile staged;
  ASSERT_TRUE(staged.open(file, StagedFile::Start::Append, error)) << error;
  ASSERT_TRUE(staged.write(std::string(100000, 'n'), error)) << error;
  const auto hidden = HiddenFiles(dir.path());
  ASSERT_EQ(hidden.size(), 1u);
  // While the run writes, the old content is not copied beside the file.
  EXPECT_EQ(std::filesystem::file_size(dir / hidden.front()), 100000u);
  ASSERT_TRUE(staged.commit(error)) << error;
  EXPECT_EQ(TempFolder::read(file), old + std::string(100000, 'n'));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

// The join puts a new file in place: a second name of the old one (a hard
// link, say to a settings file) keeps what it held.
TEST(StagedFile, AnAppendNeverWritesThroughASecondName) {
  TempFolder dir;
  const std::string settings = dir.write("Qcwfd.ini", "[Settings]\r\n");
  const std::string file = dir / "h.txt";
  ASSERT_EQ(::link(settings.c_str(), file.c_str()), 0);
  std::string error;
  StagedFile staged;
  ASSERT_TRUE(staged.open(file, StagedFile::Start::Append, error)) << error;
  ASSERT_TRUE(staged.write("report\r\n", error) && staged.commit(error)) << error;
  EXPECT_EQ(TempFolder::read(settings), "[Settings]\r\n");
  EXPECT_EQ(TempFolder::read(file), "[Settings]\r\nreport\r\n");
}

// A judged target: judged when opened and again when put in place, and held
// to the file the judgement saw. Whatever is put under its name meanwhile (a
// link to a settings file, another file, a second name of a settings file)
// fails the commit, and nothing is written: the settings file, what was put
// there and the folder stay as they are.
struct Change {
  const char* Name;
  // Changes the target `file` beside `settings`; empty: nothing changes.
  std::function<void(const std::string& file, const std::string& settings)> Make;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.Name; }

class JudgedTarget : public ::testing::TestWithParam<std::tuple<Change, StagedFile::Start>> {};

TEST_P(JudgedTarget, IsHeldToWhatTheJudgementSaw) {
  const auto& [change, start] = GetParam();
  TempFolder dir;
  const std::string settings = dir.write("Qcwfd.ini", "[Settings]\r\n");
  const std::string file = dir.write("report.txt", "earlier report\r\n");
  // The judge refuses the settings file, by any name.
  int judged = 0;
  auto judge = [&](const std::string& path) -> std::optional<std::string> {
    ++judged;
    struct stat named {}, kept {};
    if (::stat(path.c_str(), &named) == 0 && ::stat(settings.c_str(), &kept) == 0 && named.st_ino == kept.st_ino)
      return "The output " + path + " is a settings file.";
    return std::nullopt;
  };
  std::string error;
  StagedFile staged;
  staged.judgeWith(judge);
  ASSERT_TRUE(staged.open(file, start, error)) << error;
  EXPECT_EQ(judged, 1);
  ASSERT_TRUE(staged.write("new report\r\n", error)) << error;
  if (change.Make) change.Make(file, settings);
  const std::string there = std::filesystem::is_symlink(file) ? "" : TempFolder::read(file);
  const bool committed = staged.commit(error);
  EXPECT_EQ(judged, 2);
  EXPECT_EQ(TempFolder::read(settings), "[Settings]\r\n");
  if (!change.Make) {
    EXPECT_TRUE(committed) << error;
    EXPECT_EQ(TempFolder::read(file), start == StagedFile::Start::Append ? "earlier report\r\nnew report\r\n"
                                                                       : "new report\r\n");
    return;
  }
  EXPECT_FALSE(committed);
  EXPECT_NE(error.find(file), std::string::npos) << error;
  EXPECT_EQ(std::filesystem::is_symlink(file), there.empty());
  if (!there.empty()) {
    EXPECT_EQ(TempFolder::read(file), there);
  }
  EXPECT_EQ(FilesIn(dir.path()), 2);  // no staging file is left
}

INSTANTIATE_TEST_SUITE_P(
    Changes, JudgedTarget,
    ::testing::Combine(
        ::testing::Values(Change{"NothingChanged", {}},
                          Change{"ALinkToASettingsFile",
                                 [](const std::string& file, const std::string& settings) {
                                   std::filesystem::remove(file);
                                   std::filesystem::create_symlink(settings, file);
                                 }},
                          Change{"AnotherFile",
                                 [](const std::string& file, const std::string&) {
                                   std::ofstream(file + ".new", std::ios::binary) << "another file\r\n";
                                   std::filesystem::rename(file + ".new", file);
                                 }},
                          Change{"ASecondNameOfASettingsFile",
                                 [](const std::string& file, const std::string& settings) {
                                   std::filesystem::remove(file);
                                   std::filesystem::create_hard_link(settings, file);
                                 }}),
        ::testing::Values(StagedFile::Start::Empty, StagedFile::Start::Append)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).Name) +
             (std::get<1>(info.param) == StagedFile::Start::Empty ? "Replaced" : "Appended");
    });

TEST(StagedFile, AJudgedTargetThatIsRefusedWhenOpenedIsNotStaged) {
  TempFolder dir;
  const std::string file = dir.write("report.txt", "earlier report\r\n");
  std::string error;
  StagedFile staged;
  staged.judgeWith([](const std::string& path) -> std::optional<std::string> { return "No report to " + path; });
  EXPECT_FALSE(staged.open(file, StagedFile::Start::Append, error));
  EXPECT_EQ(error, "No report to " + file);
  EXPECT_FALSE(staged.isOpen());
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST(StagedFile, AJoinThatFailsIsCutBackAtOnce) {
  // The disk fills up while the new part is joined to the old content.
  TempFolder dir;
  const std::string file = dir.write("journal.txt", std::string(1000, 'o'));
  std::string error;
  StagedFile staged;
  ASSERT_TRUE(staged.open(file, StagedFile::Start::Append, error)) << error;
  bool committed = staged.write(std::string(1000, 'n'), error);
  {
    testing_support::FileSizeLimit fullDisk(1500);
    committed = committed && staged.commit(error);
  }
  EXPECT_FALSE(committed);
  EXPECT_EQ(staged.lastErrno(), EFBIG);
  EXPECT_NE(error.find("journal.txt"), std::string::npos) << error;
  EXPECT_EQ(TempFolder::read(file), std::string(1000, 'o'));
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

// A writer killed (kill -9, or the file size limit's signal) while it
// writes its part or while it joins it: the next writer of the same file
// finds the old content and nothing beside it.
struct Kill {
  const char* Name;
  std::function<void(StagedFile&, std::string&)> Moment;
  int Signal;
  std::size_t LeftBeside;  // staging files the kill leaves beside the file
};

void PrintTo(const Kill& k, std::ostream* os) { *os << k.Name; }

class StagedFileKilled : public ::testing::TestWithParam<Kill> {};

TEST_P(StagedFileKilled, LeavesTheOldContentToTheNextWriter) {
  TempFolder dir;
  const std::string old(1000, 'o');
  const std::string file = dir.write("journal.txt", old);
  const int signal = EndingSignal([&] {
    std::string error;
    StagedFile staged;
    if (!staged.open(file, StagedFile::Start::Append, error) || !staged.write(std::string(1000, 'n'), error)) return;
    GetParam().Moment(staged, error);
  });
  ASSERT_EQ(signal, GetParam().Signal);
  // Nobody ever sees a part of the join under the file's name.
  EXPECT_EQ(TempFolder::read(file), old);
  ASSERT_EQ(HiddenFiles(dir.path()).size(), GetParam().LeftBeside);
  // The next writer holds the file's lock and clears first.
  EXPECT_EQ(clearStagingLeftovers(file), static_cast<int>(GetParam().LeftBeside));
  EXPECT_EQ(TempFolder::read(file), old);
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StagedFileKilled,
    ::testing::Values(Kill{"WhileItWritesItsPart",
                           [](StagedFile& staged, std::string& error) {
                             staged.write(std::string(100000, 'n'), error);
                             ::raise(SIGKILL);
                           },
                           SIGKILL, 1},
                      Kill{"WhileItJoinsItsPart",
                           [](StagedFile& staged, std::string& error) {
                             // The limit's signal ends the process halfway through the join.
                             const struct rlimit noCore {0, 0};
                             ::setrlimit(RLIMIT_CORE, &noCore);
                             ::signal(SIGXFSZ, SIG_DFL);
                             const struct rlimit half {1500, 1500};
                             ::setrlimit(RLIMIT_FSIZE, &half);
                             staged.commit(error);
                           },
                           SIGXFSZ, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

// The test stop inside the join: a writer killed there leaves the old
// content under the file's name, also before any clean-up.
TEST(StagedFile, AWriterKilledInTheMiddleOfTheJoinLeavesTheOldContent) {
  TempFolder dir;
  const std::string old(200000, 'o');
  const std::string file = dir.write("journal.txt", old);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VEXO_TEST_STOP_IN_JOIN", "1", 1);
    std::string error;
    StagedFile staged;
    if (staged.open(file, StagedFile::Start::Append, error) && staged.write(std::string(200000, 'n'), error)) {
      staged.commit(error);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the writer ended without stopping in the join";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(TempFolder::read(file), old);
  EXPECT_EQ(clearStagingLeftovers(file), 2);
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

// A join's note says how long the file was and which file it was: only a
// part of the join is ever cut off.
struct Note {
  const char* Name;
  std::size_t SizeNow;     // the target's size when the note is found
  bool OtherFile;          // the target was replaced since the join began
  std::size_t SizeAfter;   // what the clean-up leaves
};

void PrintTo(const Note& n, std::ostream* os) { *os << n.Name; }

class JoinNote : public ::testing::TestWithParam<Note> {};

TEST_P(JoinNote, IsTakenBackOnlyWhereThePartIsIncomplete) {
  TempFolder dir;
  const std::string file = dir.write("journal.txt", std::string(GetParam().SizeNow, 'x'));
  const std::uint64_t inode = InodeOf(file) + (GetParam().OtherFile ? 1 : 0);
  // The join of a 500-byte part to the first 1000 bytes.
  dir.write(".journal.txt.Ab12Cd." + std::to_string(inode) + ".1000.joining", std::string(500, 'n'));
  EXPECT_EQ(clearStagingLeftovers(file), 1);
  EXPECT_EQ(std::filesystem::file_size(file), GetParam().SizeAfter);
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

INSTANTIATE_TEST_SUITE_P(Notes, JoinNote,
                         ::testing::Values(Note{"PartJoined", 1200, false, 1000},
                                           Note{"NothingJoined", 1000, false, 1000},
                                           Note{"AllJoined", 1500, false, 1500},
                                           Note{"FileReplacedSince", 1200, true, 1200}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StagingLeftovers, AWriterStillAtWorkKeepsItsFiles) {
  TempFolder dir;
  const std::string file = dir.write("journal.txt", "old\r\n");
  std::string error;
  StagedFile staged;
  ASSERT_TRUE(staged.open(file, StagedFile::Start::Append, error)) << error;
  ASSERT_TRUE(staged.write("new\r\n", error));
  // A killed writer's file of another target in the same folder goes.
  const std::string other = dir.write("other.txt", "");
  ASSERT_EQ(EndingSignal([&] {
              std::string childError;
              StagedFile left;
              if (left.open(other, StagedFile::Start::Empty, childError)) ::raise(SIGKILL);
            }),
            SIGKILL);
  EXPECT_EQ(HiddenFiles(dir.path()).size(), 2u);
  EXPECT_EQ(clearStagingLeftovers(file), 0);
  EXPECT_EQ(clearStagingLeftoversIn(dir.path()), 1);
  ASSERT_EQ(HiddenFiles(dir.path()).size(), 1u);
  ASSERT_TRUE(staged.commit(error)) << error;
  EXPECT_EQ(TempFolder::read(file), "old\r\nnew\r\n");
  EXPECT_EQ(FilesIn(dir.path()), 2);
}

}  // namespace
}  // namespace platform::paths
