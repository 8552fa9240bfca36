// Files put in place whole: replaced, or appended to by a join that is put
// in place whole too; what failures, full disks and kills leave behind, on
// file systems that make files without a name and on those that cannot
// (named staging files, noted for the next writer), and that no clean-up
// takes a file by its name.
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

#include "platform/paths/descriptor.h"
#include "platform/paths/files.h"
#include "platform/paths/made_files.h"
#include "tests/platform/file_size_limit.h"
#include "tests/platform/own_notes.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unprivileged.h"

namespace platform::paths {
namespace {

using testing_support::OwnNotes;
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

// Runs `body` in a child process; the signal that ended it (0: it exited).
// A child that stops itself (a test stop) is killed there.
int EndingSignal(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// For the scope of a test: staging files are named, as on a file system
// that cannot make a file without one.
class NamedStaging {
 public:
  explicit NamedStaging(bool named = true) {
    if (named) ::setenv("VEXO_TEST_NAMED_STAGING", "1", 1);
  }
  ~NamedStaging() { ::unsetenv("VEXO_TEST_NAMED_STAGING"); }
  NamedStaging(const NamedStaging&) = delete;
  NamedStaging& operator=(const NamedStaging&) = delete;
};

// The user's own files that look like a writer's: staging files, lock
// files, join notes of earlier versions, kept reports. No writer and no
// clean-up ever takes one.
const std::vector<std::pair<std::string, std::string>> kLookAlikes = {
    {".journal.txt.Ab12Cd.staged", "the user's notes\n"},
    {".journal.txt.Ab12Cd34Ef56.staged", "the user's notes\n"},
    {".x.abc123.staged", "the user's own\n"},
    {".journal.txt.lock", ""},
    {".myapp.lock", ""},
    {".journal.txt.Ab12Cd.1.1000.joining", "a note\n"},
    {".notes.main", "the user's notes of 26 b\n"},
    {".project.main", ""}};

void PlantLookAlikes(const TempFolder& dir) {
  for (const auto& [name, bytes] : kLookAlikes) dir.write(name, bytes);
}

void ExpectLookAlikesKept(const TempFolder& dir) {
  for (const auto& [name, bytes] : kLookAlikes) {
    ASSERT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_EQ(TempFolder::read(dir / name), bytes) << name;
  }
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
    EXPECT_EQ(FilesIn(dir.path()), 1);  // the staging file has no name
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

// Where the staging file must be named, it holds only the new part while
// the run writes, and goes with the commit as the unnamed one does.
TEST(StagedFile, AnAppendStagesOnlyTheNewPartAndJoinsItBesideTheFile) {
  for (const bool named : {false, true}) {
    NamedStaging staging(named);
    OwnNotes notes;
    TempFolder dir;
    const std::string old(300000, 'o');
    const std::string file = dir.write("journal.txt", old);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    std::string error;
    StagedFile staged;
    ASSERT_TRUE(staged.open(file, StagedFile::Start::Append, error)) << error;
    ASSERT_TRUE(staged.write(std::string(100000, 'n'), error)) << error;
    const auto hidden = HiddenFiles(dir.path());
    ASSERT_EQ(hidden.size(), named ? 1u : 0u);
    // While the run writes, the old content is not copied beside the file.
    if (named) {
      EXPECT_EQ(std::filesystem::file_size(dir / hidden.front()), 100000u);
    }
    EXPECT_EQ(notes.Records(), named ? 1 : 0);
    ASSERT_TRUE(staged.commit(error)) << error;
    EXPECT_EQ(TempFolder::read(file), old + std::string(100000, 'n'));
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(FilesIn(dir.path()), 1);
    EXPECT_EQ(notes.Records(), 0);
  }
}

// A hidden staging file (where the file system cannot make one without a
// name, as on a share) is readable by the user alone while the report is
// made and joined; the file put in place has the old file's mode, or the
// usual one of a new file.
TEST(StagedFile, AHiddenCopyIsTheUsersAloneUntilItIsInPlace) {
  NamedStaging staging;
  OwnNotes notes;
  for (auto start : {StagedFile::Start::Empty, StagedFile::Start::Append}) {
    TempFolder dir;
    const std::string existing = dir.write("old.txt", "old\r\n");
    ASSERT_EQ(::chmod(existing.c_str(), 0644), 0);
    for (const std::string& file : {existing, dir / "new.txt"}) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::setenv("VEXO_TEST_STOP_BEFORE_PLACING", std::filesystem::path(file).filename().c_str(), 1);
        ::setenv("VEXO_TEST_STOP_IN_JOIN", "1", 1);
        std::string error;
        StagedFile staged;
        ::_exit(staged.open(file, start, error) && staged.write("new\r\n", error) && staged.commit(error) ? 0 : 1);
      }
      int status = 0;
      for (;;) {
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        if (!WIFSTOPPED(status)) break;
        for (const std::string& name : HiddenFiles(dir.path())) {
          struct stat st {};
          ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
          EXPECT_EQ(st.st_mode & 077, 0u) << name;
        }
        ::kill(pid, SIGCONT);
      }
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file;
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 044, 044u) << file;  // 0644, or a new file's mode under the umask
    }
  }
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
// writes its part, while it joins it, or while it puts its file in place:
// the file keeps its old content, and what the writer left beside it (only
// where it had to name its files, and in the moment of putting one in place)
// goes with the next writer of the user, while the user's own files of the
// same shapes stay.
struct Kill {
  const char* Name;
  std::function<void(StagedFile&, std::string&)> Moment;
  int Signal;
  std::size_t LeftUnnamed;  // hidden files the kill leaves beside the file
  std::size_t LeftNamed;    // the same where staging files are named
};

void PrintTo(const Kill& k, std::ostream* os) { *os << k.Name; }

class StagedFileKilled : public ::testing::TestWithParam<std::tuple<Kill, bool>> {};

TEST_P(StagedFileKilled, LeavesTheOldContentToTheNextWriter) {
  const Kill& kill = std::get<0>(GetParam());
  const bool named = std::get<1>(GetParam());
  NamedStaging staging(named);
  OwnNotes notes;
  TempFolder dir;
  PlantLookAlikes(dir);
  const std::string old(1000, 'o');
  const std::string file = dir.write("journal.txt", old);
  const int signal = EndingSignal([&] {
    std::string error;
    StagedFile staged;
    if (!staged.open(file, StagedFile::Start::Append, error) || !staged.write(std::string(1000, 'n'), error)) return;
    kill.Moment(staged, error);
  });
  ASSERT_EQ(signal, kill.Signal);
  // Nobody ever sees a part of the join under the file's name.
  EXPECT_EQ(TempFolder::read(file), old);
  ASSERT_EQ(HiddenFiles(dir.path()).size(), kLookAlikes.size() + (named ? kill.LeftNamed : kill.LeftUnnamed));
  // The next writer, of any file, removes what was noted, and only that.
  std::string error;
  StagedFile next;
  ASSERT_TRUE(next.open(dir / "other.txt", StagedFile::Start::Empty, error)) << error;
  next.abandon();
  EXPECT_EQ(TempFolder::read(file), old);
  EXPECT_EQ(HiddenFiles(dir.path()).size(), kLookAlikes.size());
  ExpectLookAlikesKept(dir);
  EXPECT_EQ(notes.Records(), 0);
}

// Stops where the joined file has its hidden name for the exchange, to be
// killed there.
void StopWhilePlacing(StagedFile& staged, std::string& error) {
  ::setenv("VEXO_TEST_STOP_WHILE_PLACING", "journal.txt", 1);
  staged.commit(error);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StagedFileKilled,
    ::testing::Combine(
        ::testing::Values(Kill{"WhileItWritesItsPart",
                               [](StagedFile& staged, std::string& error) {
                                 staged.write(std::string(100000, 'n'), error);
                                 ::raise(SIGKILL);
                               },
                               SIGKILL, 0, 1},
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
                               SIGXFSZ, 0, 2},
                          Kill{"WhileItPutsTheJoinInPlace", StopWhilePlacing, SIGKILL, 1, 2}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "Named" : "Unnamed");
    });

// The test stop inside the join: a writer killed there leaves the old
// content under the file's name, also before any clean-up.
TEST(StagedFile, AWriterKilledInTheMiddleOfTheJoinLeavesTheOldContent) {
  OwnNotes notes;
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
  EXPECT_EQ(FilesIn(dir.path()), 1);
  EXPECT_EQ(removeFilesLeftByEndedWriters(), 0);
}

// What a writer noted: the hidden name it drew, in the folder it noted
// (device and inode), is removed once the writer has ended; a file of the
// user's under a name of the same shape that nobody noted, a name in a
// folder put in the noted one's place, and what a writer that lives noted
// stay. No name but a hidden one of the writers' shape is ever noted.
TEST(MadeFiles, OnlyWhatAnEndedWriterNotedGoes) {
  OwnNotes notes;
  TempFolder dir;
  const std::string leftName = newHiddenName("a.txt");
  const std::string movedName = newHiddenName("c.txt");
  const std::string liveName = newHiddenName("d.txt");
  const std::string left = dir.write("reports/" + leftName, "left by a killed run\n");
  const std::string mine = dir.write("reports/" + newHiddenName("b.txt"), "the user's own\n");
  const std::string moved = dir.write("moved/" + movedName, "in a folder moved away\n");
  const std::string live = dir.write("reports/" + liveName, "a writer at work\n");
  const auto noteIn = [](const std::string& path, MadeFileNote& note) {
    Fd folder(::open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY));
    return note.note(folder.get(), std::filesystem::path(path).parent_path(), std::filesystem::path(path).filename());
  };
  {
    MadeFileNote userNamed;
    EXPECT_FALSE(noteIn(dir.write("reports/n.txt", ""), userNamed));
  }
  ASSERT_EQ(EndingSignal([&] {
              MadeFileNote a, c;
              if (noteIn(left, a) && noteIn(moved, c)) ::raise(SIGKILL);
            }),
            SIGKILL);
  EXPECT_EQ(notes.Records(), 2);
  // The noted folder renamed away, another of its name in its place.
  std::filesystem::rename(dir / "moved", dir / "moved.old");
  dir.write("moved/" + movedName, "the user's own\n");
  MadeFileNote working;
  ASSERT_TRUE(noteIn(live, working));
  EXPECT_EQ(removeFilesLeftByEndedWriters(), 1);
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_EQ(TempFolder::read(mine), "the user's own\n");
  EXPECT_EQ(TempFolder::read(dir / "reports/n.txt"), "");
  EXPECT_EQ(TempFolder::read(dir / ("moved/" + movedName)), "the user's own\n");
  EXPECT_EQ(TempFolder::read(dir / ("moved.old/" + movedName)), "in a folder moved away\n");
  EXPECT_EQ(TempFolder::read(live), "a writer at work\n");
  // The moved folder's record stays, for when it is back.
  EXPECT_EQ(notes.Records(), 2);
  working.forget();
  EXPECT_EQ(notes.Records(), 1);
}

