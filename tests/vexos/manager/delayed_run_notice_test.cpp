// The turn-off notification between VEXOS and a running delayed-run program.
#include "vexos/manager/delayed_run_notice.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/platform/temp_folder.h"

namespace vexo::manager {
namespace {

using std::chrono::milliseconds;
using testing_support::TempFolder;

class NoticeTest : public testing::Test {
 protected:
  TempFolder dir;
  std::string registry = dir / "registry.ini";
};

TEST_F(NoticeTest, TheListenerOfTheSameSettingsTakesTheNotice) {
  TurnOffListener listener(registry);
  ASSERT_TRUE(listener.listening()) << listener.error();
  EXPECT_FALSE(listener.waitForNotice(milliseconds(0)));
  EXPECT_EQ(SendTurnOffNotice(registry), 1);
  EXPECT_TRUE(listener.waitForNotice(milliseconds(2000)));
  // Its folder is the user's alone.
  struct stat st;
  ASSERT_EQ(::stat(std::filesystem::path(listener.socketPath()).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(NoticeTest, ProgramsOfOtherSettingsAreNotTold) {
  TurnOffListener listener(registry);
  ASSERT_TRUE(listener.listening()) << listener.error();
  EXPECT_EQ(SendTurnOffNotice(dir / "other-registry.ini"), 0);
  EXPECT_FALSE(listener.waitForNotice(milliseconds(50)));
}

TEST_F(NoticeTest, AnyOtherTextIsIgnored) {
  TurnOffListener listener(registry);
  ASSERT_TRUE(listener.listening()) << listener.error();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, listener.socketPath().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const char text[] = "QC_Message_Shutdown_KOVEL\nOpen the pod bay doors\n";
  ASSERT_EQ(::send(fd, text, sizeof text - 1, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof text - 1));
  ::close(fd);
  EXPECT_FALSE(listener.waitForNotice(milliseconds(100)));
}

TEST_F(NoticeTest, TheSocketOfAProgramThatHasGoneIsRemoved) {
  std::string path;
  {
    TurnOffListener listener(registry);
    ASSERT_TRUE(listener.listening()) << listener.error();
    path = listener.socketPath();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  // One left behind by a crash: nobody listens on it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(SendTurnOffNotice(registry), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace vexo::manager
