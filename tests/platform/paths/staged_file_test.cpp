// Files put in place whole: replaced by a rename, appended to by a join
// that is put in place by a rename too; what failures, full disks and kills leave behind, and
// the clean-up of what a killed writer left beside its target.
#include "platform/paths/staged_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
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

// A case of a table whose cases each run replacing and appending: its
// name, then how the file is written.
template <typename Case>
std::string NameWithStart(const std::tuple<Case, StagedFile::Start>& param) {
  return std::string(std::get<0>(param).Name) +
         (std::get<1>(param) == StagedFile::Start::Empty ? "Replaced" : "Appended");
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
    [](const auto& info) { return NameWithStart(info.param); });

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
// part of the join is ever cut off, and only from the file the note was
// made for. An earlier version named the note, then wrote the part into the
// file itself: the note came to be before the file's last change, and what
// stands past the old length is the note's part. A note made afterwards
// (forged beside the file, whatever it holds and names) cuts nothing.
struct Note {
  const char* Name;
  std::size_t SizeNow;     // the target's size when the note is found
  bool OtherFile;          // the target was replaced since the join began
  bool MadeAfter;          // the note came to be after the file's last change
  char Joined;             // what stands past the old length ('n': the note's part)
  std::size_t SizeAfter;   // what the clean-up leaves
};

void PrintTo(const Note& n, std::ostream* os) { *os << n.Name; }

class JoinNote : public ::testing::TestWithParam<Note> {};

TEST_P(JoinNote, IsTakenBackOnlyWhereThePartIsIncomplete) {
  const Note& c = GetParam();
  TempFolder dir;
  const std::string file = dir.write("journal.txt", std::string(1000, 'x'));
  const std::uint64_t inode = InodeOf(file) + (c.OtherFile ? 1 : 0);
  const std::string note = ".journal.txt.Ab12Cd." + std::to_string(inode) + ".1000.joining";
  const auto joinInPlace = [&] {
    std::ofstream(file, std::ios::binary | std::ios::app) << std::string(c.SizeNow - 1000, c.Joined);
  };
  // The join of a 500-byte part to the first 1000 bytes.
  if (c.MadeAfter) {
    joinInPlace();
    // The file's last change lies well before the note's making.
    const struct timespec earlier[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), earlier, 0), 0);
    dir.write(note, std::string(500, 'n'));
  } else {
    dir.write(note, std::string(500, 'n'));
    joinInPlace();
    // Later still than the note, on a clock that ticks coarsely.
    const struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 2, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
  }
  EXPECT_EQ(clearStagingLeftovers(file), 1);
  EXPECT_EQ(std::filesystem::file_size(file), c.SizeAfter);
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, JoinNote,
    ::testing::Values(Note{"PartJoined", 1200, false, false, 'n', 1000},
                      Note{"NothingJoined", 1000, false, false, 'n', 1000},
                      Note{"AllJoined", 1500, false, false, 'n', 1500},
                      Note{"FileReplacedSince", 1200, true, false, 'n', 1200},
                      Note{"ForgedBesideAFileWrittenBefore", 1200, false, true, 'n', 1200},
                      Note{"ForgedWithAnotherPart", 1200, false, false, 'x', 1200}),
    [](const auto& info) { return std::string(info.param.Name); });

// A forged note of the earlier form beside a file of the folder: the next
// writer of any file there (its clean-up of the folder) cuts nothing.
TEST(JoinNote, AForgedNoteNeverCutsAnotherFile) {
  TempFolder dir;
  const std::string other = dir.write("other.txt", std::string(1000, 'r'));
  const struct timespec earlier[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), earlier, 0), 0);
  dir.write(".other.txt.Ab12Cd." + std::to_string(InodeOf(other)) + ".100.joining", std::string(2000, 'r'));
  clearStagingLeftoversIn(dir.path());
  std::string error;
  StagedFile staged;
  ASSERT_TRUE(staged.open(dir / "report.txt", StagedFile::Start::Empty, error)) << error;
  ASSERT_TRUE(staged.write("report\r\n", error) && staged.commit(error)) << error;
  EXPECT_EQ(TempFolder::read(other), std::string(1000, 'r'));
}

// A note of the earlier form that another user made, whose part the file's
// owner wrote past the noted length later (a predictable append): the note
// is not the owner's, so nothing is cut.
TEST(JoinNote, AnotherUsersNoteNeverCutsTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user takes root";
  TempFolder dir;
  const std::string file = dir.write("journal.txt", std::string(1000, 'x'));
  const std::string note = dir.write(".journal.txt.Ab12Cd." + std::to_string(InodeOf(file)) + ".1000.joining",
                                     std::string(500, 'n'));
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chown(note.c_str(), kNobody, kNobody), 0);
  std::ofstream(file, std::ios::binary | std::ios::app) << std::string(200, 'n');
  const struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 2, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
  clearStagingLeftovers(file);
  EXPECT_EQ(std::filesystem::file_size(file), 1200u);
}