// Writers and clean-ups take no file of the user's by the shape of its
// name: look-alikes of staging files, join notes, lock files and kept
// reports beside the files written stay whole.
TEST(StagedFile, NoWriterTakesAFileByTheShapeOfItsName) {
  for (const bool named : {false, true}) {
    NamedStaging staging(named);
    OwnNotes notes;
    TempFolder dir;
    PlantLookAlikes(dir);
    const std::string file = dir.write("journal.txt", "old\r\n");
    for (auto start : {StagedFile::Start::Empty, StagedFile::Start::Append}) {
      std::string error;
      StagedFile staged;
      ASSERT_TRUE(staged.open(file, start, error)) << error;
      ASSERT_TRUE(staged.write("new\r\n", error) && staged.commit(error)) << error;
      WriteLock lock(file);
      ASSERT_TRUE(lock.locked()) << lock.error();
      ASSERT_TRUE(writeFileAtomically(dir / "settings.ini", "[Settings]\r\n", error)) << error;
    }
    removeFilesLeftByEndedWriters();
    EXPECT_EQ(TempFolder::read(file), "new\r\nnew\r\n");
    ExpectLookAlikesKept(dir);
    EXPECT_EQ(HiddenFiles(dir.path()).size(), kLookAlikes.size());
  }
}

