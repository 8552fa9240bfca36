#include "platform/paths/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "platform/paths/descriptor.h"
#include "tests/platform/own_notes.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unprivileged.h"
#include "tests/support/eventually.h"

namespace platform::paths {
namespace {

using testing_support::RunUnprivileged;
using testing_support::TempFolder;

TEST(ReadWholeFile, MissingIsNotAFailure) {
  TempFolder dir;
  FileRead read = readWholeFile(dir / "none.ini");
  EXPECT_EQ(read.status, FileRead::Status::Missing);
  EXPECT_TRUE(read.error.empty());
}

TEST(ReadWholeFile, ReadsEveryByte) {
  TempFolder dir;
  const std::string bytes("a\0b\r\n\xE9", 6);
  FileRead read = readWholeFile(dir.write("f.bin", bytes));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.bytes, bytes);
}

TEST(ReadWholeFile, AFolderIsAFailure) {
  TempFolder dir;
  FileRead read = readWholeFile(dir.path());
  EXPECT_EQ(read.status, FileRead::Status::Failed);
  EXPECT_NE(read.error.find(dir.path()), std::string::npos);
}

// A file the program keeps between runs is read as it was made; a link or
// a named pipe put under its name is refused at once, neither followed nor
// waited on (a pipe would hold the read until some writer came).
TEST(ReadOwnFile, ReadsTheFileAndNothingPutInItsPlace) {
  TempFolder dir;
  const std::string outside = dir.write("documents/private.txt", "the user's own\r\n");
  const std::string kept = dir.write(".report.txt.main", "the main report\r\n");
  FileRead read = readOwnFile(kept);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.bytes, "the main report\r\n");
  EXPECT_EQ(readOwnFile(dir / "none").status, FileRead::Status::Missing);

  const std::string linked = dir / ".linked.txt.main";
  std::filesystem::create_symlink(outside, linked);
  const std::string pipe = dir / ".pipe.txt.main";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& [path, said] : {std::pair{linked, "it is a link."}, std::pair{pipe, "it is not a regular file."}}) {
    read = readOwnFile(path);
    EXPECT_EQ(read.status, FileRead::Status::Failed) << path;
    EXPECT_TRUE(read.bytes.empty()) << path;
    EXPECT_NE(read.error.find(path + ": " + said), std::string::npos) << read.error;
  }
}

TEST(WriteFileAtomically, ReplacesAndKeepsPermissions) {
  TempFolder dir;
  std::string file = dir.write("registry.ini", "old");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(writeFileAtomically(file, "new", error)) << error;
  EXPECT_EQ(TempFolder::read(file), "new");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WriteFileAtomically, CreatesFoldersOnlyWhenAsked) {
  TempFolder dir;
  std::string error;
  EXPECT_FALSE(writeFileAtomically(dir / "a/b/c.ini", "x", error));
  EXPECT_NE(error.find("c.ini"), std::string::npos);
  EXPECT_TRUE(writeFileAtomically(dir / "a/b/c.ini", "x", error, true)) << error;
  EXPECT_EQ(TempFolder::read(dir / "a/b/c.ini"), "x");
}

