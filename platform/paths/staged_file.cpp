#include "platform/paths/staged_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/paths/descriptor.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"

namespace platform::paths {
namespace {

constexpr std::size_t kStagingBuffer = 64 * 1024;
constexpr std::string_view kStagedSuffix = ".staged";
constexpr std::string_view kJoiningSuffix = ".joining";
constexpr std::size_t kRandomPart = 6;  // mkostemps's XXXXXX
// New names are tried this often when a clean-up took the one just made.
constexpr int kStagingAttempts = 8;

// A staging file's name, taken apart: the target's name and, during a join,
// the target's file number and its length before the join.
struct StagingName {
  std::string target;
  bool joining = false;
  std::uint64_t inode = 0;
  std::uint64_t length = 0;
};

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Takes the last ".<digits>" off `text` into `value`.
bool takeNumber(std::string_view& text, std::uint64_t& value) {
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == text.size() || text.size() - dot > 21) return false;
  value = 0;
  for (char c : text.substr(dot + 1)) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  text = text.substr(0, dot);
  return true;
}

std::optional<StagingName> parseStagingName(std::string_view name) {
  if (name.empty() || name.front() != '.') return std::nullopt;
  StagingName parsed;
  std::string_view rest = name.substr(1);
  if (endsWith(rest, kStagedSuffix)) {
    rest.remove_suffix(kStagedSuffix.size());
  } else if (endsWith(rest, kJoiningSuffix)) {
    rest.remove_suffix(kJoiningSuffix.size());
    parsed.joining = true;
    if (!takeNumber(rest, parsed.length) || !takeNumber(rest, parsed.inode)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (rest.size() < kRandomPart + 2 || rest[rest.size() - kRandomPart - 1] != '.') return std::nullopt;
  for (char c : rest.substr(rest.size() - kRandomPart)) {
    if (!isAlnum(c)) return std::nullopt;
  }
  parsed.target = std::string(rest.substr(0, rest.size() - kRandomPart - 1));
  return parsed;
}

void syncFolder(const std::string& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

// The process's umask, read without changing it (umask() itself would, for a
// moment, for every thread).
mode_t currentUmask() {
  FileRead status = readWholeFile("/proc/self/status");
  size_t at = status.bytes.find("\nUmask:");
  if (at == std::string::npos) return 022;
  return static_cast<mode_t>(std::strtoul(status.bytes.c_str() + at + 7, nullptr, 8));
}

// Makes and locks a new staging file for `name` in `folder`; -1 with errno
// set when none can be made. A clean-up may take a file between its making
// and its lock: the file is then gone (or about to go), and another name is
// tried. Where the file system has no locks, the file goes unlocked and the
// clean-up, which cannot lock it either, leaves it alone.
int makeStagingFile(const std::string& folder, const std::string& name, std::string& path) {
  for (int attempt = 0; attempt < kStagingAttempts; ++attempt) {
    path = join(folder, "." + name + "." + std::string(kRandomPart, 'X') + std::string(kStagedSuffix));
    Fd fd(::mkostemps(path.data(), static_cast<int>(kStagedSuffix.size()), O_CLOEXEC));
    if (fd.get() < 0) return -1;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return -1;
    if (st.st_nlink == 0) continue;
    return fd.release();
  }
  errno = EAGAIN;
  return -1;
}

// Gives the staging file `fd` the mode and owner of the existing target
// `existing`, or the usual mode of a new file under the umask; 0 or errno.
int takeModeAndOwner(int fd, const struct stat* existing) {
  // mkostemps makes the file private.
  const mode_t mode = existing ? existing->st_mode & 07777 : 0666 & ~currentUmask();
  if (::fchmod(fd, mode) != 0) return errno;
  if (existing && ::geteuid() == 0 && (existing->st_uid != 0 || existing->st_gid != 0)) {
    if (::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
      // Not fatal: the content is what matters.
    }
  }
  return 0;
}

// Copies the first `size` bytes of `from` to `to` at `at` (moved past them):
// in the kernel where it can, through a buffer elsewhere. 0 or errno.
int copyBytes(int from, off_t size, int to, off_t& at) {
  off_t offset = 0;
  while (offset < size) {
    const ssize_t n = ::copy_file_range(from, &offset, to, &at, static_cast<size_t>(size - offset), 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) break;
    return n < 0 ? errno : EIO;
  }
  char buffer[kStagingBuffer];
  while (offset < size) {
    const ssize_t n = ::pread(from, buffer, std::min<size_t>(sizeof buffer, static_cast<size_t>(size - offset)), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::pwrite(to, buffer + done, static_cast<size_t>(n - done), at);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      done += w;
      at += w;
    }
    offset += n;
  }
  return 0;
}

// Tests kill a writer in the middle of a join: with VEXO_TEST_STOP_IN_JOIN
// set, the writer stops itself there (SIGSTOP) for the test to find.
void stopHereForTests() {
  if (std::getenv("VEXO_TEST_STOP_IN_JOIN")) ::raise(SIGSTOP);
}

// Cuts the target back to `length` when a join of `partSize` bytes was cut
// short on it; a target that was replaced since (another file number), or
// that holds no part of the join or all of it, is left as it is. False when
// the cut failed (the join's note is then kept for another try).
bool cutBackJoin(const std::string& target, const StagingName& join, std::uint64_t partSize) {
  Fd fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT || errno == ELOOP;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_ino) != join.inode) return true;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size <= join.length || size >= join.length + partSize) return true;
  return ::ftruncate(fd.get(), static_cast<off_t>(join.length)) == 0 && ::fsync(fd.get()) == 0;
}

// Removes one staging file of `folder` when its writer has ended (its lock
// is free), first taking back its unfinished join when `recoverJoin`; a
// join's note is left alone otherwise. True when the file was removed.
bool removeIfAbandoned(const std::string& folder, const std::string& entry, const StagingName& name,
                       bool recoverJoin) {
  if (name.joining && !recoverJoin) return false;
  const std::string path = join(folder, entry);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  if (::fstat(fd.get(), &st) != 0 || st.st_nlink == 0) return false;
  if (name.joining && !cutBackJoin(join(folder, name.target), name, static_cast<std::uint64_t>(st.st_size))) {
    return false;
  }
  return ::unlink(path.c_str()) == 0;
}

int clearLeftovers(const std::string& folder, const std::string& targetName, bool recoverJoins) {
  int removed = 0;
  for (const std::string& entry : entryNames(folder)) {
    const auto name = parseStagingName(entry);
    if (!name || name->target != targetName) continue;
    if (removeIfAbandoned(folder, entry, *name, recoverJoins)) ++removed;
  }
  return removed;
}

std::string folderOf(const std::string& path) {
  const std::string folder = parentFolder(path);
  return folder.empty() ? "." : folder;
}

}  // namespace