// A writer stopped just before it puts its file in place (a report, an
// appended report, a settings file), named as where the file system cannot
// make files without a name, while another process cleans up: the writer
// lives, so its files stay, and it puts its file in place when it goes on.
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
  NamedStaging staging;
  OwnNotes notes;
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
  ASSERT_FALSE(HiddenFiles(dir.path()).empty());
  EXPECT_EQ(removeFilesLeftByEndedWriters(), 0);
  EXPECT_FALSE(HiddenFiles(dir.path()).empty());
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
// file of another folder, named with spaces, colons and a line break, and
// an empty file the looker made come back as they were seen; text that is
// not such a line (a link or no file marked made) gives nothing.
TEST(PlaceText, ComesBackAsSeenAndNothingElseDoes) {
  TempFolder dir;
  const std::string outside = dir.write("documents/tt.txt", "the user's own\r\n");
  const std::string file = dir / "reports: 12\nmay.txt";
  std::filesystem::create_directories(dir / "reports: 12");
  const std::string linked = dir / "reports: 12/a 1:2.txt";
  std::filesystem::create_symlink(outside, linked);
  PlaceSeen made = seePlace(dir.write("reports: 12/made.txt", ""));
  made.made = true;
  for (const PlaceSeen& seen : {seePlace(linked), seePlace(file), made}) {
    EXPECT_EQ(placeFromText(placeText(seen)), seen) << placeText(seen);
  }
  PlaceSeen linkMade = seePlace(linked), missingMade = seePlace(file);
  linkMade.made = missingMade.made = true;
  const std::string good = placeText(seePlace(linked));
  for (const std::string& bad : {std::string(), std::string("1 1 2 3 4 5 0"), good.substr(0, good.size() - 1),
                                 good + "x", "2" + good.substr(1), "1 3" + good.substr(3), placeText(linkMade),
                                 placeText(missingMade),
                                 "1 1 2 3 4 5 0 99999999999999999999999:" + good.substr(good.find(':') + 1)}) {
    EXPECT_EQ(placeFromText(bad), std::nullopt) << bad;
  }
}

