// The system's local notices: private folders refused when others could
// reach them, and a message from a socket to its listener.
#include "platform/localipc/local_ipc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/platform/temp_folder.h"

namespace platform::localipc {
namespace {

using std::chrono::milliseconds;
using testing_support::TempFolder;

constexpr auto kGenerous = std::chrono::seconds(60);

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
  TempFolder dir{TempFolder::ShortPath{}};  // a socket's path must fit its address
  LocalIpc& os = System();
  const std::string path = dir / "1.sock";
  std::string error;
  {
    const std::unique_ptr<Listener> listener = os.listen(path, error);
    ASSERT_TRUE(listener) << error;
    EXPECT_EQ(listener->receive(Clock::now(), 5), std::nullopt);
    // Both end as soon as the message is through; the bound only keeps a
    // fault from hanging the test.
    EXPECT_EQ(os.send(path, "hello", Clock::now() + kGenerous), Delivery::Taken);
    EXPECT_EQ(listener->receive(Clock::now() + kGenerous, 5), "hello");
    const auto names = os.entries(dir.path());
    EXPECT_NE(std::find(names.begin(), names.end(), "1.sock"), names.end());
  }
  EXPECT_FALSE(std::filesystem::exists(path)) << "a listener removes its socket";
  EXPECT_EQ(os.send(path, "hello", Clock::now() + milliseconds(100)), Delivery::Gone);
  EXPECT_FALSE(os.listen(dir / std::string(120, 'x'), error));
  EXPECT_EQ(error.substr(0, 16), "The socket name ");
}

// A sender that finds a socket file nobody listens on removes it. A listener
// that is still starting must never look like that: its socket file appears
// only once it takes connections, so a notice sent just then is not lost.
// Each round is a new program's socket; the sender keeps writing to every
// socket of the folder, as a turn-off does.
TEST(SystemLocalIpc, AListenerStartingWhileMessagesAreSentKeepsItsSocket) {
  TempFolder dir{TempFolder::ShortPath{}};  // a socket's path must fit its address
  LocalIpc& os = System();
  std::atomic<bool> done{false};
  std::thread sender([&] {
    while (!done)
      for (const std::string& name : os.entries(dir.path()))
        if (name.ends_with(".sock")) os.send(dir / name, "x", Clock::now());
  });
  for (int round = 0; round < 2000; ++round) {
    const std::string path = dir / (std::to_string(round) + ".sock");
    std::string error;
    const std::unique_ptr<Listener> listener = os.listen(path, error);
    if (!listener) {
      ADD_FAILURE() << error;
      break;
    }
    EXPECT_TRUE(std::filesystem::exists(path)) << "removed in round " << round;
    if (!std::filesystem::exists(path)) break;
  }
  done = true;
  sender.join();
  const auto names = os.entries(dir.path());
  EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.ends_with("~"); }));
}

}  // namespace
}  // namespace platform::localipc
