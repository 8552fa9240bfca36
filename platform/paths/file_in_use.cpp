#include "platform/paths/file_in_use.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths/files.h"

namespace platform::paths {

namespace {

struct flock byteZero(short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  lock.l_pid = 0;  // required for open-file-description locks
  return lock;
}

}  // namespace

InUseLock::InUseLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    m_error = "Cannot mark " + path + " as in use: " + errnoText(errno) + ".";
    return;
  }
  struct flock lock = byteZero(F_RDLCK);
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    m_error = "Cannot mark " + path + " as in use: " + errnoText(errno) + ".";
    ::close(fd);
    return;
  }
  m_fd = fd;
}

InUseLock::~InUseLock() { release(); }

void InUseLock::release() {
  if (m_fd >= 0) ::close(m_fd);  // closing the file releases its lock
  m_fd = -1;
}

bool isInUse(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // Asking for a write lock reports any read or write lock of another holder.
  struct flock query = byteZero(F_WRLCK);
  const bool held = ::fcntl(fd, F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

}  // namespace platform::paths