// Where the link put in place of a folder renamed away leads: another
// folder, or the renamed folder itself (the name still reaches a folder of
// that device and inode, but not under the name the run was given).
const std::vector<const char*> kSwappedFolderLinks = {"documents", "reports.old"};

// The folder renamed away and a link put in its place while the writer
// writes: the commit fails, and neither the renamed folder nor the one the
// link leads to keeps a staging file.
TEST(HeldToTheCheck, AFolderSwappedWhileTheReportIsMadeKeepsNothingOfIt) {
  for (const char* leadsTo : kSwappedFolderLinks) {
    TempFolder dir;
    const std::string file = dir.write("reports/a.txt", "earlier report\r\n");
    const std::string outside = dir.write("documents/a.txt", "the user's own\r\n");
    std::string error;
    StagedFile staged;
    staged.holdTo(seePlace(file));
    ASSERT_TRUE(staged.open(file, StagedFile::Start::Empty, error)) << error;
    ASSERT_TRUE(staged.write("new report\r\n", error));
    std::filesystem::rename(dir / "reports", dir / "reports.old");
    std::filesystem::create_directory_symlink(dir / leadsTo, dir / "reports");
    EXPECT_FALSE(staged.commit(error)) << "a link to " << leadsTo;
    EXPECT_NE(error.find("its folder"), std::string::npos) << error;
    EXPECT_EQ(TempFolder::read(outside), "the user's own\r\n");
    EXPECT_EQ(TempFolder::read(dir / "reports.old/a.txt"), "earlier report\r\n");
    EXPECT_EQ(HiddenFiles(dir / "reports.old"), std::vector<std::string>{});
    EXPECT_EQ(HiddenFiles(dir / "documents"), std::vector<std::string>{});
  }
}

