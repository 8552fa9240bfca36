// The system's local notices: POSIX folders and Unix-domain sockets, errno
// turned into the texts of the errors here and nowhere else.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/localipc/local_ipc.h"
#include "platform/paths/descriptor.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"

namespace platform::localipc {
namespace {

using paths::errnoText;

// False when the peer's credentials cannot be read, so an unknown peer counts as another user.
bool sameUser(int fd) {
  struct ucred peer {};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, so a path as long as sun_path or longer cannot
  // fit.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A deadline already passed gives 0, so poll() returns at once instead of getting a negative
  // timeout, which would wait without end.
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until the deadline.
bool ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, remainingMs(deadline));
    // True only for a requested event; an error or hang-up reported alone gives false.
    if (n > 0) return (p.revents & events) != 0;
    if (n == 0) return false;
    // An interrupted wait starts again with the time left recomputed from the deadline.
    if (errno != EINTR) return false;
  }
}

class SystemListener : public Listener {
 public:
  SystemListener(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
  ~SystemListener() override { ::unlink(m_path.c_str()); }

  std::optional<std::string> receive(Clock::time_point deadline, std::size_t size) override {
    if (!ready(m_fd.get(), POLLIN, deadline)) return std::nullopt;
    // Accepted non-blocking, so recv() never waits past the stall deadline.
    const paths::Fd fd(::accept4(m_fd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    std::string got;
    // A connection came but could not be taken or is another user's: "" rather than nothing.
    if (fd.get() < 0 || !sameUser(fd.get())) return got;
    // A sender writes its few bytes at once; one that stalls is dropped.
    const Clock::time_point stall = Clock::now() + std::chrono::milliseconds(300);
    char buffer[128];
    // Reads in 128-byte pieces, so more than `size` bytes may arrive: with size 10 and a 200-byte
    // sender, the first recv() gives 128 and the loop ends there.
    while (got.size() < size && ready(fd.get(), POLLIN, stall)) {
      const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        break;
      }
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  paths::Fd m_fd;
  std::string m_path;
};

class SystemLocalIpc : public LocalIpc {
 public:
  std::string runtimeFolder() override { return paths::environment("XDG_RUNTIME_DIR"); }
  unsigned userId() override { return ::geteuid(); }
  long processId() override { return ::getpid(); }

  bool privateFolder(const std::string& path, std::string& error) override {
    // An existing path is accepted here and checked below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "Cannot create the folder " + path + ": " + errnoText(errno) + ".";
      return false;
    }
    struct stat st;
    // lstat() so that a link is seen as a link and fails the folder test.
    if (::lstat(path.c_str(), &st) != 0) {
      error = "Cannot use the folder " + path + ": " + errnoText(errno) + ".";
      return false;
    }
    // Any group or other permission bit refuses the folder: mode 0750 is rejected, 0700 passes.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
      error = "The folder " + path + " is not a private folder of this user; it is not used.";
      return false;
    }
    return true;
  }

  std::vector<std::string> entries(const std::string& folder) override { return paths::entryNames(folder); }

  std::unique_ptr<Listener> listen(const std::string& path, std::string& error) override {
    // Bound under a name of its own and moved to `path` once it listens: a
    // socket file that refuses connections is taken by senders for one whose
    // program has gone and removed, which would leave this program deaf.
    const std::string binding = path + "~";
    sockaddr_un address;
    if (!fillAddress(binding, address)) {
      error = "The socket name " + path + " is too long.";
      return nullptr;
    }
    paths::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) {
      error = "Cannot create a socket: " + errnoText(errno) + ".";
      return nullptr;
    }
    ::unlink(binding.c_str());  // left by an earlier process of the same id
    // The rename comes last, so `path` names the socket only once it accepts connections; if any
    // step fails, the half-made binding is removed.
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), 8) != 0 || ::rename(binding.c_str(), path.c_str()) != 0) {
      error = "Cannot listen on " + path + ": " + errnoText(errno) + ".";
      ::unlink(binding.c_str());
      return nullptr;
    }
    return std::make_unique<SystemListener>(fd.release(), path);
  }

  Delivery send(const std::string& path, const std::string& text, Clock::time_point deadline) override {
    sockaddr_un address;
    // A name too long to reach is not removed: NotTaken, not Gone.
    if (!fillAddress(path, address)) return Delivery::NotTaken;
    const paths::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return Delivery::NotTaken;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
        ((errno == EAGAIN || errno == EINPROGRESS) && ready(fd.get(), POLLOUT, deadline))) {
      // The peer is checked before any byte is written.
      if (!sameUser(fd.get())) return Delivery::NotTaken;
      std::size_t done = 0;
      while (done < text.size() && ready(fd.get(), POLLOUT, deadline)) {
        // MSG_NOSIGNAL: a peer that closes gives an error rather than SIGPIPE, which would end
        // this process.
        const ssize_t n = ::send(fd.get(), text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN) break;
        if (n > 0) done += static_cast<std::size_t>(n);
      }
      // A write cut short by the deadline or an error counts as not taken.
      return done == text.size() ? Delivery::Taken : Delivery::NotTaken;
    }
    // ECONNREFUSED: a socket file with nobody listening; ENOENT: no file at all.
    if (errno == ECONNREFUSED || errno == ENOENT) {
      ::unlink(path.c_str());  // its program has gone
      return Delivery::Gone;
    }
    return Delivery::NotTaken;
  }
};

}  // namespace

LocalIpc& System() {
  // One instance, made on the first call and shared by every caller.
  static SystemLocalIpc system;
  return system;
}

}  // namespace platform::localipc