// --- StagedFile ----------------------------------------------------------------------

StagedFile::~StagedFile() { abandon(); }

bool StagedFile::fail(int err, std::string& error) {
  m_errno = err;
  error = "Cannot write " + m_path + ": " + errnoText(err) + ".";
  abandon();
  return false;
}

bool StagedFile::failChanged(std::string& error) {
  m_errno = ESTALE;
  error = "Cannot write " + m_path + ": another file or a link was put under its name while the report was made, " +
          "so the report was not written there.";
  abandon();
  return false;
}

StagedFile::Standing StagedFile::standingAt(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {errno == ENOENT ? Standing::Kind::Missing : Standing::Kind::Other};
  if (!S_ISREG(st.st_mode)) return {Standing::Kind::Other};
  return {Standing::Kind::File, st.st_dev, st.st_ino};
}

// The target is looked at on both sides of the judgement: a judgement of one
// file never lets another, or a link put there meanwhile, be written.
bool StagedFile::judged(bool atCommit, std::string& error) {
  const Standing before = standingAt(m_target);
  if (std::optional<std::string> refusal = m_judge(m_path)) {
    m_errno = EPERM;
    error = *refusal;
    abandon();
    return false;
  }
  const Standing after = standingAt(m_target);
  if (after != before || after.kind == Standing::Kind::Other || writeTarget(m_path) != m_target ||
      (atCommit && after != m_seen)) {
    return failChanged(error);
  }
  m_seen = after;
  return true;
}

