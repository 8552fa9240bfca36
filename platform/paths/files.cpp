#include "platform/paths/files.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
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

// A file locked and then found replaced is tried this often again at once.
constexpr int kLockAttempts = 8;
// How often a writer that waits looks at the lock again.
constexpr std::chrono::milliseconds kLockPollInterval{20};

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

namespace {

// The writers' lock byte in a user's file: far beyond any data, and apart
// from the bytes that hold a run's own files (file_in_use.cpp).
constexpr off_t kWritersLockByte = (off_t{1} << 62) + 16;

// Sets or waits for (`block`) an open-file-description write lock on
// `length` bytes of `fd` at `start` (0 and 0: the whole file). 0, or the
// errno (EAGAIN: held by another).
int lockBytes(int fd, off_t start, off_t length, bool block) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  for (;;) {
    if (::fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return 0;
    if (errno == EINTR) continue;
    return errno == EACCES ? EAGAIN : errno;
  }
}

// The name lock's file name for `name` in the folder `folder`: the folder's
// device and inode, and a digest of the name (two names of one digest only
// wait for each other).
std::string nameLockOf(const struct stat& folder, const std::string& name) {
  std::uint64_t digest = 1469598103934665603ULL;  // FNV-1a
  for (unsigned char c : name) digest = (digest ^ c) * 1099511628211ULL;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
  return std::to_string(folder.st_dev) + "-" + std::to_string(folder.st_ino) + "-" + hex + ".lock";
}

// What the holder of a name lock wrote into it: "<process> <program>".
std::string holderOf(int fd) {
  char text[128];
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return "another program of yours";
  const std::string line(text, static_cast<std::size_t>(got));
  const std::size_t blank = line.find(' ');
  if (blank == std::string::npos || blank == 0) return "another program of yours";
  return "another program of yours (" + line.substr(blank + 1) + ", process " + line.substr(0, blank) + ")";
}

// Who holds the writers' byte of the open file `fd`, as it is: a writer of
// these programs holds exactly that byte (an open-file lock, which names no
// process); any other lock over it is another program's lock on the file
// (an editor's on the whole document, say), which a writer waits for too.
std::string byteHolderOf(int fd) {
  struct flock query = {};
  query.l_type = F_WRLCK;
  query.l_whence = SEEK_SET;
  query.l_start = kWritersLockByte;
  query.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &query) != 0 || query.l_type == F_UNLCK) {
    return "a program of another user (or of another session of yours)";
  }
  if (query.l_pid == -1 && query.l_start == kWritersLockByte && query.l_len == 1) {
    return "a program of another user (or of another session of yours)";
  }
  const std::string what = query.l_len == 0 && query.l_start == 0 ? "the whole file" : "the file";
  if (query.l_pid > 0) return "another program (process " + std::to_string(query.l_pid) + " with a lock on " + what + ")";
  return "another program (with a lock on " + what + ")";
}

}  // namespace

