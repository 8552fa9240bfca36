#include "platform/paths/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The process's umask, read without changing it (umask() itself would, for a
// moment, for every thread).
mode_t currentUmask() {
  FileRead status = readWholeFile("/proc/self/status");
  size_t at = status.bytes.find("\nUmask:");
  if (at == std::string::npos) return 022;
  return static_cast<mode_t>(std::strtoul(status.bytes.c_str() + at + 7, nullptr, 8));
}

// A new staging file's name for `name`: ".<name>.XXXXXX.staged", the six
// letters and digits random.
std::string newStagingName(const std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kRandomPart];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Never short for six bytes; the clock still makes a name worth trying.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    for (std::size_t i = 0; i < kRandomPart; ++i) random[i] = static_cast<unsigned char>(now.tv_nsec >> (i * 5));
  }
  std::string part;
  for (unsigned char byte : random) part += kLetters[byte % (sizeof kLetters - 1)];
  return "." + name + "." + part + std::string(kStagedSuffix);
}

// Makes and locks a new staging file for `name` in the open folder `folder`;
// -1 with errno set when none can be made. A clean-up may take a file
// between its making and its lock: the file is then gone (or about to go),
// and another name is tried. Where the file system has no locks, the file
// goes unlocked and the clean-up, which cannot lock it either, leaves it
// alone.
int makeStagingFile(int folder, const std::string& name, std::string& entry) {
  for (int attempt = 0; attempt < kStagingAttempts; ++attempt) {
    entry = newStagingName(name);
    Fd fd(::openat(folder, entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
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

// Tests meet a writer just before it puts its file in place (its checks and
// rename still to come): with VEXO_TEST_STOP_BEFORE_PLACING naming the
// target's file name, that writer stops itself there (SIGSTOP).
void stopBeforePlacingForTests(const std::string& name) {
  const char* named = std::getenv("VEXO_TEST_STOP_BEFORE_PLACING");
  if (named && name == named) ::raise(SIGSTOP);
}

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// True when the `size` bytes of `a` from `atA` are those of `b` from `atB`.
bool sameBytes(int a, off_t atA, int b, off_t atB, off_t size) {
  char left[8192], right[8192];
  while (size > 0) {
    const size_t want = static_cast<size_t>(std::min<off_t>(size, sizeof left));
    const ssize_t got = ::pread(a, left, want, atA);
    if (got <= 0 || ::pread(b, right, static_cast<size_t>(got), atB) != got) return false;
    if (std::memcmp(left, right, static_cast<size_t>(got)) != 0) return false;
    atA += got;
    atB += got;
    size -= got;
  }
  return true;
}

// Cuts the target back to the note's length where an in-place join of an
// earlier version was cut short on it. The note is held (`note`, its status
// `noted`). Only the file the join was made for is cut: the one its number
// names, changed last after the note came to be (a join writes the file
// after it names the note; the note's time of change is the system's, which
// no content of the note sets), and holding past its old length exactly the
// first bytes of the note's part. Whatever else a note names is left as it
// is, also where the two times cannot be told apart, and where the note is
// not the file owner's (or the superuser's): a writer makes its note as the
// user who writes the file, so another user's note is a forgery steered by
// what it knows of the file. False when the cut failed (the note is then
// kept for another try).
bool cutBackJoin(int folder, const StagingName& join, int note, const struct stat& noted) {
  Fd fd(::openat(folder, join.target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT || errno == ELOOP || errno == EACCES || errno == EISDIR;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_ino) != join.inode || st.st_dev != noted.st_dev) {
    return true;
  }
  if (noted.st_uid != st.st_uid && noted.st_uid != 0) return true;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const auto partSize = static_cast<std::uint64_t>(noted.st_size);
  if (size <= join.length || size >= join.length + partSize) return true;
  if (!before(noted.st_ctim, st.st_mtim)) return true;
  const off_t joined = static_cast<off_t>(size - join.length);
  if (!sameBytes(fd.get(), static_cast<off_t>(join.length), note, 0, joined)) return true;
  return ::ftruncate(fd.get(), static_cast<off_t>(join.length)) == 0 && ::fsync(fd.get()) == 0;
}

// Removes one staging file of the open folder `folder` when its writer has
// ended (its lock is free and the name still names the file locked: a
// writer holds its lock until its file is in place), first taking back its
// unfinished join when `recoverJoin`; a join's note is left alone otherwise.
// True when the file was removed.
bool removeIfAbandoned(int folder, const std::string& entry, const StagingName& name, bool recoverJoin) {
  if (name.joining && !recoverJoin) return false;
  struct stat st;
  if (::fstatat(folder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  Fd fd(::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  struct stat held, named;
  if (::fstat(fd.get(), &held) != 0 || held.st_nlink == 0) return false;
  if (::fstatat(folder, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameInode(held, named)) return false;
  if (name.joining && !cutBackJoin(folder, name, fd.get(), held)) return false;
  return ::unlinkat(folder, entry.c_str(), 0) == 0;
}

// The names of the entries of the open folder `folder`.
std::vector<std::string> entryNamesAt(int folder) {
  std::vector<std::string> names;
  const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return names;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

int clearLeftovers(int folder, const std::string& targetName, bool recoverJoins) {
  int removed = 0;
  for (const std::string& entry : entryNamesAt(folder)) {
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

int openFolder(const std::string& folder) { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

}  // namespace

// --- What a check saw ------------------------------------------------------------------

PlaceSeen seePlace(const std::string& path) {
  PlaceSeen seen;
  seen.path = path;
  struct stat st;
  seen.link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  seen.target = writeTarget(path);
  if (::stat(folderOf(seen.target).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    seen.folderDevice = st.st_dev;
    seen.folderInode = st.st_ino;
  }
  if (::lstat(seen.target.c_str(), &st) != 0) {
    seen.kind = errno == ENOENT ? PlaceSeen::Kind::Missing : PlaceSeen::Kind::Other;
  } else if (S_ISREG(st.st_mode)) {
    seen.kind = PlaceSeen::Kind::File;
    seen.device = st.st_dev;
    seen.inode = st.st_ino;
  } else {
    seen.kind = PlaceSeen::Kind::Other;
  }
  return seen;
}

std::optional<std::string> placeChangedSince(const PlaceSeen& seen) {
  const PlaceSeen now = seePlace(seen.path);
  const std::string cannot = "Cannot write " + seen.path + ": ";
  const std::string notThere = ", so the report was not written there.";
  if (now.link != seen.link || now.target != seen.target) {
    return cannot + (now.link ? "a link was put under its name after the run checked it"
                              : "another file was put in place of the link the run checked") +
           notThere;
  }
  if (now.folderDevice != seen.folderDevice || now.folderInode != seen.folderInode) {
    return cannot + "its folder " + folderOf(seen.target) +
           " was replaced (by a link or another folder) after the run checked it" + notThere;
  }
  // A report another run put in the file's place is a file of the folder
  // like the one seen; a link or anything but a regular file is not.
  if (now.kind == PlaceSeen::Kind::Other && !(seen.kind == PlaceSeen::Kind::Other && now == seen)) {
    return cannot + "a link or something other than a file was put under its name after the run checked it" +
           notThere;
  }
  return std::nullopt;
}

// The numbers first, then the two names, each after its length:
// "<link> <kind> <folder device> <folder inode> <device> <inode> <length>:<path><length>:<target>".
std::string placeText(const PlaceSeen& seen) {
  std::string text = std::to_string(seen.link ? 1 : 0) + " " + std::to_string(static_cast<int>(seen.kind)) + " " +
                     std::to_string(seen.folderDevice) + " " + std::to_string(seen.folderInode) + " " +
                     std::to_string(seen.device) + " " + std::to_string(seen.inode) + " ";
  for (const std::string* name : {&seen.path, &seen.target}) text += std::to_string(name->size()) + ":" + *name;
  return text;
}

std::optional<PlaceSeen> placeFromText(std::string_view text) {
  std::size_t at = 0;
  const auto number = [&](char end) -> std::optional<std::uint64_t> {
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 20; ++at, ++digits) {
      value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
    }
    if (digits == 0 || at >= text.size() || text[at] != end) return std::nullopt;
    ++at;
    return value;
  };
  const auto name = [&]() -> std::optional<std::string> {
    const auto length = number(':');
    if (!length || *length > text.size() - at) return std::nullopt;
    std::string value(text.substr(at, *length));
    at += *length;
    return value;
  };
  PlaceSeen seen;
  const auto link = number(' ');
  const auto kind = number(' ');
  const auto folderDevice = number(' ');
  const auto folderInode = number(' ');
  const auto device = number(' ');
  const auto inode = number(' ');
  if (!link || !kind || !folderDevice || !folderInode || !device || !inode || *link > 1 ||
      *kind > static_cast<std::uint64_t>(PlaceSeen::Kind::Other)) {
    return std::nullopt;
  }
  auto path = name();
  auto target = path ? name() : std::nullopt;
  if (!target || at != text.size() || path->empty() || target->empty()) return std::nullopt;
  seen.link = *link == 1;
  seen.kind = static_cast<PlaceSeen::Kind>(*kind);
  seen.folderDevice = static_cast<dev_t>(*folderDevice);
  seen.folderInode = static_cast<ino_t>(*folderInode);
  seen.device = static_cast<dev_t>(*device);
  seen.inode = static_cast<ino_t>(*inode);
  seen.path = std::move(*path);
  seen.target = std::move(*target);
  return seen;
}

// --- StagedFile ----------------------------------------------------------------------

StagedFile::~StagedFile() { abandon(); }

bool StagedFile::fail(int err, std::string& error) {
  return failWith(err, "Cannot write " + m_path + ": " + errnoText(err) + ".", error);
}

bool StagedFile::failWith(int err, std::string message, std::string& error) {
  m_errno = err;
  error = std::move(message);
  abandon();
  return false;
}

bool StagedFile::failChanged(std::string& error) {
  return failWith(ESTALE,
                  "Cannot write " + m_path + ": another file or a link was put under its name while the report was "
                                             "made, so the report was not written there.",
                  error);
}

StagedFile::Standing StagedFile::standing() const {
  struct stat st;
  if (::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return {errno == ENOENT ? Standing::Kind::Missing : Standing::Kind::Other};
  }
  if (!S_ISREG(st.st_mode)) return {Standing::Kind::Other};
  return {Standing::Kind::File, st.st_dev, st.st_ino};
}

// The target is looked at on both sides of the judgement: a judgement of one
// file never lets another, or a link put there meanwhile, be written.
bool StagedFile::judged(bool atCommit, std::string& error) {
  const Standing before = standing();
  if (std::optional<std::string> refusal = m_judge(m_path)) return failWith(EPERM, *refusal, error);
  const Standing after = standing();
  if (after != before || after.kind == Standing::Kind::Other || writeTarget(m_path) != m_target ||
      (atCommit && after != m_seen)) {
    return failChanged(error);
  }
  m_seen = after;
  return true;
}

bool StagedFile::heldPlace(std::string& error) {
  if (m_held->path != m_path) return true;  // held to another name: nothing seen of this one
  if (std::optional<std::string> changed = placeChangedSince(*m_held)) return failWith(ESTALE, *changed, error);
  // The folder opened is the one under the name now (it was looked at above).
  struct stat st;
  if (::fstat(m_folder, &st) != 0) return fail(errno, error);
  if (m_target != m_held->target) return failChanged(error);
  if (st.st_dev != m_held->folderDevice || st.st_ino != m_held->folderInode) {
    return failWith(ESTALE,
                    "Cannot write " + m_path + ": its folder " + folderOf(m_target) +
                        " was replaced (by a link or another folder) after the run checked it, so the report was "
                        "not written there.",
                    error);
  }
  return true;
}

bool StagedFile::sameFolder(std::string& error) {
  struct stat held, named;
  if (::fstat(m_folder, &held) != 0) return fail(errno, error);
  if (::stat(folderOf(m_target).c_str(), &named) == 0 && sameInode(held, named)) return true;
  return failWith(ESTALE,
                  "Cannot write " + m_path + ": its folder " + folderOf(m_target) +
                      " was renamed or replaced while the report was made, so the report was not written there.",
                  error);
}

bool StagedFile::open(const std::string& target, Start start, std::string& error, bool createFolders) {
  abandon();
  m_errno = 0;
  m_path = target;
  m_target = writeTarget(target);
  m_name = fileName(m_target);
  if (createFolders && !makeFolders(parentFolder(m_target), error)) return false;
  m_folder = openFolder(folderOf(m_target));
  if (m_folder < 0) return fail(errno, error);
  if (m_held && !heldPlace(error)) return false;
  if (m_judge && !judged(false, error)) return false;

  struct stat st;
  const bool exists = ::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return fail(errno, error);
  // The name was resolved a moment ago: a link there now was put there since.
  if (exists && S_ISLNK(st.st_mode)) return failChanged(error);
  if (exists && !S_ISREG(st.st_mode)) {
    // A named pipe or a device would never end a write, or never keep it.
    return failWith(S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
                    "Cannot write " + target + ": " +
                        (S_ISDIR(st.st_mode) ? std::string("it is a folder.") : std::string("it is not a regular file.")),
                    error);
  }
  // The rename would replace a file its owner made read-only, and the join
  // would need to write it.
  if (exists && ::faccessat(m_folder, m_name.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno, error);

  clearLeftovers(m_folder, m_name, false);
  m_fd = makeStagingFile(m_folder, m_name, m_staging);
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

// The staging file stays open, and so locked, until it is in place: a
// clean-up of another run never takes it between.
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
  stopBeforePlacingForTests(m_name);
  if ((m_judge || m_held) && !sameFolder(error)) return false;
  if (m_judge && !judged(true, error)) return false;
  if (m_append) return join(error);
  if (::renameat(m_folder, m_staging.c_str(), m_folder, m_name.c_str()) != 0) return fail(errno, error);
  m_staging.clear();
  // Make the rename itself durable.
  ::fsync(m_folder);
  abandon();
  return true;
}

// The old content and then the new part are copied into a second staging
// file, which takes the target's place by a rename: a reader, and a writer
// killed at any moment, find the old report or the whole joined one, never a
// part of the join. (The rename also never writes through a second name of
// the target, a hard link.) The part's own staging file goes last.
bool StagedFile::join(std::string& error) {
  Fd old(::openat(m_folder, m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (old.get() < 0 || ::fstat(old.get(), &st) != 0) return fail(errno, error);
  if (!S_ISREG(st.st_mode)) return fail(EINVAL, error);
  // The content joined is the judged file's.
  if (m_judge && (st.st_dev != m_seen.device || st.st_ino != m_seen.inode)) return failChanged(error);
  struct stat part;
  if (::fstat(m_fd, &part) != 0) return fail(errno, error);

  std::string joinedName;
  Fd joined(makeStagingFile(m_folder, m_name, joinedName));
  if (joined.get() < 0) return fail(errno, error);
  int err = takeModeAndOwner(joined.get(), &st);
  off_t to = 0;
  if (err == 0) err = copyBytes(old.get(), st.st_size, joined.get(), to);
  if (err == 0) stopHereForTests();
  if (err == 0) err = copyBytes(m_fd, part.st_size, joined.get(), to);
  if (err == 0 && ::fsync(joined.get()) != 0) err = errno;
  if (err == 0 && ::renameat(m_folder, joinedName.c_str(), m_folder, m_name.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlinkat(m_folder, joinedName.c_str(), 0);
    return fail(err, error);
  }
  ::fsync(m_folder);
  abandon();  // the part's staging file
  return true;
}

// The staging file goes while it is still locked, so that nothing of
// another writer is ever taken for it.
void StagedFile::abandon() {
  if (!m_staging.empty()) {
    ::unlinkat(m_folder, m_staging.c_str(), 0);
    m_staging.clear();
  }
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (m_folder >= 0) {
    ::close(m_folder);
    m_folder = -1;
  }
  m_buffer.clear();
  m_append = false;
}

// --- Leftovers -----------------------------------------------------------------------

int clearStagingLeftovers(const std::string& target) {
  const std::string resolved = writeTarget(target);
  Fd folder(openFolder(folderOf(resolved)));
  if (folder.get() < 0) return 0;
  return clearLeftovers(folder.get(), fileName(resolved), true);
}

int clearStagingLeftoversIn(const std::string& folderPath) {
  Fd folder(openFolder(folderPath));
  if (folder.get() < 0) return 0;
  int removed = 0;
  for (const std::string& entry : entryNamesAt(folder.get())) {
    const auto name = parseStagingName(entry);
    if (!name) continue;
    if (!name->joining) {
      if (removeIfAbandoned(folder.get(), entry, *name, false)) ++removed;
      continue;
    }
    // Taking back a join needs the target to itself.
    WriteLock lock(join(folderPath, name->target), WriteLock::Wait::No);
    if (lock.locked() && removeIfAbandoned(folder.get(), entry, *name, true)) ++removed;
  }
  return removed;
}

}  // namespace platform::paths