TEST(WriteFileAtomically, ASymbolicLinkKeepsPointingToItsFile) {
  TempFolder dir;
  std::string real = dir.write("real/registry.ini", "old");
  std::filesystem::create_symlink(real, dir / "link.ini");
  std::string error;
  ASSERT_TRUE(writeFileAtomically(dir / "link.ini", "new", error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_EQ(TempFolder::read(real), "new");
}

TEST(WriteFileAtomically, AFailedWriteLeavesTheOldContent) {
  TempFolder dir;
  std::string file = dir.write("locked/registry.ini", "old");
  RunUnprivileged({dir.path()}, [&] {
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
    std::string error;
    EXPECT_FALSE(writeFileAtomically(file, "new", error));
    EXPECT_NE(error.find("registry.ini"), std::string::npos);
    EXPECT_EQ(TempFolder::read(file), "old");
  });
}

// --- WriteLock -------------------------------------------------------------------------

TEST(WriteLock, ASecondWriterThatWillNotWaitFindsItBusy) {
  TempFolder dir;
  const std::string file = dir / "fees.txt";
  {
    WriteLock first(file);
    ASSERT_TRUE(first.locked()) << first.error();
    WriteLock second(file, WriteLock::Wait::No);
    EXPECT_FALSE(second.locked());
    EXPECT_TRUE(second.busy());
    EXPECT_TRUE(second.error().empty());
  }
  WriteLock third(file, WriteLock::Wait::No);
  EXPECT_TRUE(third.locked());
  EXPECT_FALSE(third.busy());
}

// Nothing is made beside the file, nor at its name while no file stands
// there: a new name gets a file only when a writer puts its file in place.
TEST(WriteLock, NothingIsMadeBesideTheFile) {
  TempFolder dir;
  const std::string existing = dir.write("fees.txt", "a report\r\n");
  {
    WriteLock lock(existing);
    ASSERT_TRUE(lock.locked()) << lock.error();
    EXPECT_EQ(lock.lockPath(), existing);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
  EXPECT_EQ(TempFolder::read(existing), "a report\r\n");
  const std::string missing = dir / "new.txt";
  {
    WriteLock lock(missing);
    ASSERT_TRUE(lock.locked()) << lock.error();
    EXPECT_FALSE(std::filesystem::exists(missing));
    WriteLock second(missing, WriteLock::Wait::No);
    EXPECT_TRUE(second.busy());
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  {
    WriteLock lock(missing);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(missing, "written\r\n", error)) << error;
  }
  EXPECT_EQ(TempFolder::read(missing), "written\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// A writer that waited on a file its holder replaced, or removed, takes the
// lock on what stands under the name afresh: never two writers at once.
TEST(WriteLock, AWriterThatWaitedHoldsTheLockUnderTheName) {
  for (const bool replaced : {true, false}) {
    TempFolder dir;
    const std::string file = dir / "fees.txt";
    auto first = std::make_unique<WriteLock>(file);
    ASSERT_TRUE(first->locked());
    std::atomic<bool> secondHolds{false};
    std::atomic<bool> secondMayGo{false};
    std::thread second([&] {
      WriteLock lock(file);
      secondHolds = lock.locked();
      while (!secondMayGo) std::this_thread::yield();
    });
    if (replaced) {
      std::string error;
      ASSERT_TRUE(writeFileAtomically(file, "first\r\n", error)) << error;
    }
    first.reset();
    while (!secondHolds) std::this_thread::yield();
    WriteLock third(file, WriteLock::Wait::No);
    EXPECT_TRUE(third.busy());
    secondMayGo = true;
    second.join();
    EXPECT_EQ(std::filesystem::exists(file), replaced);
  }
}

// A writer that waits gives up at its limit, saying which file and why,
// and makes nothing.
TEST(WriteLock, AWaitEndsAtItsLimitSayingWhy) {
  TempFolder dir;
  const std::string file = dir / "registry.ini";
  WriteLock held(file);
  ASSERT_TRUE(held.locked());
  WriteLock waiting(file, WriteLock::Wait::UntilFree, std::chrono::milliseconds(200));
  EXPECT_FALSE(waiting.locked());
  EXPECT_FALSE(waiting.busy());
  EXPECT_NE(waiting.error().find(file), std::string::npos) << waiting.error();
  // What holds the lock, as it is: this process.
  EXPECT_NE(waiting.error().find("another program of yours (" + std::string(program_invocation_short_name) +
                                 ", process " + std::to_string(::getpid()) + "), which holds its lock"),
            std::string::npos)
      << waiting.error();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

// A program that locks the whole file (as an editor may lock a document
// it has open) holds a writer as another writer would: the wait ends at its
// limit saying what holds the lock, by its process, not "another user".
TEST(WriteLock, AWholeFileLockOfAnotherProgramIsNamedAsItIs) {
  TempFolder dir;
  const std::string file = dir.write("report.txt", "a report\r\n");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    struct flock whole = {};
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;
    const bool locked = fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0;
    [[maybe_unused]] const ssize_t said = ::write(ready[1], locked ? "y" : "n", 1);
    ::pause();
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(answer, 'y');
  WriteLock waiting(file, WriteLock::Wait::UntilFree, std::chrono::milliseconds(200));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_FALSE(waiting.locked());
  EXPECT_NE(waiting.error().find("another program (process " + std::to_string(pid) + " with a lock on the whole file)"),
            std::string::npos)
      << waiting.error();
}

// A named pipe, a device or a folder under the name is never opened for
// the lock nor waited for: the lock fails at once, naming it; a link put
// under the name after it was resolved is not followed.
TEST(WriteLock, NothingButAPlainFileIsLocked) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0666), 0);
  std::filesystem::create_directories(dir / "folder.txt");
  for (const std::string& path : {dir / "pipe.txt", dir / "folder.txt", std::string("/dev/null")}) {
    for (auto wait : {WriteLock::Wait::No, WriteLock::Wait::UntilFree}) {
      // In a process of its own: a lock that never returns fails the test
      // instead of hanging it.
      const pid_t pid = ::fork();
      if (pid == 0) {
        WriteLock lock(path, wait);
        const bool said = !lock.locked() && !lock.busy() && lock.error().find(path) != std::string::npos &&
                          lock.error().find("not a plain file") != std::string::npos;
        ::_exit(said ? 0 : 1);
      }
      int status = 0;
      EXPECT_EVENTUALLY(::waitpid(pid, &status, WNOHANG) == pid) << path;
      if (::kill(pid, 0) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
      }
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path;
    }
  }
}

// A writer killed while it holds the lock leaves nothing at a new name and
// nothing held: the next writer takes the lock at once; a file of the
// user's is never touched.
TEST(WriteLock, AWriterKilledWhileItHoldsTheLockLeavesNothing) {
  testing_support::OwnNotes notes;
  TempFolder dir;
  const std::string user = dir.write(".myapp.lock", "");
  const std::string written = dir.write("written.txt", "a report\r\n");
  const auto killedWhileLocking = [](const std::string& file) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      WriteLock lock(file);
      if (lock.locked()) ::raise(SIGKILL);
      ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  };
  for (const std::string& file : {dir / "new.txt", written}) {
    ASSERT_TRUE(killedWhileLocking(file));
    WriteLock next(file, WriteLock::Wait::No);
    EXPECT_TRUE(next.locked()) << file;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
  EXPECT_EQ(TempFolder::read(written), "a report\r\n");
  EXPECT_TRUE(std::filesystem::exists(user));
  EXPECT_EQ(notes.Records(), 0);
  // The lock file of a name nobody writes again goes with Delete All; one
  // a writer holds stays.
  ASSERT_TRUE(killedWhileLocking(dir / "once.txt"));
  WriteLock held(dir / "held.txt");
  ASSERT_TRUE(held.locked());
  const std::string locks = notes.Folder() + "/vexo/locks";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locks), {}), 2);
  EXPECT_EQ(removeLocksLeftByEndedWriters(), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locks), {}), 1);
  WriteLock again(dir / "held.txt", WriteLock::Wait::No);
  EXPECT_TRUE(again.busy());
}

