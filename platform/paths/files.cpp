#include "platform/paths/files.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "platform/paths/paths.h"

namespace platform::paths {
namespace {

// Closes a descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  int release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The file a write should replace: the target of a symbolic link, so the
// link itself survives the rename.
std::string writeTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer)) return buffer;
  }
  return path;
}

// The process's umask, read without changing it (umask() itself would, for a
// moment, for every thread).
mode_t currentUmask() {
  FileRead status = readWholeFile("/proc/self/status");
  size_t at = status.bytes.find("\nUmask:");
  if (at == std::string::npos) return 022;
  return static_cast<mode_t>(std::strtoul(status.bytes.c_str() + at + 7, nullptr, 8));
}

}  // namespace

std::string errnoText(int err) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in `buffer`.
  return ::strerror_r(err, buffer, sizeof buffer);
}

FileStamp FileStamp::of(const struct stat& st) {
  FileStamp stamp;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = st.st_mtim;
  return stamp;
}

bool FileStamp::operator==(const FileStamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

bool unchangedSince(const std::string& path, const FileStamp& stamp) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && FileStamp::of(st) == stamp;
}

FileRead readWholeFile(const std::string& path) {
  FileRead result;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) {
      result.status = FileRead::Status::Missing;
    } else {
      result.status = FileRead::Status::Failed;
      result.error = "Cannot open " + path + ": " + errnoText(errno) + ".";
    }
    return result;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      result.status = FileRead::Status::Failed;
      result.error = "Cannot read " + path + ": it is a folder.";
      return result;
    }
    // Taken before the bytes: a change while they are read makes the next
    // look at the file find another version.
    result.stamp = FileStamp::of(st);
  }
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.status = FileRead::Status::Failed;
      result.error = "Cannot read " + path + ": " + errnoText(errno) + ".";
      result.bytes.clear();
      return result;
    }
    if (n == 0) break;
    result.bytes.append(buffer, static_cast<size_t>(n));
  }
  result.status = FileRead::Status::Ok;
  return result;
}

WriteLock::WriteLock(const std::string& filePath, Wait wait) {
  const std::string target = writeTarget(filePath);
  const std::string lockPath = join(parentFolder(target), "." + fileName(target) + ".lock");
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    m_error = "Cannot lock " + lockPath + ": " + errnoText(errno) + ".";
    return;
  }
  const int operation = wait == Wait::No ? LOCK_EX | LOCK_NB : LOCK_EX;
  while (::flock(fd, operation) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      m_busy = true;
    } else {
      m_error = "Cannot lock " + lockPath + ": " + errnoText(errno) + ".";
    }
    ::close(fd);
    return;
  }
  m_fd = fd;
}

WriteLock::~WriteLock() {
  if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
}

bool makeFolders(const std::string& path, std::string& error) {
  if (path.empty() || isFolder(path)) return true;
  std::string parent = parentFolder(path);
  if (!parent.empty() && parent != path && !makeFolders(parent, error)) return false;
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "Cannot create the folder " + path + ": " + errnoText(errno) + ".";
    return false;
  }
  return true;
}

NewFile createNewFile(const std::string& path, std::string_view bytes, std::string& error) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    if (errno == EEXIST) return NewFile::Exists;
    error = "Cannot create " + path + ": " + errnoText(errno) + ".";
    return NewFile::Failed;
  }
  if (!writeAll(fd.get(), bytes) || ::close(fd.release()) != 0) {
    error = "Cannot write " + path + ": " + errnoText(errno) + ".";
    ::unlink(path.c_str());
    return NewFile::Failed;
  }
  return NewFile::Created;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         bool createFolders) {
  StagedFile file;
  return file.open(path, StagedFile::Start::Empty, error, createFolders) && file.write(bytes, error) &&
         file.commit(error);
}

// --- StagedFile ----------------------------------------------------------------------

namespace {
constexpr std::size_t kStagingBuffer = 64 * 1024;
}  // namespace

StagedFile::~StagedFile() { abandon(); }

bool StagedFile::fail(int err, std::string& error) {
  m_errno = err;
  error = "Cannot write " + m_path + ": " + errnoText(err) + ".";
  abandon();
  return false;
}

bool StagedFile::open(const std::string& target, Start start, std::string& error, bool createFolders) {
  abandon();
  m_errno = 0;
  m_path = target;
  m_target = writeTarget(target);
  const std::string folder = parentFolder(m_target);
  if (createFolders && !makeFolders(folder, error)) return false;

  struct stat st;
  const bool exists = ::stat(m_target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(errno, error);
  if (exists && !S_ISREG(st.st_mode)) {
    // A named pipe or a device would never end a write, or never keep it.
    m_errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    error = "Cannot write " + target + ": " +
            (S_ISDIR(st.st_mode) ? std::string("it is a folder.") : std::string("it is not a regular file."));
    return false;
  }
  // The rename would replace a file its owner made read-only.
  if (exists && ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno, error);

  m_staging = join(folder.empty() ? "." : folder, "." + fileName(m_target) + ".XXXXXX");
  m_fd = ::mkostemp(m_staging.data(), O_CLOEXEC);
  if (m_fd < 0) {
    m_staging.clear();
    return fail(errno, error);
  }
  // mkostemp makes the file private; an existing file keeps its own mode and
  // owner, a new one gets the usual mode under the process's umask.
  const mode_t mode = exists ? st.st_mode & 07777 : 0666 & ~currentUmask();
  if (::fchmod(m_fd, mode) != 0) return fail(errno, error);
  if (exists && ::geteuid() == 0 && (st.st_uid != 0 || st.st_gid != 0)) {
    if (::fchown(m_fd, st.st_uid, st.st_gid) != 0) {
      // Not fatal: the content is what matters.
    }
  }
  if (start == Start::WithOldContent && exists) {
    Fd old(::open(m_target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (old.get() < 0) return fail(errno, error);
    char buffer[kStagingBuffer];
    for (;;) {
      const ssize_t n = ::read(old.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(errno, error);
      }
      if (n == 0) break;
      if (!writeAll(m_fd, std::string_view(buffer, static_cast<size_t>(n)))) return fail(errno, error);
    }
  }
  return true;
}

bool StagedFile::flushBuffer(std::string& error) {
  if (m_buffer.empty()) return true;
  if (!writeAll(m_fd, m_buffer)) {
    m_errno = errno;
    error = "Cannot write " + m_path + ": " + errnoText(m_errno) + ".";
    return false;
  }
  m_buffer.clear();
  return true;
}

bool StagedFile::write(std::string_view bytes, std::string& error) {
  if (m_fd < 0) {
    m_errno = EBADF;
    error = "Cannot write " + m_path + ": the file is not open.";
    return false;
  }
  m_buffer.append(bytes);
  return m_buffer.size() < kStagingBuffer || flushBuffer(error);
}

bool StagedFile::commit(std::string& error) {
  if (m_fd < 0) {
    m_errno = EBADF;
    error = "Cannot write " + m_path + ": the file is not open.";
    return false;
  }
  if (!flushBuffer(error)) {
    abandon();
    return false;
  }
  if (::fsync(m_fd) != 0) return fail(errno, error);
  if (::close(std::exchange(m_fd, -1)) != 0) return fail(errno, error);
  if (::rename(m_staging.c_str(), m_target.c_str()) != 0) return fail(errno, error);
  m_staging.clear();
  // Make the rename itself durable.
  const std::string folder = parentFolder(m_target);
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

void StagedFile::abandon() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_staging.empty()) {
    ::unlink(m_staging.c_str());
    m_staging.clear();
  }
  m_buffer.clear();
}

}  // namespace platform::paths
