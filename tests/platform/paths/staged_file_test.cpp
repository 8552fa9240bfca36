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
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/paths/append_note.h"
#include "platform/paths/descriptor.h"
#include "platform/paths/files.h"
#include "platform/paths/made_files.h"
#include "tests/platform/file_size_limit.h"
#include "tests/platform/own_notes.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unprivileged.h"
#include "tests/support/syscall_shim.h"

namespace platform::paths {
namespace {

using testing_support::HiddenFiles;
using testing_support::NamedStaging;
using testing_support::OwnNotes;
using testing_support::RunUnprivileged;
using testing_support::ShimSetting;
using testing_support::ShimStop;
using testing_support::TempFolder;

int FilesIn(const std::string& folder) {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// How many notes of appends in place there are.
int AppendNotes() {
  const std::string folder = appendNotesFolder();
  if (!std::filesystem::exists(folder)) return 0;
  return FilesIn(folder);
}

std::uint64_t InodeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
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

// A file that may be written but not read is not appended to: the note of
// its length could not know it again. It is refused at the open, whole.
TEST(StagedFile, AnAppendToAFileThatCannotBeReadIsRefusedAtTheOpen) {
  OwnNotes notes;
  TempFolder dir;
  const std::string writeOnly = dir.write("drop.txt", "kept\r\n");
  RunUnprivileged({dir.path()}, [&] {
    ASSERT_EQ(::chmod(writeOnly.c_str(), 0200), 0);
    std::string error;
    StagedFile staged;
    EXPECT_FALSE(staged.open(writeOnly, StagedFile::Start::Append, error));
    EXPECT_NE(error.find("it cannot be read"), std::string::npos) << error;
    ASSERT_EQ(::chmod(writeOnly.c_str(), 0600), 0);
    EXPECT_EQ(TempFolder::read(writeOnly), "kept\r\n");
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
// made; the file put in place has the old file's mode, or the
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
        // Stopped as it ends the report's writing, before it puts it in place.
        ::setenv("VEXO_SHIM_STOP", ShimStop("fsync", std::filesystem::path(file).filename()).c_str(), 1);
        std::string error;
        StagedFile staged;
        ::_exit(staged.open(file, start, error) && staged.write("new\r\n", error) && staged.commit(error) ? 0 : 1);
      }
      int status = 0;
      int stops = 0;
      for (;;) {
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        if (!WIFSTOPPED(status)) break;
        ++stops;
        EXPECT_FALSE(HiddenFiles(dir.path()).empty()) << file;
        for (const std::string& name : HiddenFiles(dir.path())) {
          struct stat st {};
          ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
          EXPECT_EQ(st.st_mode & 077, 0u) << name;
        }
        ::kill(pid, SIGCONT);
      }
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file;
      EXPECT_EQ(stops, 1) << file;
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 044, 044u) << file;  // 0644, or a new file's mode under the umask
    }
  }
}

// The ACL of `path` as its extended attribute holds it ("" for none).
std::string AclOf(const std::string& path) {
  char bytes[512];
  const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", bytes, sizeof bytes);
  return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
}

// Gives `path` an ACL with an entry for the user `uid` (read and write), on
// top of its mode `mode` (owner, group and others); false where the file
// system keeps no ACLs.
bool GiveAcl(const std::string& path, uid_t uid, mode_t mode) {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const std::uint32_t undefined = 0xffffffffu;
  const Entry entries[] = {{0x01, static_cast<std::uint16_t>((mode >> 6) & 7), undefined},
                           {0x02, 6, static_cast<std::uint32_t>(uid)},
                           {0x04, static_cast<std::uint16_t>((mode >> 3) & 7), undefined},
                           {0x10, 6, undefined},
                           {0x20, static_cast<std::uint16_t>(mode & 7), undefined}};
  std::string value(4, '\0');
  const std::uint32_t version = 2;
  std::memcpy(value.data(), &version, 4);
  value.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return ::setxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) == 0;
}

