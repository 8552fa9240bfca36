#include "platform/paths/file_in_use.h"

#include <gtest/gtest.h>

#include "tests/platform/in_use_holder.h"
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

}  // namespace
}  // namespace platform::paths