// A reader's lock on the file (a shared or an exclusive flock, as tools take
// to read it; a lock on the bytes it reads) never holds a writer: the lock
// is taken at once and the file written.
struct ReadersLock {
  const char* Name;
  std::function<bool(int fd)> Take;
};

void PrintTo(const ReadersLock& r, std::ostream* os) { *os << r.Name; }

class ReaderHoldsTheFile : public ::testing::TestWithParam<ReadersLock> {};

TEST_P(ReaderHoldsTheFile, AWriterIsNotHeld) {
  TempFolder dir;
  for (const char* name : {"report.txt", "registry.ini"}) {
    const std::string file = dir.write(name, "what a reader reads\r\n");
    Fd reader(::open(file.c_str(), O_RDONLY));
    ASSERT_TRUE(GetParam().Take(reader.get()));
    const auto started = std::chrono::steady_clock::now();
    {
      WriteLock lock(file, WriteLock::Wait::No);
      EXPECT_TRUE(lock.locked()) << name << ": " << lock.error();
      std::string error;
      EXPECT_TRUE(writeFileAtomically(file, "new\r\n", error)) << error;
    }
    EXPECT_EQ(TempFolder::read(file), "new\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - started, WriteLock::kSettingsWaitLimit);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locks, ReaderHoldsTheFile,
    ::testing::Values(ReadersLock{"ASharedFlock", [](int fd) { return ::flock(fd, LOCK_SH) == 0; }},
                      ReadersLock{"AnExclusiveFlock", [](int fd) { return ::flock(fd, LOCK_EX) == 0; }},
                      ReadersLock{"AReadLockOnItsBytes",
                                  [](int fd) {
                                    struct flock lock {};
                                    lock.l_type = F_RDLCK;
                                    lock.l_whence = SEEK_SET;
                                    lock.l_len = 1 << 20;
                                    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
                                  }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A file made for a lock given up after its folder was renamed is removed
// from that folder, and nothing reaches the folder a link in its place
// leads to.
TEST(WriteLock, AFileMadeForTheLockGoesFromARenamedFolder) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "reports");
  std::filesystem::create_directories(dir / "documents");
  {
    WriteLock lock(dir / "reports/a.txt");
    ASSERT_TRUE(lock.locked()) << lock.error();
    std::filesystem::rename(dir / "reports", dir / "reports.old");
    std::filesystem::create_directory_symlink(dir / "documents", dir / "reports");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir / "reports.old"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "documents"));
}

// Only an empty file of one name that no writer holds is removed.
TEST(RemoveIfEmpty, TakesOnlyAnEmptyFileNobodyWrites) {
  TempFolder dir;
  EXPECT_TRUE(removeIfEmpty(dir.write("new.txt", "")));
  EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
  EXPECT_TRUE(removeIfEmpty(dir / "missing.txt"));
  EXPECT_FALSE(removeIfEmpty(dir.write("earlier.txt", "a report\r\n")));
  const std::string linked = dir.write("linked.txt", "");
  ASSERT_EQ(::link(linked.c_str(), (dir / "other-name.txt").c_str()), 0);
  EXPECT_FALSE(removeIfEmpty(linked));
  const std::string written = dir.write("written.txt", "");
  {
    WriteLock writer(written);
    EXPECT_FALSE(removeIfEmpty(written));
  }
  EXPECT_TRUE(std::filesystem::exists(linked));
  EXPECT_TRUE(std::filesystem::exists(written));
  EXPECT_FALSE(std::filesystem::exists(dir / ".written.txt.lock"));
}

// A name is claimed once: the second claim, a dangling link of that name
// and a folder that does not exist are told apart.
TEST(CreateNewFile, ClaimsANameOnlyOnce) {
  TempFolder dir;
  std::string error;
  EXPECT_EQ(createNewFile(dir / "VC1A2B.txt", "line\r\n", error), NewFile::Created) << error;
  EXPECT_EQ(TempFolder::read(dir / "VC1A2B.txt"), "line\r\n");
  EXPECT_EQ(createNewFile(dir / "VC1A2B.txt", "other", error), NewFile::Exists);
  EXPECT_EQ(TempFolder::read(dir / "VC1A2B.txt"), "line\r\n");
  std::filesystem::create_symlink(dir / "nowhere", dir / "link");
  EXPECT_EQ(createNewFile(dir / "link", "", error), NewFile::Exists);
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  EXPECT_EQ(createNewFile(dir / "missing/VC.txt", "", error), NewFile::Failed);
  EXPECT_NE(error.find("missing/VC.txt"), std::string::npos) << error;
}

// --- FolderAccess -------------------------------------------------------------------------

// A folder that cannot take a new file says why: missing, a file, closed
// to the user's search (itself, or a folder on the way, which is named), or
// not writable for the user.
TEST(FolderAccess, TellsMissingFromNotWritable) {
  TempFolder dir;
  dir.write("reports/.keep", "");
  dir.write("closed/reports/.keep", "");
  dir.write("plain.txt", "");
  EXPECT_EQ(folderAccess(dir / "reports"), FolderAccess::Writable);
  EXPECT_EQ(folderAccess(dir / "gone"), FolderAccess::Missing);
  EXPECT_EQ(folderAccess(dir / "gone/deeper"), FolderAccess::Missing);
  EXPECT_EQ(folderAccess(""), FolderAccess::Missing);
  EXPECT_EQ(folderAccess(dir / "plain.txt"), FolderAccess::NotAFolder);
  RunUnprivileged({dir.path()}, [&] {
    ASSERT_EQ(::chmod((dir / "reports").c_str(), 0555), 0);
    EXPECT_EQ(folderAccess(dir / "reports"), FolderAccess::NotWritable);
    EXPECT_EQ(unsearchableFolder(dir / "reports"), "");
    ASSERT_EQ(::chmod((dir / "closed").c_str(), 0600), 0);
    for (const std::string& folder : {dir / "closed", dir / "closed/reports"}) {
      EXPECT_EQ(folderAccess(folder), FolderAccess::NotSearchable) << folder;
      EXPECT_EQ(unsearchableFolder(folder), dir / "closed") << folder;
    }
  });
}

// ---- writeAll ---------------------------------------------------------------------------------

// More than a pipe holds at once: every byte arrives, in order, through
// the short writes a pipe gives.
TEST(WriteAll, WritesEveryByteThroughShortWrites) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string bytes(1 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
  });
  EXPECT_EQ(writeAll(fds[1], bytes), 0);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_TRUE(received == bytes);
}

TEST(WriteAll, AnswersTheErrnoOfTheFailedWrite) {
  EXPECT_EQ(writeAll(-1, "x"), EBADF);
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  EXPECT_EQ(writeAll(full, "x"), ENOSPC);
  ::close(full);
  EXPECT_EQ(writeAll(-1, ""), 0);  // nothing to write: nothing fails
}

}  // namespace
}  // namespace platform::paths