// The folder renamed away and a link put in its place in the moment the
// report takes the file's place: the report goes back out of the folder
// renamed away, which keeps its old file and nothing else, the commit fails
// saying so, and nothing reaches where the link leads (another folder, or
// the renamed folder itself).
TEST(HeldToTheCheck, AFolderSwappedWhileTheReportIsPutInPlaceKeepsNothingOfIt) {
  for (const char* leadsTo : kSwappedFolderLinks) {
    for (const bool existing : {true, false}) {
      for (auto start : {StagedFile::Start::Empty, StagedFile::Start::Append}) {
        TempFolder dir;
        std::filesystem::create_directories(dir / "reports");
        const std::string file = dir / "reports/a.txt";
        if (existing) dir.write("reports/a.txt", "earlier report\r\n");
        const std::string outside = dir.write("documents/a.txt", "the user's own\r\n");
        const pid_t pid = ::fork();
        if (pid == 0) {
          ::setenv("VEXO_TEST_STOP_WHILE_PLACING", "a.txt", 1);
          std::string error;
          StagedFile staged;
          staged.holdTo(seePlace(file));
          const bool written =
              staged.open(file, start, error) && staged.write("new report\r\n", error) && staged.commit(error);
          ::_exit(written ? 0 : error.find("while the report was put in place") != std::string::npos ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the writer ended without stopping";
        std::filesystem::rename(dir / "reports", dir / "reports.old");
        std::filesystem::create_directory_symlink(dir / leadsTo, dir / "reports");
        ::kill(pid, SIGCONT);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
            << "a link to " << leadsTo << ", existing " << existing;
        EXPECT_EQ(TempFolder::read(outside), "the user's own\r\n");
        EXPECT_EQ(FilesIn(dir / "documents"), 1);
        EXPECT_EQ(FilesIn(dir / "reports.old"), existing ? 1 : 0);
        if (existing) {
          EXPECT_EQ(TempFolder::read(dir / "reports.old/a.txt"), "earlier report\r\n");
        }
      }
    }
  }
}

// A writer at work keeps its named staging file through the clean-up of
// another writer, while what a killed writer of another file left goes.
TEST(StagingLeftovers, AWriterStillAtWorkKeepsItsFiles) {
  NamedStaging staging;
  OwnNotes notes;
  TempFolder dir;
  const std::string file = dir.write("journal.txt", "old\r\n");
  std::string error;
  StagedFile staged;
  ASSERT_TRUE(staged.open(file, StagedFile::Start::Append, error)) << error;
  ASSERT_TRUE(staged.write("new\r\n", error));
  const std::string other = dir.write("other.txt", "");
  ASSERT_EQ(EndingSignal([&] {
              std::string childError;
              StagedFile left;
              if (left.open(other, StagedFile::Start::Empty, childError)) ::raise(SIGKILL);
            }),
            SIGKILL);
  EXPECT_EQ(HiddenFiles(dir.path()).size(), 2u);
  EXPECT_EQ(removeFilesLeftByEndedWriters(), 1);
  ASSERT_EQ(HiddenFiles(dir.path()).size(), 1u);
  ASSERT_TRUE(staged.commit(error)) << error;
  EXPECT_EQ(TempFolder::read(file), "old\r\nnew\r\n");
  EXPECT_EQ(FilesIn(dir.path()), 2);
  EXPECT_EQ(notes.Records(), 0);
}

}  // namespace
}  // namespace platform::paths