// A replaced file's successor keeps what its owner gave the old one: the
// mode and the ACL entries (a colleague who may write the report still may),
// with unnamed and with named staging.
TEST(StagedFile, AReplacedFileKeepsItsModeAndAcl) {
  OwnNotes notes;
  for (const bool named : {false, true}) {
    NamedStaging staging(named);
    TempFolder dir;
    const std::string file = dir.write("journal.txt", "old\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    if (!GiveAcl(file, 4242, 0640)) GTEST_SKIP() << "the file system keeps no ACLs";
    const std::string acl = AclOf(file);
    std::string error;
    StagedFile staged;
    ASSERT_TRUE(staged.open(file, StagedFile::Start::Empty, error)) << error;
    ASSERT_TRUE(staged.write("new\r\n", error) && staged.commit(error)) << error;
    EXPECT_EQ(TempFolder::read(file), "new\r\n");
    EXPECT_EQ(AclOf(file), acl) << (named ? "named" : "unnamed");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u) << "the ACL's mask shows as the group's bits";
  }
}

// An append adds to the file itself: it keeps its inode, mode and ACL
// entries. As root, another user (in the file's group) appends to a file of
// a third user in a shared folder (mode 1777), which keeps its owner and
// group too; the folder's stickiness would refuse putting another file in
// its place.
TEST(StagedFile, AnAppendKeepsTheFileItself) {
  OwnNotes notes;
  TempFolder dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);  // the other user passes through
  const std::string shared = dir / "shared";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string file = dir.write("shared/journal.txt", "old\r\n");
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  const bool acl = GiveAcl(file, 12345, 0664);
  const bool otherUser = ::geteuid() == 0;
  // The appender: the daemon user owns the file, nobody appends as a member
  // of its group.
  const passwd* nobody = otherUser ? ::getpwnam("nobody") : nullptr;
  if (otherUser) {
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(::chown(file.c_str(), 1, nobody->pw_gid), 0);
  }
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const std::string aclBefore = AclOf(file);
  const std::string state = dir / "state";
  std::filesystem::create_directory(state);
  ASSERT_EQ(::chmod(state.c_str(), 0700), 0);
  if (otherUser) ASSERT_EQ(::chown(state.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    if (otherUser && (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)) {
      ::_exit(3);
    }
    std::string error;
    WriteLock lock(file);
    StagedFile staged;
    const bool written = lock.locked() && staged.open(file, StagedFile::Start::Append, error) &&
                         staged.write("new\r\n", error) && staged.commit(error);
    if (!written) std::fprintf(stderr, "%s%s\n", error.c_str(), lock.error().c_str());
    ::_exit(written ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the append failed";
  EXPECT_EQ(TempFolder::read(file), "old\r\nnew\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  if (acl) {
    EXPECT_EQ(AclOf(file), aclBefore);
  }
  EXPECT_EQ(FilesIn(shared), 1);
  if (!otherUser) GTEST_LOG_(INFO) << "not root: the append by another user was not tried";
  if (!acl) GTEST_LOG_(INFO) << "the file system keeps no ACLs: they were not checked";
}

// An append goes into the file itself: a file with a second name (a hard
// link, say to a settings file) is refused, when it is opened or when a
// second name came meanwhile, and neither name changes.
TEST(StagedFile, AnAppendNeverWritesThroughASecondName) {
  for (const bool linkedBefore : {true, false}) {
    OwnNotes notes;
    TempFolder dir;
    const std::string settings = dir.write("Qcwfd.ini", "[Settings]\r\n");
    const std::string file = dir / "h.txt";
    if (linkedBefore) ASSERT_EQ(::link(settings.c_str(), file.c_str()), 0);
    if (!linkedBefore) dir.write("h.txt", "report 1\r\n");
    std::string error;
    StagedFile staged;
    bool written = staged.open(file, StagedFile::Start::Append, error);
    if (!linkedBefore) {
      ASSERT_TRUE(written) << error;
      ASSERT_EQ(::unlink(settings.c_str()), 0);
      ASSERT_EQ(::link(file.c_str(), settings.c_str()), 0);
      written = staged.write("report\r\n", error) && staged.commit(error);
    }
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("hard link"), std::string::npos) << error;
    const std::string before = linkedBefore ? "[Settings]\r\n" : "report 1\r\n";
    EXPECT_EQ(TempFolder::read(settings), before);
    EXPECT_EQ(TempFolder::read(file), before);
    EXPECT_EQ(AppendNotes(), 0);
  }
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
  const std::uint64_t inode = InodeOf(file);
  const int signal = EndingSignal([&] {
    std::string error;
    StagedFile staged;
    if (!staged.open(file, StagedFile::Start::Append, error) || !staged.write(std::string(1000, 'n'), error)) return;
    kill.Moment(staged, error);
  });
  ASSERT_EQ(signal, kill.Signal);
  // The part goes into the file itself: a kill may leave some of it there.
  const std::string left = TempFolder::read(file);
  ASSERT_EQ(left.substr(0, old.size()), old);
  EXPECT_EQ(left.find_first_not_of('n', old.size()), std::string::npos);
  ASSERT_EQ(HiddenFiles(dir.path()).size(), kLookAlikes.size() + (named ? kill.LeftNamed : kill.LeftUnnamed));
  // The next writer in the folder, of any file, cuts the file back and
  // removes what was noted, and only that.
  std::string error;
  StagedFile next;
  ASSERT_TRUE(next.open(dir / "other.txt", StagedFile::Start::Empty, error)) << error;
  next.abandon();
  EXPECT_EQ(TempFolder::read(file), old);
  EXPECT_EQ(InodeOf(file), inode);
  EXPECT_EQ(HiddenFiles(dir.path()).size(), kLookAlikes.size());
  ExpectLookAlikesKept(dir);
  EXPECT_EQ(notes.Records(), 0);
  EXPECT_EQ(AppendNotes(), 0);
}

// Stops just before the part goes into the file, to be killed there.
void StopBeforeThePartGoesIn(StagedFile& staged, std::string& error) {
  ::setenv("VEXO_SHIM_STOP", ShimStop("copy_file_range,pwrite", "journal.txt").c_str(), 1);
  staged.commit(error);
}

// Stops when the whole part is in the file, before it is on disk.
void StopWhenThePartIsIn(StagedFile& staged, std::string& error) {
  ::setenv("VEXO_SHIM_STOP", ShimStop("fsync", "journal.txt").c_str(), 1);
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
                          Kill{"BeforeItsPartGoesIn", StopBeforeThePartGoesIn, SIGKILL, 0, 1},
                          Kill{"WhileItsPartGoesIn",
                               [](StagedFile& staged, std::string& error) {
                                 // The limit's signal ends the process halfway through the append.
                                 const struct rlimit noCore {0, 0};
                                 ::setrlimit(RLIMIT_CORE, &noCore);
                                 ::signal(SIGXFSZ, SIG_DFL);
                                 const struct rlimit half {1500, 1500};
                                 ::setrlimit(RLIMIT_FSIZE, &half);
                                 staged.commit(error);
                               },
                               SIGXFSZ, 0, 1},
                          Kill{"WhenItsPartIsIn", StopWhenThePartIsIn, SIGKILL, 0, 1}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "Named" : "Unnamed");
    });

