#include "platform/paths/file_in_use.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "tests/platform/in_use_holder.h"
#include "tests/platform/recordengine/child_process.h"
#include "tests/platform/temp_folder.h"

namespace platform::paths {
namespace {

using testing_support::TempFolder;

TEST(InUseLock, AnotherProcessSeesTheFileInUseUntilTheHolderEnds) {
  TempFolder dir;
  const std::string file = dir.write("VTAB1201.SRT", "work");
  EXPECT_FALSE(isInUse(file));
  testing_support::InUseHolder holder(file);
  ASSERT_TRUE(holder.holding());
  EXPECT_TRUE(isInUse(file));
  holder.end();
  EXPECT_FALSE(isInUse(file));
}

TEST(InUseLock, AHolderInThisProcessCountsAndReleasingFreesTheFile) {
  TempFolder dir;
  const std::string file = dir.write("a.srt", "work");
  InUseLock lock(file);
  ASSERT_TRUE(lock.held());
  EXPECT_TRUE(isInUse(file));
  {
    // Another holder shares the lock; its end leaves the first one standing.
    InUseLock second(file);
    EXPECT_TRUE(second.held());
  }
  EXPECT_TRUE(isInUse(file));
  lock.release();
  EXPECT_FALSE(isInUse(file));
}

TEST(InUseLock, AMissingFileIsNeitherHeldNorInUse) {
  TempFolder dir;
  InUseLock lock(dir / "none.srt");
  EXPECT_FALSE(lock.held());
  EXPECT_NE(lock.error().find("none.srt"), std::string::npos);
  EXPECT_FALSE(isInUse(dir / "none.srt"));
}

// The hold lies beyond any data: a program that locks the file's content
// to write or read it (a whole-range lock of its own bytes, an flock) never
// meets it, while a hold is held.
TEST(InUseLock, NoProgramThatLocksTheContentMeetsTheHold) {
  TempFolder dir;
  const std::string file = dir.write("VCAB12.txt", std::string(4096, 'x'));
  InUseLock hold(file);
  ASSERT_TRUE(hold.held()) << hold.error();
  vexo::testsupport::Child other([&file](vexo::testsupport::Child&) {
    const int fd = ::open(file.c_str(), O_RDWR);
    struct flock content = {};
    content.l_type = F_WRLCK;
    content.l_whence = SEEK_SET;
    content.l_start = 0;
    content.l_len = 1 << 30;  // every byte the file may reach, and more
    const bool written = fd >= 0 && ::fcntl(fd, F_SETLK, &content) == 0;
    const bool shared = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    return written && shared ? 0 : 1;
  });
  EXPECT_EQ(other.reap(), 0);
}

// What a clean-up does with a file: it removes a plain file nothing holds
// (and the judge takes), and leaves a held one, a link, a pipe, a missing one.
TEST(RemoveUnheld, RemovesOnlyAPlainFileNothingHolds) {
  TempFolder dir;
  const auto always = [](int, const struct stat&) { return true; };
  const auto never = [](int, const struct stat&) { return false; };
  struct Case {
    const char* name;
    std::function<std::string(TempFolder&)> make;
    bool held;
    LeftoverJudge judge;
    Removal result;
  };
  const Case cases[] = {
      {"nobody's", [](TempFolder& d) { return d.write("a.txt", "x"); }, false, always, Removal::Removed},
      {"held by a run", [](TempFolder& d) { return d.write("b.txt", "x"); }, true, always, Removal::Held},
      {"not the judge's", [](TempFolder& d) { return d.write("c.txt", "x"); }, false, never, Removal::Kept},
      {"a link",
       [](TempFolder& d) {
         const std::string target = d.write("target.txt", "x");
         std::filesystem::create_symlink(target, d / "d.txt");
         return d / "d.txt";
       },
       false, always, Removal::Kept},
      {"a named pipe",
       [](TempFolder& d) {
         ::mkfifo((d / "e.txt").c_str(), 0600);
         return d / "e.txt";
       },
       false, always, Removal::Kept},
      {"missing", [](TempFolder& d) { return d / "f.txt"; }, false, always, Removal::Missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.make(dir);
    std::unique_ptr<testing_support::InUseHolder> holder;
    if (c.held) {
      holder = std::make_unique<testing_support::InUseHolder>(path);
      ASSERT_TRUE(holder->holding());
    }
    EXPECT_EQ(removeUnheld(path, c.judge), c.result);
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(path)),
              c.result != Removal::Removed && c.result != Removal::Missing);
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "target.txt"));
}

// A file made held is held from its making; its holder removes it only while
// the name still names it; a holder that finds its file gone says so.
TEST(CreateHeldFile, HeldFromItsMakingAndRemovedOnlyByItsHolder) {
  TempFolder dir;
  InUseLock hold;
  std::string error;
  ASSERT_EQ(createHeldFile(dir / "VCAB12.def", "claimed\n", hold, error), NewFile::Created) << error;
  EXPECT_TRUE(isInUse(dir / "VCAB12.def"));
  EXPECT_EQ(removeUnheld(dir / "VCAB12.def"), Removal::Held);
  InUseLock other;
  EXPECT_EQ(createHeldFile(dir / "VCAB12.def", "", other, error), NewFile::Exists);
  EXPECT_EQ(TempFolder::read(dir / "VCAB12.def"), "claimed\n");
  // Another file put under the name meanwhile is not the holder's to remove.
  std::filesystem::remove(dir / "VCAB12.def");
  dir.write("VCAB12.def", "the user's");
  EXPECT_FALSE(hold.namesHeldFile());
  EXPECT_FALSE(hold.removeFile());
  EXPECT_EQ(TempFolder::read(dir / "VCAB12.def"), "the user's");
  std::filesystem::remove(dir / "VCAB12.def");
  ASSERT_EQ(createHeldFile(dir / "VCAB12.def", "", hold, error), NewFile::Created);
  EXPECT_TRUE(hold.removeFile());
  EXPECT_FALSE(std::filesystem::exists(dir / "VCAB12.def"));
  // Holding a file by a name that is gone fails, naming the file.
  InUseLock gone(dir / "VCAB12.def");
  EXPECT_FALSE(gone.held());
  EXPECT_NE(gone.error().find("VCAB12.def"), std::string::npos);
}

}  // namespace
}  // namespace platform::paths