int WriteLock::lockName(bool block) {
  if (m_locks < 0) return -1;
  struct stat folder;
  if (::fstat(m_folder, &folder) != 0) return -1;
  m_nameLock = nameLockOf(folder, m_name);
  Fd fd(::openat(m_locks, m_nameLock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return -1;
  if (const int err = lockBytes(fd.get(), 0, 0, block)) {
    if (err != EAGAIN) return -1;
    m_busy = true;
    m_holder = holderOf(fd.get());
    return 0;
  }
  // A holder removes its lock file as it ends: one locked after that guards nothing.
  if (!isLockFileOf(fd.get(), m_locks, m_nameLock)) return 0;
  const std::string text = std::to_string(::getpid()) + " " + program_invocation_short_name;
  if (::ftruncate(fd.get(), 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd.get(), text.data(), text.size(), 0);
  }
  m_nameFd = fd.release();
  return 1;
}

void WriteLock::release() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (m_nameFd >= 0) {
    // Removed while still locked: whoever waits on it sees it gone and takes
    // the name afresh.
    ::unlinkat(m_locks, m_nameLock.c_str(), 0);
    ::close(m_nameFd);
  }
  m_nameFd = -1;
  m_locked = false;
}

// The file is opened in the folder held open, never through a link: one
// put in its place is said, not followed. A named pipe or a device is never
// opened (an open could wait, or act on the device).
int WriteLock::tryOnce(bool block) {
  const auto failWith = [this](const std::string& why) {
    release();
    m_error = "Cannot lock " + m_lockPath + ": " + why;
    return -1;
  };
  // This user's writers first, on the name.
  const int named = lockName(block);
  if (named == 0) return 0;
  struct stat st;
  if (::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return failWith(errnoText(errno) + ".");
    // No file yet: the name lock holds among this user's writers; with
    // other users the placing settles it.
    m_locked = true;
    return 1;
  }
  if (S_ISLNK(st.st_mode)) return failWith("a link stands in its place.");
  if (!S_ISREG(st.st_mode)) return failWith("it is not a plain file.");
  // A write lock needs the file open to write; the open changes nothing in it.
  Fd fd(::openat(m_folder, m_name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0 && errno == EACCES) {
    fd.reset(::openat(m_folder, m_name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  }
  if (fd.get() < 0) {
    if (errno == ENOENT) {  // replaced meanwhile: try again
      release();
      return 0;
    }
    // A file the user may not write is not written by this writer either:
    // the write says so, and the name lock is all there is to hold.
    if (errno == EACCES || errno == EROFS || errno == ETXTBSY) {
      m_locked = true;
      return 1;
    }
    return failWith(errno == ELOOP ? std::string("a link stands in its place.") : errnoText(errno) + ".");
  }
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return failWith("it is not a plain file.");
  if (const int err = lockBytes(fd.get(), kWritersLockByte, 1, block)) {
    if (err != EAGAIN) return failWith(errnoText(err) + ".");
    m_holder = byteHolderOf(fd.get());
    release();
    m_busy = true;
    return 0;
  }
  // A writer that held the lock may have put its own file in place: a lock
  // on a file that no longer stands under the name guards nothing, and the
  // name is tried again.
  if (!isLockFileOf(fd.get(), m_folder, m_name)) {
    release();
    return 0;
  }
  m_fd = fd.release();
  m_locked = true;
  return 1;
}

WriteLock::WriteLock(const std::string& filePath, Wait wait, std::chrono::milliseconds limit) {
  const std::string target = writeTarget(filePath);
  m_name = fileName(target);
  m_lockPath = target;
  m_folder = openFolder(parentFolder(target));
  if (m_folder < 0) {
    m_error = "Cannot lock " + m_lockPath + ": " + errnoText(errno) + ".";
    return;
  }
  const std::string state = stateFolder();
  if (!state.empty()) m_locks = openOwnFolder(join(state, "locks"), true);
  using Clock = std::chrono::steady_clock;
  const bool limited = limit != kNoLimit;
  const auto deadline = limited ? Clock::now() + limit : Clock::time_point::max();
  // A name replaced again and again between the look and the lock is no
  // lock held by anyone: it is tried again without a pause a few times.
  for (int unheld = 0;;) {
    m_busy = false;
    const int result = tryOnce(wait == Wait::UntilFree && !limited);
    if (result != 0) return;
    if (!m_busy && ++unheld < kLockAttempts) continue;
    if (!m_busy) {
      m_busy = true;
      if (m_holder.empty()) m_holder = "another program";
    }
    if (wait == Wait::No) return;
    if (Clock::now() >= deadline) {
      m_busy = false;
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
      m_error = "The file " + m_lockPath + " is being written by " + m_holder + ", which holds its lock: it was " +
                "waited for " +
                (seconds > 0 ? std::to_string(seconds) + " seconds" : std::to_string(limit.count()) + " milliseconds") +
                ".  Please try again when that program has ended.";
      return;
    }
    unheld = 0;
    std::this_thread::sleep_for(kLockPollInterval);
  }
}

int removeLocksLeftByEndedWriters() {
  const std::string state = stateFolder();
  if (state.empty()) return 0;
  const std::string path = join(state, "locks");
  Fd locks(openOwnFolder(path, false));
  if (locks.get() < 0) return 0;
  int removed = 0;
  for (const std::string& entry : entryNames(path)) {
    if (entry == "." || entry == "..") continue;
    Fd fd(::openat(locks.get(), entry.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Removed under the lock, as a holder removes it: a writer that waits on
    // it finds it gone and takes the name afresh.
    if (lockBytes(fd.get(), 0, 0, false) != 0 || !isLockFileOf(fd.get(), locks.get(), entry)) continue;
    removed += ::unlinkat(locks.get(), entry.c_str(), 0) == 0;
  }
  return removed;
}

WriteLock::~WriteLock() {
  release();
  if (m_locks >= 0) ::close(m_locks);
  if (m_folder >= 0) ::close(m_folder);
}

bool removeIfEmpty(const std::string& path, const FileId* made) {
  struct stat st;
  const auto removable = [&] {
    return S_ISREG(st.st_mode) && st.st_size == 0 && st.st_nlink == 1 &&
           (!made || (st.st_dev == made->device && st.st_ino == made->inode));
  };
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  // Only an empty plain file is locked: the lock of a link would be taken on
  // the file it leads to.
  if (!removable()) return false;
  WriteLock lock(path, WriteLock::Wait::No);
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!lock.locked() || !removable()) return false;
  return ::unlink(path.c_str()) == 0;
}

FolderAccess folderAccess(const std::string& folder) {
  struct stat st;
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0) {
    return errno == EACCES ? FolderAccess::NotSearchable : FolderAccess::Missing;
  }
  if (!S_ISDIR(st.st_mode)) return FolderAccess::NotAFolder;
  // The effective user decides, as it does when the file is created.
  if (::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0) return FolderAccess::NotSearchable;
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) return FolderAccess::NotWritable;
  return FolderAccess::Writable;
}

std::string unsearchableFolder(const std::string& folder) {
  std::string at = !folder.empty() && folder.front() == '/' ? "/" : "";
  std::size_t from = 0;
  while (from <= folder.size()) {
    const std::size_t slash = std::min(folder.find('/', from), folder.size());
    if (slash > from) {
      at = join(at, folder.substr(from, slash - from));
      if (::faccessat(AT_FDCWD, at.c_str(), X_OK, AT_EACCESS) != 0 && errno == EACCES) return at;
    }
    from = slash + 1;
  }
  return {};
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

bool holdsSomething(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno != ENOENT;
  return !S_ISREG(st.st_mode) || st.st_size != 0;
}

NewFile createNewFile(const std::string& path, std::string_view bytes, std::string& error, FileId* made) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    if (errno == EEXIST) return NewFile::Exists;
    error = "Cannot create " + path + ": " + errnoText(errno) + ".";
    return NewFile::Failed;
  }
  struct stat st;
  if (made && ::fstat(fd.get(), &st) == 0) *made = {st.st_dev, st.st_ino};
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
