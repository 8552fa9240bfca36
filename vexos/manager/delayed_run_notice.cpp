#include "vexos/manager/delayed_run_notice.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/paths/files.h"
#include "platform/paths/paths.h"

namespace vexo::manager {

namespace {

using Clock = std::chrono::steady_clock;

std::string noticeText() { return std::string(kShutdownMessageName) + "\n" + kShutdownRequest + "\n"; }

// A folder only this user can enter: made with mode 0700, and refused when it
// is a link, belongs to someone else or lets others in.
bool privateFolder(const std::string& path, std::string& error) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "Cannot create the folder " + path + ": " + platform::paths::errnoText(errno) + ".";
    return false;
  }
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    error = "Cannot use the folder " + path + ": " + platform::paths::errnoText(errno) + ".";
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    error = "The folder " + path + " is not a private folder of this user; it is not used.";
    return false;
  }
  return true;
}

std::string hexHash(const std::string& text) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

std::string runtimeFolder(std::string& error) {
  std::string base = platform::paths::environment("XDG_RUNTIME_DIR");
  if (base.empty() || base.front() != '/') {
    base = "/tmp/vexo-runtime-" + std::to_string(::geteuid());
    if (!privateFolder(base, error)) return {};
  }
  return base;
}

bool sameUser(int fd) {
  struct ucred peer {};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until the deadline.
bool ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, remainingMs(deadline));
    if (n > 0) return (p.revents & events) != 0;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Sends the notice to one listener: true when it was taken.
bool notifyOne(const std::string& path, Clock::time_point deadline) {
  sockaddr_un address;
  if (!fillAddress(path, address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool sent = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
      ((errno == EAGAIN || errno == EINPROGRESS) && ready(fd, POLLOUT, deadline))) {
    if (sameUser(fd)) {
      const std::string text = noticeText();
      std::size_t done = 0;
      while (done < text.size() && ready(fd, POLLOUT, deadline)) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN) break;
        if (n > 0) done += static_cast<std::size_t>(n);
      }
      sent = done == text.size();
    }
  } else if (errno == ECONNREFUSED || errno == ENOENT) {
    ::unlink(path.c_str());  // its program has gone
  }
  ::close(fd);
  return sent;
}

}  // namespace

std::string NoticeFolder(const std::string& registryPath, std::string& error) {
  std::string base = runtimeFolder(error);
  if (base.empty()) return {};
  const std::string programs = platform::paths::join(base, "vexo-delayed-run");
  if (!privateFolder(programs, error)) return {};
  std::error_code ec;
  const std::string full = std::filesystem::weakly_canonical(std::filesystem::absolute(registryPath), ec).string();
  const std::string folder = platform::paths::join(programs, hexHash(ec ? registryPath : full));
  if (!privateFolder(folder, error)) return {};
  return folder;
}

TurnOffListener::TurnOffListener(const std::string& registryPath) {
  const std::string folder = NoticeFolder(registryPath, m_error);
  if (folder.empty()) return;
  const std::string path = platform::paths::join(folder, std::to_string(::getpid()) + ".sock");
  sockaddr_un address;
  if (!fillAddress(path, address)) {
    m_error = "The socket name " + path + " is too long.";
    return;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    m_error = "Cannot create a socket: " + platform::paths::errnoText(errno) + ".";
    return;
  }
  ::unlink(path.c_str());  // left by an earlier process of the same id
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
    m_error = "Cannot listen on " + path + ": " + platform::paths::errnoText(errno) + ".";
    ::close(fd);
    return;
  }
  m_fd = fd;
  m_path = path;
}

TurnOffListener::~TurnOffListener() {
  if (m_fd < 0) return;
  ::close(m_fd);
  ::unlink(m_path.c_str());
}

bool TurnOffListener::takeConnection() {
  const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return false;
  bool notice = false;
  if (sameUser(fd)) {
    // A sender writes its few bytes at once; one that stalls is dropped.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(300);
    const std::string expected = noticeText();
    std::string got;
    char buffer[128];
    while (got.size() < expected.size() && ready(fd, POLLIN, deadline)) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        break;
      }
      got.append(buffer, static_cast<std::size_t>(n));
    }
    notice = got == expected;
  }
  ::close(fd);
  return notice;
}

bool TurnOffListener::waitForNotice(std::chrono::milliseconds timeout) {
  if (m_fd < 0) return false;
  const Clock::time_point deadline = Clock::now() + timeout;
  do {
    if (ready(m_fd, POLLIN, deadline) && takeConnection()) return true;
  } while (Clock::now() < deadline);
  return false;
}

int SendTurnOffNotice(const std::string& registryPath, std::chrono::milliseconds timeout) {
  std::string error;
  const std::string folder = NoticeFolder(registryPath, error);
  if (folder.empty()) {
    std::fprintf(stderr, "delayed run: %s\n", error.c_str());
    return 0;
  }
  int told = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".sock") != 0) continue;
    if (notifyOne(platform::paths::join(folder, name), Clock::now() + timeout)) ++told;
  }
  ::closedir(dir);
  return told;
}

}  // namespace vexo::manager
