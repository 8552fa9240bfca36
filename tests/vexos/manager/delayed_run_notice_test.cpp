// The turn-off notification between VEXOS and a running delayed-run program:
// the protocol on the in-memory double (folders refused, programs gone or
// hung, other users), then end to end on the system's sockets.
#include "vexos/manager/delayed_run_notice.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/localipc/memory_local_ipc.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/eventually.h"

namespace vexo::manager {
namespace {

using std::chrono::milliseconds;
using testing_support::TempFolder;

// ---- The protocol on the in-memory double ------------------------------------------------------------------

class NoticeProtocol : public testing::Test {
 protected:
  // The in-memory double stands in for the system's folders and sockets; tests set its fields
  // (process, runtime) and call its helpers to plant sockets, hang a listener or refuse a folder
  // before the code under test looks.
  platform::localipc::MemoryLocalIpc os;
  // Listeners and senders meet only when they name the same settings path; the end-to-end test
  // ProgramsOfOtherSettingsAreNotTold shows another path telling nobody.
  const std::string registry = "/office/vexo/registry.ini";
  // Fails the test on any error text, so tests that expect a refusal call NoticeFolder directly to
  // read the error.
  std::string folder() {
    std::string error;
    const std::string path = NoticeFolder(registry, error, os);
    EXPECT_EQ(error, "");
    return path;
  }
  // Returns how many listeners were told; 300 ms is the wait passed to the send.
  int send() { return SendTurnOffNotice(registry, milliseconds(300), os); }
};

// Traces one send: the listener of process 4242 is told, the hung one of 4343 is not counted, the
// stale 99.sock is removed and notes.txt, not a socket, is left, so the count is 1.
TEST_F(NoticeProtocol, EveryListenerOfTheSettingsIsToldAndTheGoneOnesRemoved) {
  const std::string notices = folder();
  // rfind at position 0 is a prefix test: the folder lies under the user's runtime folder.
  EXPECT_EQ(notices.rfind("/run/user/1000/vexo-delayed-run/", 0), 0u) << notices;
  EXPECT_TRUE(os.folders().count("/run/user/1000/vexo-delayed-run"));
  TurnOffListener first(registry, os);
  ASSERT_TRUE(first.listening()) << first.error();
  // The socket is named after the double's process number, 4242 here.
  EXPECT_EQ(first.socketPath(), notices + "/4242.sock");
  // A new process number gives the second listener its own socket instead of the first one's name.
  os.process = 4343;
  TurnOffListener hung(registry, os);
  os.hang(hung.socketPath());
  os.leaveSocket(notices + "/99.sock");
  os.leaveSocket(notices + "/notes.txt");
  EXPECT_EQ(send(), 1);
  EXPECT_FALSE(os.socketExists(notices + "/99.sock"));
  EXPECT_TRUE(os.socketExists(notices + "/notes.txt")) << "only sockets are told";
  EXPECT_TRUE(first.waitForNotice(milliseconds(0)));
  // A hung listener is not counted and never receives the notice.
  EXPECT_FALSE(hung.waitForNotice(milliseconds(0)));
}

// Another user's connection must not count as the notice, nor keep the real notice behind it from
// arriving.
TEST_F(NoticeProtocol, AnotherUsersConnectionIsPassedOver) {
  TurnOffListener listener(registry, os);
  ASSERT_TRUE(listener.listening());
  os.connectAsOtherUser(listener.socketPath());
  EXPECT_FALSE(listener.waitForNotice(milliseconds(0)));
  os.connectAsOtherUser(listener.socketPath());
  // The send still counts the one listener although another user's connection waits ahead of it.
  EXPECT_EQ(send(), 1);
  EXPECT_TRUE(listener.waitForNotice(milliseconds(1000)));
}

// A relative runtime path is not used; the notice folder falls back to a per-user folder under
// /tmp, which NoticeFolder creates.
TEST_F(NoticeProtocol, WithoutARuntimeFolderThePrivateOneInTmpIsUsed) {
  os.runtime = "relative/run";
  EXPECT_EQ(folder().rfind("/tmp/vexo-runtime-1000/vexo-delayed-run/", 0), 0u);
  EXPECT_TRUE(os.folders().count("/tmp/vexo-runtime-1000"));
}

// A refused folder stops everything: an empty path, the refusal passed on unchanged as the error,
// a listener that is not listening and never sees a notice, and a send that tells nobody.
TEST_F(NoticeProtocol, AFolderThatIsNotPrivateIsNotUsed) {
  const std::string refusal =
      "The folder /run/user/1000/vexo-delayed-run is not a private folder of this user; it is not used.";
  os.refuseFolder("/run/user/1000/vexo-delayed-run", refusal);
  std::string error;
  EXPECT_EQ(NoticeFolder(registry, error, os), "");
  EXPECT_EQ(error, refusal);
  TurnOffListener listener(registry, os);
  EXPECT_FALSE(listener.listening());
  EXPECT_EQ(listener.error(), refusal);
  EXPECT_FALSE(listener.waitForNotice(milliseconds(0)));
  EXPECT_EQ(send(), 0);
}

// ---- End to end on the system's sockets ---------------------------------------------------------------------

class NoticeTest : public testing::Test {
 protected:
  // Each test gets its own temporary folder; the settings file is never created here, only its
  // path is passed.
  TempFolder dir;
  std::string registry = dir / "registry.ini";
};

TEST_F(NoticeTest, TheListenerOfTheSameSettingsTakesTheNotice) {
  TurnOffListener listener(registry);
  ASSERT_TRUE(listener.listening()) << listener.error();
  EXPECT_FALSE(listener.waitForNotice(milliseconds(0)));
  EXPECT_EQ(SendTurnOffNotice(registry), 1);
  // Taken: the notice is there to read, however busy the machine.
  EXPECT_TRUE(listener.waitForNotice(vexo::testsupport::kEventualLimit));
  // Its folder is the user's alone.
  struct stat st;
  // parent_path of the socket is the notice folder; st_mode & 077 keeps the group and other
  // permission bits, which must all be clear.
  ASSERT_EQ(::stat(std::filesystem::path(listener.socketPath()).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(NoticeTest, ProgramsOfOtherSettingsAreNotTold) {
  TurnOffListener listener(registry);
  ASSERT_TRUE(listener.listening()) << listener.error();
  // A listener of registry.ini is not counted for other-registry.ini, so the count is 0.
  EXPECT_EQ(SendTurnOffNotice(dir / "other-registry.ini"), 0);
  // A notice is written before the sending returns: none is waiting now.
  EXPECT_FALSE(listener.waitForNotice(milliseconds(0)));
}

// Raw text written straight to the listener's socket is not a notice; the 100 ms wait gives it
// time to arrive and still returns false.
TEST_F(NoticeTest, AnyOtherTextIsIgnored) {
  TurnOffListener listener(registry);
  ASSERT_TRUE(listener.listening()) << listener.error();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // strncpy stops one byte short, leaving the zero from the value-initialised address as the
  // terminator.
  std::strncpy(address.sun_path, listener.socketPath().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const char text[] = "QC_Message_Shutdown_KOVEL\nOpen the pod bay doors\n";
  // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test; sizeof text - 1 leaves out
  // the terminating NUL.
  ASSERT_EQ(::send(fd, text, sizeof text - 1, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof text - 1));
  ::close(fd);
  EXPECT_FALSE(listener.waitForNotice(milliseconds(100)));
}

// The listener's destructor removes its socket; a socket then bound and closed without listening
// stands for one left by a crash, and a send removes it while counting 0.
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
