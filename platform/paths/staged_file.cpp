#include "platform/paths/staged_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
#include "platform/paths/line_fields.h"
#include "platform/paths/paths.h"

namespace platform::paths {
namespace {

constexpr std::size_t kStagingBuffer = 64 * 1024;
// New names are tried this often when the one drawn is taken.
constexpr int kStagingAttempts = 8;

// The process's umask, read without changing it (umask() itself would, for a
// moment, for every thread).
mode_t currentUmask() {
  FileRead status = readWholeFile("/proc/self/status");
  size_t at = status.bytes.find("\nUmask:");
  if (at == std::string::npos) return 022;
  return static_cast<mode_t>(std::strtoul(status.bytes.c_str() + at + 7, nullptr, 8));
}

// The answers of a file system that cannot do what was asked (make a file
// without a name, exchange two names), rather than a failure of the call.
bool notSupported(int err) { return err == EOPNOTSUPP || err == EINVAL || err == ENOSYS || err == EISDIR; }

// Makes a staging file for `name` in the open folder `folder` (reached as
// `folderPath`): without a name where the file system can (`entry` empty),
// else under a new hidden name (`entry`), noted in `note` before it is made,
// so that no kill leaves it unnoted. -1 with errno set when none can be made
// (also when no note can be kept: a hidden copy of a report that nothing
// would remove is never made).
int makeStagingFile(int folder, const std::string& folderPath, const std::string& name, std::string& entry,
                    MadeFileNote& note) {
  entry.clear();
  const int unnamed = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0 || !notSupported(errno)) return unnamed;
  for (int attempt = 0; attempt < kStagingAttempts; ++attempt) {
    const std::string candidate = newHiddenName(name);
    if (!note.note(folder, folderPath, candidate)) return -1;
    const int fd = ::openat(folder, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // not the writer's: the next name is noted in its place
      const int err = errno;
      note.forget();
      errno = err;
      return -1;
    }
    entry = candidate;
    return fd;
  }
  note.forget();
  errno = EEXIST;
  return -1;
}

// Gives the open file `fd`, made without a name, the name `entry` in the
// open folder `folder`: 0 or the errno (EEXIST when the name is taken).
int linkUnnamed(int fd, int folder, const std::string& entry) {
  if (::linkat(fd, "", folder, entry.c_str(), AT_EMPTY_PATH) == 0) return 0;
  // Linking by the descriptor itself needs a privilege that users lack; the
  // file's name under /proc serves them.
  if (errno != ENOENT && errno != EPERM) return errno;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), folder, entry.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Removes `entry` from `folder` when it is the file `inode` (a file of the
// writer's, or the old file it replaced).
void removeIfInode(int folder, const std::string& entry, ino_t inode) {
  struct stat st;
  if (::fstatat(folder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_ino == inode) {
    ::unlinkat(folder, entry.c_str(), 0);
  }
}

// The extended attribute that holds a file's access ACL.
constexpr char kAccessAcl[] = "system.posix_acl_access";

// Gives the staging file `fd` the mode, owner, group and access ACL (`acl`,
// its attribute's bytes) of the existing target `existing`, or the usual
// mode of a new file under the umask; 0 or errno. Only the mode is needed:
// an owner, group or ACL the user may not give stays as it was made.
int takeModeAndOwner(int fd, const struct stat* existing, const std::string& acl) {
  // The staging file is made private.
  const mode_t mode = existing ? existing->st_mode & 07777 : 0666 & ~currentUmask();
  if (::fchmod(fd, mode) != 0) return errno;
  if (!existing) return 0;
  if (::geteuid() == 0 && (existing->st_uid != 0 || existing->st_gid != 0)) {
    (void)::fchown(fd, existing->st_uid, existing->st_gid);
  } else if (existing->st_gid != ::getegid()) {
    (void)::fchown(fd, static_cast<uid_t>(-1), existing->st_gid);  // a group the user is in
  }
  // Set after the mode, whose group bits the ACL's mask then gives.
  if (!acl.empty()) (void)::fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0);
  return 0;
}

// The access ACL of the file `name` in the open folder `folder`, as its
// attribute's bytes ("" for none, or where the file system keeps none).
std::string accessAclOf(int folder, const std::string& name) {
  const std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
  char bytes[4096];
  const ssize_t n = ::lgetxattr(path.c_str(), kAccessAcl, bytes, sizeof bytes);
  return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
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

// Why an append to `path`, a file with a second name, is refused.
std::string secondNameRefusal(const std::string& path) {
  return "Cannot append to " + path + ": the file has another name too (a hard link), which would get the report as well.";
}

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string folderOf(const std::string& path) {
  const std::string folder = parentFolder(path);
  return folder.empty() ? "." : folder;
}

int openFolder(const std::string& folder) { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// `path` with every link resolved; "" when it cannot be resolved.
std::string canonicalPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string text = resolved;
  ::free(resolved);
  return text;
}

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

// The numbers first, then the two names, each after its length: "<link>
// <kind> <folder device> <folder inode> <device> <inode> <made>
// <length>:<path><length>:<target>".
std::string placeText(const PlaceSeen& seen) {
  std::string text = std::to_string(seen.link ? 1 : 0) + " " + std::to_string(static_cast<int>(seen.kind)) + " " +
                     std::to_string(seen.folderDevice) + " " + std::to_string(seen.folderInode) + " " +
                     std::to_string(seen.device) + " " + std::to_string(seen.inode) + " " +
                     std::to_string(seen.made ? 1 : 0) + " ";
  return text + lengthPrefixed(seen.path) + lengthPrefixed(seen.target);
}

std::optional<PlaceSeen> placeFromText(std::string_view text) {
  LineFields fields(text);
  PlaceSeen seen;
  const auto link = fields.number();
  const auto kind = fields.number();
  const auto folderDevice = fields.number();
  const auto folderInode = fields.number();
  const auto device = fields.number();
  const auto inode = fields.number();
  const auto made = fields.number();
  if (!link || !kind || !folderDevice || !folderInode || !device || !inode || !made || *link > 1 || *made > 1 ||
      *kind > static_cast<std::uint64_t>(PlaceSeen::Kind::Other)) {
    return std::nullopt;
  }
  // Only a file can be one the looker made.
  if (*made == 1 && (*kind != static_cast<std::uint64_t>(PlaceSeen::Kind::File) || *link == 1)) return std::nullopt;
  auto path = fields.name();
  auto target = path ? fields.name() : std::nullopt;
  if (!target || !fields.atEnd() || path->empty() || target->empty()) return std::nullopt;
  seen.link = *link == 1;
  seen.kind = static_cast<PlaceSeen::Kind>(*kind);
  seen.folderDevice = static_cast<dev_t>(*folderDevice);
  seen.folderInode = static_cast<ino_t>(*folderInode);
  seen.device = static_cast<dev_t>(*device);
  seen.inode = static_cast<ino_t>(*inode);
  seen.made = *made == 1;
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

// The folder is looked at by its name's canonical path too: a folder renamed
// away with a link to it put in its place is the same folder by device and
// inode, but no longer the one the run was given.
bool StagedFile::folderInPlace() const {
  struct stat held, named;
  return ::fstat(m_folder, &held) == 0 && ::stat(folderOf(m_target).c_str(), &named) == 0 && sameInode(held, named) &&
         canonicalPath(folderOf(m_target)) == m_folderPath;
}

bool StagedFile::failFolderMoved(bool placing, std::string& error) {
  return failWith(ESTALE,
                  "Cannot write " + m_path + ": its folder " + folderOf(m_target) + " was renamed or replaced " +
                      (placing ? "while the report was put in place" : "while the report was made") +
                      ", so the report was not written there.",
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
  m_folderPath = canonicalPath(folderOf(m_target));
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
  // The exchange would replace a file its owner made read-only, and the
  // join would need to write it.
  if (exists && ::faccessat(m_folder, m_name.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno, error);

  // What killed writers left in this folder; other folders are never
  // visited (one may be on a mount that no longer answers). What appenders
  // killed here left half appended is cut back before anything is added (an
  // appender holds its file's writers' lock).
  cutBackAppendsLeftByEndedWriters(m_folder, start == Start::Append ? m_name : std::string());
  removeFilesLeftIn(m_folder);
  m_appendAsked = start == Start::Append;
  m_append = m_appendAsked && exists;
  if (m_append && !appendable(error)) return false;
  m_fd = makeStagingFile(m_folder, folderOf(m_target), m_name, m_staging, m_stagingNote);
  if (m_fd < 0) return fail(errno, error);
  // An existing file keeps its own mode and owner, given when the file is
  // put in place: until then the staging file is the user's alone (a
  // hidden copy on a share is read by nobody else).
  m_existing = exists ? std::optional<struct stat>(st) : std::nullopt;
  m_existingAcl = exists ? accessAclOf(m_folder, m_name) : std::string();
  return true;
}

// An append goes into the file itself: a file with a second name would get
// the report under that name too, and without a note of its old length a
// kill could leave a part of the report in it for good.
bool StagedFile::appendable(std::string& error) {
  struct stat st;
  if (::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno, error);
  if (st.st_nlink > 1) return failWith(EMLINK, secondNameRefusal(m_path), error);
  // The note holds a digest of the file's last bytes, to know the file again.
  if (::faccessat(m_folder, m_name.c_str(), R_OK, AT_EACCESS) != 0) {
    return failWith(errno,
                    "Cannot append to " + m_path + ": it cannot be read (" + errnoText(errno) +
                        "), and a run stopped halfway could then leave a part of its report in it for good.",
                    error);
  }
  std::string why;
  if (!m_appendNote.prepare(why)) {
    return failWith(EPERM,
                    "Cannot append to " + m_path + ": " + why +
                        ". Without a note of its length, a run stopped halfway could leave a part of its report "
                        "in the file.",
                    error);
  }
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
  if ((m_judge || m_held) && !folderInPlace()) return failFolderMoved(false, error);
  if (m_judge && !judged(true, error)) return false;
  if (m_appendAsked && !m_append) {
    // A file that was missing at the open and has content now
    // (another writer's) keeps it: the report is joined to it.
    struct stat now;
    m_append = ::fstatat(m_folder, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode) &&
               now.st_size > 0;
    if (m_append && !appendable(error)) return false;
  }
  if (m_append) return join(error);
  const ino_t expected = m_judge && m_seen.kind == Standing::Kind::File ? m_seen.inode : 0;
  if (const int err = takeModeAndOwner(m_fd, m_existing ? &*m_existing : nullptr, m_existingAcl)) {
    return fail(err, error);
  }
  if (!place(m_fd, m_staging, m_stagingNote, expected, error)) return false;
  abandon();
  return true;
}

// The new part goes into the file itself, after its content, so the file
// keeps its owner, group, mode, ACL entries and inode. Its old length is
// noted first (append_note.h): a failure cuts the file back at once, and a
// writer killed meanwhile leaves it to the next writer in its folder, or to
// Delete All Temporary Files, to cut back.
bool StagedFile::join(std::string& error) {
  Fd file(::openat(m_folder, m_name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (file.get() < 0 && errno == ELOOP) return failChanged(error);
  if (file.get() < 0 || ::fstat(file.get(), &st) != 0) return fail(errno, error);
  if (!S_ISREG(st.st_mode)) return fail(EINVAL, error);
  // The file appended to is the judged one.
  if (m_judge && (st.st_dev != m_seen.device || st.st_ino != m_seen.inode)) return failChanged(error);
  if (st.st_nlink > 1) return failWith(EMLINK, secondNameRefusal(m_path), error);
  struct stat part;
  if (::fstat(m_fd, &part) != 0) return fail(errno, error);
  std::string why;
  if (!m_appendNote.note(m_folder, folderOf(m_target), m_name, file.get(), st.st_size, why)) {
    return failWith(EIO, "Cannot append to " + m_path + ": " + why + ".", error);
  }
  off_t at = st.st_size;
  int err = copyBytes(m_fd, part.st_size, file.get(), at);
  if (err == 0 && ::fsync(file.get()) != 0) err = errno;
  const bool moved = err == 0 && (m_judge || m_held) && !folderInPlace();
  if (err != 0 || moved) {
    // Back to its old length; where even that fails, the note stays for a
    // later clean-up.
    if (::ftruncate(file.get(), st.st_size) == 0 && ::fsync(file.get()) == 0) {
      m_appendNote.forget();
    } else {
      m_appendNote.leave();
    }
    return moved ? failFolderMoved(true, error) : fail(err, error);
  }
  m_appendNote.forget();
  abandon();  // the part's staging file
  return true;
}

bool StagedFile::place(int fd, std::string& entry, MadeFileNote& note, ino_t expected, std::string& error) {
  struct stat mine;
  if (::fstat(fd, &mine) != 0) return fail(errno, error);
  const bool checked = m_judge || m_held;
  // Drops the writer's file under `entry`, and its note.
  const auto dropEntry = [&] {
    if (!entry.empty()) removeIfInode(m_folder, entry, mine.st_ino);
    entry.clear();
    note.forget();
  };
  const Standing now = standing();
  if (now.kind == Standing::Kind::Other) {
    dropEntry();
    return failChanged(error);
  }
  if (expected != 0 && (now.kind != Standing::Kind::File || now.inode != expected)) {
    dropEntry();
    return failChanged(error);
  }
  // A new file takes its name in one step, and goes again when its folder
  // turns out to have been moved meanwhile.
  if (now.kind == Standing::Kind::Missing && entry.empty()) {
    const int err = linkUnnamed(fd, m_folder, m_name);
    if (err == 0) {
      if (checked && !folderInPlace()) {
        removeIfInode(m_folder, m_name, mine.st_ino);
        return failFolderMoved(true, error);
      }
      ::fsync(m_folder);
      return true;
    }
    if (err != EEXIST) return fail(err, error);
    if (expected == 0 && !checked) return place(fd, entry, note, 0, error);  // a file came: exchanged with it
    return failChanged(error);
  }
  // The name the file has for the exchange, noted before it is made.
  if (entry.empty()) {
    int err = EEXIST;
    for (int attempt = 0; attempt < kStagingAttempts && err == EEXIST; ++attempt) {
      entry = newHiddenName(m_name);
      err = note.note(m_folder, folderOf(m_target), entry) ? linkUnnamed(fd, m_folder, entry) : errno;
    }
    if (err != 0) {
      entry.clear();
      note.forget();
      return fail(err, error);
    }
  }
  if (now.kind == Standing::Kind::File &&
      ::renameat2(m_folder, entry.c_str(), m_folder, m_name.c_str(), RENAME_EXCHANGE) == 0) {
    // `entry` now holds the file that stood under the name.
    struct stat out;
    const bool outKnown = ::fstatat(m_folder, entry.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0;
    const bool changed = !outKnown || !S_ISREG(out.st_mode) || (expected != 0 && out.st_ino != expected);
    const bool moved = checked && !folderInPlace();
    if (changed || moved) {
      // Back as it stood: the old file under its name, the writer's file gone.
      if (::renameat2(m_folder, entry.c_str(), m_folder, m_name.c_str(), RENAME_EXCHANGE) == 0) dropEntry();
      return moved ? failFolderMoved(true, error) : failChanged(error);
    }
    removeIfInode(m_folder, entry, out.st_ino);
    entry.clear();
    note.forget();
    ::fsync(m_folder);
    return true;
  }
  const int exchangeErr = now.kind == Standing::Kind::File ? errno : ENOENT;
  if (exchangeErr != ENOENT && !notSupported(exchangeErr)) {
    dropEntry();
    return fail(exchangeErr, error);
  }
  // No file to exchange with, or a file system that cannot exchange: a
  // rename, which takes no file that came under the name meanwhile where
  // the file system can tell.
  int renamed = -1;
  if (now.kind == Standing::Kind::Missing) {
    renamed = ::renameat2(m_folder, entry.c_str(), m_folder, m_name.c_str(), RENAME_NOREPLACE);
    if (renamed != 0 && errno == EEXIST) {
      dropEntry();
      return failChanged(error);
    }
  }
  if (renamed != 0 && (now.kind == Standing::Kind::File || notSupported(errno))) {
    renamed = ::renameat(m_folder, entry.c_str(), m_folder, m_name.c_str());
  }
  if (renamed != 0) {
    const int err = errno;
    dropEntry();
    return fail(err, error);
  }
  entry.clear();
  note.forget();
  ::fsync(m_folder);
  if (checked && !folderInPlace()) {
    return failWith(ESTALE,
                    "Cannot write " + m_path + ": its folder " + folderOf(m_target) +
                        " was renamed or replaced while the report was put in place, so the report went with that "
                        "folder, not to " + m_path + ".",
                    error);
  }
  return true;
}

// A named staging file goes while it is still noted, so that nothing of
// another writer is ever taken for it.
void StagedFile::abandon() {
  if (!m_staging.empty() && m_fd >= 0) {
    struct stat st;
    if (::fstat(m_fd, &st) == 0) removeIfInode(m_folder, m_staging, st.st_ino);
  }
  m_staging.clear();
  m_stagingNote.forget();
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (m_folder >= 0) {
    ::close(m_folder);
    m_folder = -1;
  }
  m_buffer.clear();
  m_append = m_appendAsked = false;
  m_appendNote.forget();
}

}  // namespace platform::paths
