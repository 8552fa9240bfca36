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

#include "platform/paths/descriptor.h"
#include "platform/paths/paths.h"
#include "platform/paths/staged_file.h"

namespace platform::paths {
namespace {

// True when the open file `fd` is the file that stands at `name` in the
// open folder `folder` now.
bool isLockFileOf(int fd, int folder, const std::string& name) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

constexpr std::string_view kLockSuffix = ".lock";
// A lock file taken and then found replaced is tried this often again: a
// name that keeps changing under the lock is no lock to wait for.
constexpr int kLockAttempts = 8;

int openFolder(const std::string& folder) {
  return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

std::string writeTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer)) return buffer;
  }
  return path;
}

std::string errnoText(int err) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in `buffer`.
  return ::strerror_r(err, buffer, sizeof buffer);
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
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

namespace {

// Reads the open file `fd` (opened from `path`, for messages) to its end.
FileRead readOpened(int fd, const std::string& path, bool onlyRegular) {
  FileRead result;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode) || (onlyRegular && !S_ISREG(st.st_mode))) {
      result.status = FileRead::Status::Failed;
      result.error = "Cannot read " + path + ": " +
                     (S_ISDIR(st.st_mode) ? std::string("it is a folder.") : std::string("it is not a regular file."));
      return result;
    }
    // Taken before the bytes: a change while they are read makes the next
    // look at the file find another version.
    result.stamp = FileStamp::of(st);
  }
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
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

// What an open of `path` that failed with `err` reads: Missing, or Failed
// with `reason` (errnoText's when empty).
FileRead notOpened(const std::string& path, int err, const std::string& reason = {}) {
  FileRead result;
  if (err == ENOENT) return result;  // Missing
  result.status = FileRead::Status::Failed;
  result.error = "Cannot open " + path + ": " + (reason.empty() ? errnoText(err) + "." : reason);
  return result;
}

}  // namespace

FileRead readWholeFile(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return notOpened(path, errno);
  return readOpened(fd.get(), path, false);
}

FileRead readOwnFile(const std::string& path) {
  // Not blocking: a named pipe put under the name would hold the open until
  // some writer came.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return notOpened(path, errno, errno == ELOOP ? "it is a link." : "");
  return readOpened(fd.get(), path, true);
}

// The lock file is made and opened in the folder held open, never through a
// link: one put in its place is said, not followed.
WriteLock::WriteLock(const std::string& filePath, Wait wait) {
  const std::string target = writeTarget(filePath);
  m_name = "." + fileName(target) + std::string(kLockSuffix);
  m_lockPath = join(parentFolder(target), m_name);
  m_folder = openFolder(parentFolder(target));
  if (m_folder < 0) {
    m_error = "Cannot lock " + m_lockPath + ": " + errnoText(errno) + ".";
    return;
  }
  // A writer that waited for the lock may find the name taken afresh by
  // another meanwhile, as often as writers follow each other; a lock free at
  // once on a file that is not the one under the name is tried again only
  // a few times.
  for (int unwaited = 0; unwaited < kLockAttempts;) {
    Fd fd(::openat(m_folder, m_name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
      m_error = "Cannot lock " + m_lockPath + ": " +
                (errno == ELOOP ? std::string("a link stands in place of the lock file.") : errnoText(errno) + ".");
      return;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      m_error = "Cannot lock " + m_lockPath + ": something other than a lock file stands in its place.";
      return;
    }
    bool waited = false;
    int locked;
    while ((locked = ::flock(fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0 && errno == EWOULDBLOCK && wait == Wait::UntilFree) {
      waited = true;
      while ((locked = ::flock(fd.get(), LOCK_EX)) != 0 && errno == EINTR) {
      }
    }
    if (locked != 0) {
      if (errno == EWOULDBLOCK) {
        m_busy = true;
      } else {
        m_error = "Cannot lock " + m_lockPath + ": " + errnoText(errno) + ".";
      }
      return;
    }
    // The writer before us removes the lock file when it is done: a lock
    // taken on a file that no longer stands under the name guards nothing,
    // and the name is tried again.
    if (isLockFileOf(fd.get(), m_folder, m_name)) {
      m_fd = fd.release();
      return;
    }
    if (!waited) ++unwaited;
  }
  if (wait == Wait::No) {
    m_busy = true;
  } else {
    m_error = "Cannot lock " + m_lockPath + ": the lock file kept being replaced while it was taken.";
  }
}

WriteLock::~WriteLock() {
  if (m_fd >= 0) {
    // Removed while still held, so that whoever waits on it sees it gone and
    // takes the name afresh; closing releases the lock. Removed from the
    // folder it was made in, also when that folder was renamed meanwhile.
    ::unlinkat(m_folder, m_name.c_str(), 0);
    ::close(m_fd);
  }
  if (m_folder >= 0) ::close(m_folder);
}

void WriteLock::handOver() {
  if (m_fd < 0) return;
  // Not removed: a file removed under a held lock would let the next writer
  // take a new one beside it.
  ::close(m_fd);
  m_fd = -1;
}

int removeFreeLockFilesIn(const std::string& folderPath) {
  Fd folder(openFolder(folderPath));
  if (folder.get() < 0) return 0;
  int removed = 0;
  for (const std::string& entry : entryNames(folderPath)) {
    // ".<name>.lock": the writers' lock files are always empty.
    if (entry.size() < kLockSuffix.size() + 2 || entry.front() != '.' ||
        std::string_view(entry).substr(entry.size() - kLockSuffix.size()) != kLockSuffix) {
      continue;
    }
    struct stat st;
    if (::fstatat(folder.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size != 0) {
      continue;
    }
    Fd fd(::openat(folder.get(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Held by us now, as a writer would hold it: removed the way a writer
    // removes it, so one that waited for it takes the name afresh.
    if (isLockFileOf(fd.get(), folder.get(), entry) && ::unlinkat(folder.get(), entry.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

bool removeIfEmpty(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  // Only an empty plain file is locked: the lock of a link would be made
  // beside the file it leads to.
  if (!S_ISREG(st.st_mode) || st.st_size != 0 || st.st_nlink != 1) return false;
  WriteLock lock(path, WriteLock::Wait::No);
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!lock.locked() || !S_ISREG(st.st_mode) || st.st_size != 0 || st.st_nlink != 1) return false;
  return ::unlink(path.c_str()) == 0;
}

FolderAccess folderAccess(const std::string& folder) {
  struct stat st;
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0)
    return errno == EACCES ? FolderAccess::NotWritable : FolderAccess::Missing;
  if (!S_ISDIR(st.st_mode)) return FolderAccess::NotAFolder;
  // The effective user decides, as it does when the file is created.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return FolderAccess::NotWritable;
  return FolderAccess::Writable;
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
  int err = writeAll(fd.get(), bytes);
  if (err == 0 && ::close(fd.release()) != 0) err = errno;
  if (err != 0) {
    error = "Cannot write " + path + ": " + errnoText(err) + ".";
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

}  // namespace platform::paths