// An appender killed with its whole part in the file (not yet on disk): the
// file is cut back to its old length by the next writer in its folder (of
// it or of another file) or by the clean-up of Delete All, and keeps its
// inode; but not while the appender lives, and not when the file is no
// longer the one noted: replaced by another, cut shorter, or its old part
// written over since.
struct CutBack {
  const char* Name;
  // Changes the file after the kill; empty: nothing changes.
  std::function<void(const std::string& file)> Change;
  // The clean-up: the next writer, or Delete All's.
  std::function<void(const TempFolder& dir)> CleanUp;
  bool CutToOld;  // the file holds its old content afterwards
};

void PrintTo(const CutBack& c, std::ostream* os) { *os << c.Name; }

const auto kNextAppenderOfTheFile = [](const TempFolder& dir) {
  // An appender waits for the file's writers' lock (here: does not wait).
  WriteLock lock(dir / "journal.txt", WriteLock::Wait::No);
  if (!lock.locked()) return;
  std::string error;
  StagedFile next;
  ASSERT_TRUE(next.open(dir / "journal.txt", StagedFile::Start::Append, error)) << error;
  next.abandon();
};
const auto kNextWriterInTheFolder = [](const TempFolder& dir) {
  std::string error;
  StagedFile next;
  ASSERT_TRUE(next.open(dir / "other.txt", StagedFile::Start::Empty, error)) << error;
  next.abandon();
};
const auto kDeleteAll = [](const TempFolder&) { cutBackAppendsLeftByEndedWriters(); };