// A writer stopped just before it puts its file in place (a report, an
// appended report, a settings file), while another process clears the
// folder: the writer still holds its staging file, so the clean-up leaves
// it, and the writer puts it in place when it goes on.
struct StoppedWriter {
  const char* Name;
  const char* File;
  std::function<bool(const std::string& file, std::string& error)> Write;
  const char* Expected;
};

void PrintTo(const StoppedWriter& w, std::ostream* os) { *os << w.Name; }

class StoppedBeforePlacing : public ::testing::TestWithParam<StoppedWriter> {};

TEST_P(StoppedBeforePlacing, KeepsItsFileThroughAnotherProcesssCleanUp) {
  const StoppedWriter& c = GetParam();
  TempFolder dir;
  const std::string file = dir.write(c.File, "old\r\n");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VEXO_TEST_STOP_BEFORE_PLACING", c.File, 1);
    std::string error;
    ::_exit(c.Write(file, error) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the writer ended without stopping";
  EXPECT_EQ(clearStagingLeftoversIn(dir.path()), 0);
  EXPECT_EQ(removeFreeLockFilesIn(dir.path()), 0);
  ::kill(pid, SIGCONT);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer lost its file";
  EXPECT_EQ(TempFolder::read(file), c.Expected);
  EXPECT_EQ(HiddenFiles(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Writers, StoppedBeforePlacing,
    ::testing::Values(StoppedWriter{"AReport", "report.txt",
                                    [](const std::string& file, std::string& error) {
                                      StagedFile staged;
                                      return staged.open(file, StagedFile::Start::Empty, error) &&
                                             staged.write("new\r\n", error) && staged.commit(error);
                                    },
                                    "new\r\n"},
                      StoppedWriter{"AnAppendedReport", "report.txt",
                                    [](const std::string& file, std::string& error) {
                                      StagedFile staged;
                                      return staged.open(file, StagedFile::Start::Append, error) &&
                                             staged.write("new\r\n", error) && staged.commit(error);
                                    },
                                    "old\r\nnew\r\n"},
                      StoppedWriter{"ASettingsFile", "registry.ini",
                                    [](const std::string& file, std::string& error) {
                                      WriteLock lock(file);
                                      return lock.locked() && writeFileAtomically(file, "[Settings]\r\n", error);
                                    },
                                    "[Settings]\r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A writer held to what a check saw at its name: a link put under the name
// after the check (to another report of the folder, to a file elsewhere),
// or in place of its folder, fails the open, and nothing is written; a
// report another run put in the file's place is a file like the one seen.
struct AfterTheCheck {
  const char* Name;
  // Changes what stands at `file`; `other` is a report of the same folder,
  // `outside` a file of another folder.
  std::function<void(const std::string& file, const std::string& other, const std::string& outside)> Make;
  bool Writes;
};

void PrintTo(const AfterTheCheck& a, std::ostream* os) { *os << a.Name; }

class HeldToTheCheck : public ::testing::TestWithParam<std::tuple<AfterTheCheck, StagedFile::Start>> {};

TEST_P(HeldToTheCheck, WritesOnlyWhatTheCheckSaw) {
  const auto& [change, start] = GetParam();
  TempFolder dir;
  const std::string file = dir.write("reports/a.txt", "earlier report\r\n");
  const std::string other = dir.write("reports/other.txt", "another report\r\n");
  const std::string outside = dir.write("documents/tt.txt", "the user's own\r\n");
  const PlaceSeen seen = seePlace(file);
  change.Make(file, other, outside);
  std::string error;
  StagedFile staged;
  staged.holdTo(seen);
  const bool written = staged.open(file, start, error) && staged.write("new report\r\n", error) && staged.commit(error);
  // (Renamed away with its folder, where the folder was swapped.)
  EXPECT_EQ(TempFolder::read(std::filesystem::exists(other) ? other : dir / "reports.old/other.txt"),
            "another report\r\n");
  EXPECT_EQ(TempFolder::read(outside), "the user's own\r\n");
  EXPECT_EQ(HiddenFiles(dir / "reports"), std::vector<std::string>{});
  EXPECT_EQ(HiddenFiles(dir / "documents"), std::vector<std::string>{});
  if (!change.Writes) {
    EXPECT_FALSE(written);
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_NE(error.find("after the run checked it"), std::string::npos) << error;
    return;
  }
  EXPECT_TRUE(written) << error;
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  EXPECT_NE(TempFolder::read(file).find("new report\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, HeldToTheCheck,
    ::testing::Combine(
        ::testing::Values(
            AfterTheCheck{"NothingChanged", [](const auto&, const auto&, const auto&) {}, true},
            AfterTheCheck{"ALinkToAnotherReportOfTheFolder",
                          [](const std::string& file, const std::string& other, const std::string&) {
                            std::filesystem::remove(file);
                            std::filesystem::create_symlink(other, file);
                          },
                          false},
            AfterTheCheck{"ALinkToAFileElsewhere",
                          [](const std::string& file, const std::string&, const std::string& outside) {
                            std::filesystem::remove(file);
                            std::filesystem::create_symlink(outside, file);
                          },
                          false},
            AfterTheCheck{"TheFolderSwappedForALink",
                          [](const std::string& file, const std::string&, const std::string& outside) {
                            const std::filesystem::path folder = std::filesystem::path(file).parent_path();
                            std::filesystem::rename(folder, folder.string() + ".old");
                            std::filesystem::create_directory_symlink(std::filesystem::path(outside).parent_path(),
                                                                      folder);
                            // The name the check saw, a file in the new place.
                            std::filesystem::copy_file(outside, file);
                          },
                          false},
            AfterTheCheck{"AnotherRunsReportInItsPlace",
                          [](const std::string& file, const std::string&, const std::string&) {
                            std::ofstream(file + ".new", std::ios::binary) << "another run's report\r\n";
                            std::filesystem::rename(file + ".new", file);
                          },
                          true}),
        ::testing::Values(StagedFile::Start::Empty, StagedFile::Start::Append)),
    [](const auto& info) { return NameWithStart(info.param); });

// What a check saw, handed to a process started later as text: a link to a
// file of another folder, named with spaces, colons and a line break, comes
// back as it was seen; text that is not such a line gives nothing.
TEST(PlaceText, ComesBackAsSeenAndNothingElseDoes) {
  TempFolder dir;
  const std::string outside = dir.write("documents/tt.txt", "the user's own\r\n");
  const std::string file = dir / "reports: 12\nmay.txt";
  std::filesystem::create_directories(dir / "reports: 12");
  const std::string linked = dir / "reports: 12/a 1:2.txt";
  std::filesystem::create_symlink(outside, linked);
  for (const std::string& path : {linked, file}) {
    const PlaceSeen seen = seePlace(path);
    EXPECT_EQ(placeFromText(placeText(seen)), seen) << placeText(seen);
  }
  const std::string good = placeText(seePlace(linked));
  for (const std::string& bad : {std::string(), std::string("1 1 2 3 4 5"), good.substr(0, good.size() - 1),
                                 good + "x", "2" + good.substr(1), "1 3" + good.substr(3),
                                 "1 1 2 3 4 5 99999999999999999999999:" + good.substr(good.find(':') + 1)}) {
    EXPECT_EQ(placeFromText(bad), std::nullopt) << bad;
  }
}

// The folder renamed away and a link put in its place while the writer
// writes: the commit fails, and neither the renamed folder nor the one the
// link leads to keeps a staging file.
TEST(HeldToTheCheck, AFolderSwappedWhileTheReportIsMadeKeepsNothingOfIt) {
  TempFolder dir;
  const std::string file = dir.write("reports/a.txt", "earlier report\r\n");
  const std::string outside = dir.write("documents/a.txt", "the user's own\r\n");
  std::string error;
  StagedFile staged;
  staged.holdTo(seePlace(file));
  ASSERT_TRUE(staged.open(file, StagedFile::Start::Empty, error)) << error;
  ASSERT_TRUE(staged.write("new report\r\n", error));
  std::filesystem::rename(dir / "reports", dir / "reports.old");
  std::filesystem::create_directory_symlink(dir / "documents", dir / "reports");
  EXPECT_FALSE(staged.commit(error));
  EXPECT_NE(error.find("its folder"), std::string::npos) << error;
  EXPECT_EQ(TempFolder::read(outside), "the user's own\r\n");
  EXPECT_EQ(TempFolder::read(dir / "reports.old/a.txt"), "earlier report\r\n");
  EXPECT_EQ(HiddenFiles(dir / "reports.old"), std::vector<std::string>{});
  EXPECT_EQ(HiddenFiles(dir / "documents"), std::vector<std::string>{});
}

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
