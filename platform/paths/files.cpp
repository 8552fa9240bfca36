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
  if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    result.status = FileRead::Status::Failed;
    result.error = "Cannot read " + path + ": it is a folder.";
    return result;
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

WriteLock::WriteLock(const std::string& filePath) {
  const std::string target = writeTarget(filePath);
  const std::string lockPath = join(parentFolder(target), "." + fileName(target) + ".lock");
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    m_error = "Cannot lock " + lockPath + ": " + errnoText(errno) + ".";
    return;
  }
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    m_error = "Cannot lock " + lockPath + ": " + errnoText(errno) + ".";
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
  const std::string target = writeTarget(path);
  const std::string folder = parentFolder(target);
  if (createFolders && !makeFolders(folder, error)) return false;

  std::string temp = join(folder.empty() ? "." : folder, "." + fileName(target) + ".XXXXXX");
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    error = "Cannot write " + path + ": " + errnoText(errno) + ".";
    return false;
  }
  auto fail = [&](int err) {
    error = "Cannot write " + path + ": " + errnoText(err) + ".";
    ::unlink(temp.c_str());
    return false;
  };
  // mkostemp makes the file private; an existing file keeps its own mode, a
  // new one gets the usual mode under the process's umask.
  struct stat st;
  mode_t mode;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode = 0666 & ~currentUmask();
  }
  if (::fchmod(fd.get(), mode) != 0) return fail(errno);
  if (!writeAll(fd.get(), bytes)) return fail(errno);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (::close(fd.release()) != 0) return fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
  // Make the rename itself durable.
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

}  // namespace platform::paths
