// The system's local notices: private folders refused when others could
// reach them, and a message from a socket to its listener.
#include "platform/localipc/local_ipc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tests/platform/temp_folder.h"

namespace platform::localipc {
namespace {

using std::chrono::milliseconds;
using testing_support::TempFolder;

TEST(SystemLocalIpc, APrivateFolderIsMadeForThisUserAloneAndOthersAreRefused) {
  TempFolder dir;
  LocalIpc& os = System();
  std::string error;
  const std::string made = dir / "made";
  ASSERT_TRUE(os.privateFolder(made, error)) << error;
  struct stat st;
  ASSERT_EQ(::stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const std::string open = dir / "open";
  std::filesystem::create_directory(open);
  std::filesystem::permissions(open, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec);
  EXPECT_FALSE(os.privateFolder(open, error));
  EXPECT_EQ(error, "The folder " + open + " is not a private folder of this user; it is not used.");

  const std::string link = dir / "link";
  std::filesystem::create_directory_symlink(made, link);
  EXPECT_FALSE(os.privateFolder(link, error));
  EXPECT_EQ(error, "The folder " + link + " is not a private folder of this user; it is not used.");

  const std::string below = dir / "missing/below";
  EXPECT_FALSE(os.privateFolder(below, error));
  EXPECT_EQ(error.rfind("Cannot create the folder " + below + ": ", 0), 0u) << error;
}

TEST(SystemLocalIpc, AMessageReachesItsListenerAndAGoneOneIsRemoved) {
  TempFolder dir;
  LocalIpc& os = System();
  const std::string path = dir / "1.sock";
  std::string error;
  {
    const std::unique_ptr<Listener> listener = os.listen(path, error);
    ASSERT_TRUE(listener) << error;
    EXPECT_EQ(listener->receive(Clock::now(), 5), std::nullopt);
    EXPECT_EQ(os.send(path, "hello", Clock::now() + milliseconds(1000)), Delivery::Taken);
    EXPECT_EQ(listener->receive(Clock::now() + milliseconds(1000), 5), "hello");
    const auto names = os.entries(dir.path());
    EXPECT_NE(std::find(names.begin(), names.end(), "1.sock"), names.end());
  }
  EXPECT_FALSE(std::filesystem::exists(path)) << "a listener removes its socket";
  EXPECT_EQ(os.send(path, "hello", Clock::now() + milliseconds(100)), Delivery::Gone);
  EXPECT_FALSE(os.listen(dir / std::string(120, 'x'), error));
  EXPECT_EQ(error.substr(0, 16), "The socket name ");
}

}  // namespace
}  // namespace platform::localipc