class KilledAppend : public ::testing::TestWithParam<CutBack> {};

TEST_P(KilledAppend, IsCutBackOnlyWhileTheFileIsTheOneNoted) {
  const CutBack& c = GetParam();
  OwnNotes notes;
  TempFolder dir;
  const std::string old(200000, 'o');
  const std::string file = dir.write("journal.txt", old);
  const std::uint64_t inode = InodeOf(file);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VEXO_SHIM_STOP", ShimStop("fsync", "journal.txt").c_str(), 1);
    std::string error;
    WriteLock lock(file);
    StagedFile staged;
    if (lock.locked() && staged.open(file, StagedFile::Start::Append, error) &&
        staged.write(std::string(200000, 'n'), error)) {
      staged.commit(error);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the writer ended without stopping";
  const std::string whole = old + std::string(200000, 'n');
  ASSERT_EQ(TempFolder::read(file), whole);
  // While the appender lives, nothing is cut.
  c.CleanUp(dir);
  EXPECT_EQ(TempFolder::read(file), whole);
  EXPECT_EQ(AppendNotes(), 1);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  if (c.Change) c.Change(file);
  const std::string before = TempFolder::read(file);
  c.CleanUp(dir);
  if (c.CutToOld) {
    EXPECT_EQ(TempFolder::read(file), old);
    EXPECT_EQ(InodeOf(file), inode);
  } else {
    EXPECT_EQ(TempFolder::read(file), before);
  }
  EXPECT_EQ(AppendNotes(), 0);
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    CleanUps, KilledAppend,
    ::testing::Values(
        CutBack{"ByTheNextAppenderOfTheFile", {}, kNextAppenderOfTheFile, true},
        CutBack{"ByTheNextWriterInItsFolder", {}, kNextWriterInTheFolder, true},
        CutBack{"ByDeleteAll", {}, kDeleteAll, true},
        CutBack{"NotWhenAnotherFileTookItsName",
                [](const std::string& file) {
                  const std::string other = file + ".new";
                  std::ofstream(other) << std::string(200000, 'o') << std::string(1000, 'u');
                  std::filesystem::rename(other, file);
                },
                kDeleteAll, false},
        CutBack{"NotWhenItWasCutShorter",
                [](const std::string& file) { std::filesystem::resize_file(file, 1000); }, kNextWriterInTheFolder,
                false},
        CutBack{"NotWhenItsOldPartWasWrittenOver",
                [](const std::string& file) {
                  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
                  out.seekp(199990);
                  out << "the user's";
                },
                kDeleteAll, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A run appending to a new name makes nothing there until its report is
// whole: killed just before it puts the report in place, it leaves nothing
// under the name, nor anything the next writer in the folder must clean.
TEST(StagedFile, AKilledAppendToANewNameLeavesNoFileThere) {
  OwnNotes notes;
  TempFolder dir;
  const std::string file = dir / "new.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VEXO_SHIM_STOP", ShimStop("linkat,renameat2", "new.txt").c_str(), 1);
    std::string error;
    WriteLock lock(file);
    StagedFile staged;
    if (lock.locked() && staged.open(file, StagedFile::Start::Append, error) &&
        staged.write(std::string(5000, 'n'), error)) {
      staged.commit(error);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the writer ended without stopping";
  EXPECT_FALSE(std::filesystem::exists(file));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  std::string error;
  StagedFile next;
  ASSERT_TRUE(next.open(dir / "other.txt", StagedFile::Start::Empty, error)) << error;
  next.abandon();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(FilesIn(dir.path()), 0);
  EXPECT_EQ(AppendNotes(), 0);
  EXPECT_EQ(notes.Records(), 0);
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
    ::setenv("VEXO_SHIM_STOP", ShimStop("fsync", c.File).c_str(), 1);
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
          ::setenv("VEXO_SHIM_STOP", ShimStop("linkat,renameat2,copy_file_range,pwrite", "a.txt").c_str(), 1);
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
