#include "platform/paths/file_in_use.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/paths/descriptor.h"

namespace platform::paths {

namespace {

// The hold byte lies far beyond any data a file of ours reaches, and far
// above SQLite's lock bytes (1 GiB), so it meets no lock but a hold; the
// clean-up's mark lies just after it.
constexpr off_t kHoldByte = off_t{1} << 62;
constexpr off_t kSweepByte = kHoldByte + 1;
// A clean-up marks a file for the moments it looks at and removes it; a
// holder that finds the mark waits this long at most for it to go.
constexpr auto kSweepWait = std::chrono::seconds(2);

struct flock byteRange(short type, off_t start, off_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  lock.l_pid = 0;  // required for open-file-description locks
  return lock;
}

bool setLock(int fd, short type, off_t start) {
  struct flock lock = byteRange(type, start, 1);
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// True when another open file holds a lock that meets a write lock on
// `length` bytes from `start` (0: to the end of any file).
bool lockedByOther(int fd, off_t start, off_t length) {
  struct flock query = byteRange(F_WRLCK, start, length);
  return ::fcntl(fd, F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True while `path` names the open file `fd`.
bool namesFile(const std::string& path, int fd) {
  struct stat named, open;
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && sameFile(named, open);
}

}  // namespace

InUseLock::InUseLock(const std::string& path) {
  m_path = path;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    m_error = "Cannot mark " + path + " as in use: " +
              (fd < 0 ? errnoText(errno) : std::string("it is not a plain file")) + ".";
    if (fd >= 0) ::close(fd);
    return;
  }
  adopt(fd, path);
}

InUseLock::~InUseLock() { release(); }

InUseLock::InUseLock(InUseLock&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_error(std::move(other.m_error)) {
  other.m_fd = -1;
}

InUseLock& InUseLock::operator=(InUseLock&& other) noexcept {
  if (this != &other) {
    release();
    m_fd = other.m_fd;
    m_path = std::move(other.m_path);
    m_error = std::move(other.m_error);
    other.m_fd = -1;
  }
  return *this;
}

bool InUseLock::adopt(int fd, const std::string& path) {
  release();
  Fd file(fd);
  m_path = path;
  if (!setLock(fd, F_RDLCK, kHoldByte)) {
    m_error = "Cannot mark " + path + " as in use: " + errnoText(errno) + ".";
    return false;
  }
  // A clean-up that looked before the hold was taken may be removing the
  // file: once it is done, the name tells.
  const auto until = std::chrono::steady_clock::now() + kSweepWait;
  while (lockedByOther(fd, kSweepByte, 1) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!namesFile(path, fd)) {
    m_error = "Cannot mark " + path + " as in use: the file was removed meanwhile.";
    return false;
  }
  m_fd = file.release();
  m_error.clear();
  return true;
}

bool InUseLock::namesHeldFile() const { return held() && namesFile(m_path, m_fd); }

bool InUseLock::removeFile() {
  if (!held()) return false;
  if (!namesFile(m_path, m_fd)) {
    struct stat st;
    return ::lstat(m_path.c_str(), &st) != 0 && errno == ENOENT;
  }
  return ::unlink(m_path.c_str()) == 0 || errno == ENOENT;
}

void InUseLock::release() {
  if (m_fd >= 0) ::close(m_fd);  // closing the file releases its lock
  m_fd = -1;
}

NewFile createHeldFile(const std::string& path, std::string_view bytes, InUseLock& hold, std::string& error,
                       mode_t mode) {
  hold.release();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == EEXIST) return NewFile::Exists;
    error = "Cannot create " + path + ": " + errnoText(errno) + ".";
    return NewFile::Failed;
  }
  if (!hold.adopt(fd, path)) {
    // Gone already: a clean-up took the empty file. Another name is drawn.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return NewFile::Exists;
    error = hold.error();
    return NewFile::Failed;
  }
  const int err = writeAll(hold.descriptor(), bytes);
  if (err != 0) {
    error = "Cannot write " + path + ": " + errnoText(err) + ".";
    hold.removeFile();
    hold.release();
    return NewFile::Failed;
  }
  return NewFile::Created;
}

bool isInUse(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return false;
  return lockedByOther(fd.get(), 0, 0);
}

Removal removeUnheld(const std::string& path, const LeftoverJudge& leftover) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT ? Removal::Missing : errno == ELOOP ? Removal::Kept : Removal::Failed;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return Removal::Failed;
  if (!S_ISREG(st.st_mode)) return Removal::Kept;
  // The mark first, then the question: a holder that comes after the mark
  // sees it and waits for the removal to be over.
  if (!setLock(fd.get(), F_RDLCK, kSweepByte)) return Removal::Held;
  if (lockedByOther(fd.get(), 0, 0)) return Removal::Held;
  if (leftover && !leftover(fd.get(), st)) return Removal::Kept;
  if (!namesFile(path, fd.get())) return Removal::Missing;
  if (::unlink(path.c_str()) != 0) return errno == ENOENT ? Removal::Missing : Removal::Failed;
  return Removal::Removed;
}

}  // namespace platform::paths