bool StagedFile::open(const std::string& target, Start start, std::string& error, bool createFolders) {
  abandon();
  m_errno = 0;
  m_path = target;
  m_target = writeTarget(target);
  const std::string folder = folderOf(m_target);
  if (createFolders && !makeFolders(parentFolder(m_target), error)) return false;
  if (m_judge && !judged(false, error)) return false;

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
  // The rename would replace a file its owner made read-only, and the join
  // would need to write it.
  if (exists && ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno, error);

  clearLeftovers(folder, fileName(m_target), false);
  m_fd = makeStagingFile(folder, fileName(m_target), m_staging);
  if (m_fd < 0) {
    m_staging.clear();
    return fail(errno, error);
  }
  // An existing file keeps its own mode and owner.
  if (const int err = takeModeAndOwner(m_fd, exists ? &st : nullptr)) return fail(err, error);
  // An empty or missing target is simply replaced: the rename is one step.
  m_append = start == Start::Append && exists && st.st_size > 0;
  return true;
}

bool StagedFile::flushBuffer(std::string& error) {
  if (m_buffer.empty()) return true;
  if (const int err = writeAll(m_fd, m_buffer)) {
    m_errno = err;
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
  if (m_judge && !judged(true, error)) return false;
  if (m_append) return join(error);
  if (::close(std::exchange(m_fd, -1)) != 0) return fail(errno, error);
  if (::rename(m_staging.c_str(), m_target.c_str()) != 0) return fail(errno, error);
  m_staging.clear();
  // Make the rename itself durable.
  syncFolder(folderOf(m_target));
  return true;
}

// The old content and then the new part are copied into a second staging
// file, which takes the target's place by a rename: a reader, and a writer
// killed at any moment, find the old report or the whole joined one, never a
// part of the join. (The rename also never writes through a second name of
// the target, a hard link.) The part's own staging file goes last.
bool StagedFile::join(std::string& error) {
  Fd old(::open(m_target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (old.get() < 0 || ::fstat(old.get(), &st) != 0) return fail(errno, error);
  if (!S_ISREG(st.st_mode)) return fail(EINVAL, error);
  // The content joined is the judged file's.
  if (m_judge && (st.st_dev != m_seen.device || st.st_ino != m_seen.inode)) return failChanged(error);
  struct stat part;
  if (::fstat(m_fd, &part) != 0) return fail(errno, error);

  std::string joinedPath;
  Fd joined(makeStagingFile(folderOf(m_target), fileName(m_target), joinedPath));
  if (joined.get() < 0) return fail(errno, error);
  int err = takeModeAndOwner(joined.get(), &st);
  off_t to = 0;
  if (err == 0) err = copyBytes(old.get(), st.st_size, joined.get(), to);
  if (err == 0) stopHereForTests();
  if (err == 0) err = copyBytes(m_fd, part.st_size, joined.get(), to);
  if (err == 0 && ::fsync(joined.get()) != 0) err = errno;
  if (err == 0 && ::rename(joinedPath.c_str(), m_target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(joinedPath.c_str());
    return fail(err, error);
  }
  syncFolder(folderOf(m_target));
  ::close(std::exchange(m_fd, -1));
  ::unlink(m_staging.c_str());
  m_staging.clear();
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
  m_append = false;
}

// --- Leftovers -----------------------------------------------------------------------

int clearStagingLeftovers(const std::string& target) {
  const std::string resolved = writeTarget(target);
  return clearLeftovers(folderOf(resolved), fileName(resolved), true);
}

int clearStagingLeftoversIn(const std::string& folder) {
  int removed = 0;
  for (const std::string& entry : entryNames(folder)) {
    const auto name = parseStagingName(entry);
    if (!name) continue;
    if (!name->joining) {
      if (removeIfAbandoned(folder, entry, *name, false)) ++removed;
      continue;
    }
    // Taking back a join needs the target to itself.
    WriteLock lock(join(folder, name->target), WriteLock::Wait::No);
    if (lock.locked() && removeIfAbandoned(folder, entry, *name, true)) ++removed;
  }
  return removed;
}

}  // namespace platform::paths
