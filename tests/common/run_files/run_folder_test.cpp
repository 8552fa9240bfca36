/*
 * Checks how RunFolder picks the folder a run works in. A plain folder path is its own run folder.
 * A server location gets a folder of its own under XDG_RUNTIME_DIR/vexo-run/ that is the same on
 * every call, differs per location, does not show the location and lets only the user in. The
 * fixture points XDG_RUNTIME_DIR at a temporary folder for each test.
 */
#include "common/run_files/run_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/platform/temp_folder.h"

namespace vexo::common {
namespace {

// The runtime folder the test names, and back as it was afterwards.
class RunFolderTest : public ::testing::Test {
 protected:
  // Notes whether XDG_RUNTIME_DIR was set at all, so TearDown can restore it or unset it rather
  // than leave it pointing at this test's folder.
  void SetUp() override {
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    m_had = before != nullptr;
    if (m_had) m_before = before;
    ::setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1);
  }
  void TearDown() override {
    if (m_had) {
      ::setenv("XDG_RUNTIME_DIR", m_before.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  testing_support::TempFolder m_runtime;
  bool m_had = false;
  std::string m_before;
};

TEST_F(RunFolderTest, AFolderIsItsOwnRunFolder) { EXPECT_EQ(RunFolder("/srv/office/data"), "/srv/office/data"); }

TEST_F(RunFolderTest, AServerOfficeRunsInAPrivateLocalFolderOfItsOwn) {
  const std::string first = RunFolder("service=office");
  // rfind with position 0 matches only at the start, so this checks that the folder's path begins
  // with the runtime prefix.
  EXPECT_EQ(first.rfind(m_runtime.path() + "/vexo-run/", 0), 0u) << first;
  EXPECT_EQ(RunFolder("service=office"), first);  // the same for every program
  EXPECT_NE(RunFolder("postgresql://db.example-law.com/office"), first);
  EXPECT_EQ(first.find("office"), std::string::npos);  // the location is not shown
  struct stat info;
  ASSERT_EQ(::stat(first.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The 0777 mask keeps just the permission bits; 0700 means the owner alone may read, write or
  // enter.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(RunFolderTest, AFolderOthersMayEnterIsRefused) {
  const std::string folder = RunFolder("service=office");
  // Mode 0755 lets others enter, so the next call must throw rather than use the folder.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  EXPECT_THROW(RunFolder("service=office"), std::runtime_error);
}

}  // namespace
}  // namespace vexo::common
