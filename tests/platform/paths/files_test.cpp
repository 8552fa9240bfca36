#include "platform/paths/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/platform/file_size_limit.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unprivileged.h"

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

// --- StagedFile ------------------------------------------------------------------------

int FilesIn(const std::string& folder) {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(StagedFile, TheTargetHoldsTheOldContentUntilTheCommit) {
  TempFolder dir;
  const std::string file = dir.write("fees.txt", "first run\r\n");
  std::string error;
  StagedFile staged;
  ASSERT_TRUE(staged.open(file, StagedFile::Start::WithOldContent, error)) << error;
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
    ASSERT_TRUE(staged.open(file, StagedFile::Start::WithOldContent, error)) << error;
    ASSERT_TRUE(staged.write(std::string(200000, 'x'), error));
    EXPECT_EQ(FilesIn(dir.path()), 2);  // the staging file beside the target
  }  // a run that fails midway drops its file
  EXPECT_EQ(TempFolder::read(file), "old\r\n");
  StagedFile staged;
  ASSERT_TRUE(staged.open(dir / "new.txt", StagedFile::Start::WithOldContent, error)) << error;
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
  ASSERT_TRUE(staged.open(file, StagedFile::Start::WithOldContent, error)) << error;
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
    for (auto start : {StagedFile::Start::WithOldContent, StagedFile::Start::Empty}) {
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
  ASSERT_TRUE(staged.open(dir / "link.txt", StagedFile::Start::WithOldContent, error)) << error;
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
      EXPECT_FALSE(staged.open(target, StagedFile::Start::WithOldContent, error)) << target;
      EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    }
    EXPECT_EQ(TempFolder::read(readOnly), "kept\r\n");
    EXPECT_EQ(TempFolder::read(inLocked), "kept\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "locked/new.txt"));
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

}  // namespace
}  // namespace platform::paths
