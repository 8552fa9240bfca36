#include "platform/paths/append_note.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <set>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/paths/descriptor.h"
#include "platform/paths/files.h"
#include "platform/paths/line_fields.h"
#include "platform/paths/paths.h"

namespace platform::paths {
namespace {

// New note names are tried this often when a clean-up took the one just made.
constexpr int kNoteAttempts = 8;
// How many bytes before the old length the digest covers.
constexpr off_t kDigestSpan = 4096;

// What a note says.
struct Noted {
  dev_t folderDevice = 0;
  ino_t folderInode = 0;
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t bornSeconds = 0;  // 0 and 0: the file system keeps no birth time
  std::uint32_t bornNanoseconds = 0;
  off_t length = 0;
  std::uint64_t digest = 0;
  std::string folderPath;
  std::string name;
};

// "<folder device> <folder inode> <device> <inode> <born s> <born ns>
// <length> <digest> <length>:<folder path><length>:<name>".
std::string noteText(const Noted& n) {
  std::string text;
  for (const std::uint64_t value :
       {static_cast<std::uint64_t>(n.folderDevice), static_cast<std::uint64_t>(n.folderInode),
        static_cast<std::uint64_t>(n.device), static_cast<std::uint64_t>(n.inode),
        static_cast<std::uint64_t>(n.bornSeconds), static_cast<std::uint64_t>(n.bornNanoseconds),
        static_cast<std::uint64_t>(n.length), n.digest}) {
    text += std::to_string(value) + " ";
  }
  return text + lengthPrefixed(n.folderPath) + lengthPrefixed(n.name);
}

std::optional<Noted> parseNote(std::string_view text) {
  LineFields fields(text);
  std::optional<std::uint64_t> values[8];
  for (auto& value : values) {
    value = fields.number();
    if (!value) return std::nullopt;
  }
  auto folderPath = fields.name();
  auto name = folderPath ? fields.name() : std::nullopt;
  if (!name || !fields.atEnd() || folderPath->empty() || folderPath->front() != '/' || name->empty() ||
      name->find('/') != std::string::npos || *name == "." || *name == ".." ||
      *values[6] > static_cast<std::uint64_t>(INT64_MAX)) {
    return std::nullopt;
  }
  Noted n;
  n.folderDevice = static_cast<dev_t>(*values[0]);
  n.folderInode = static_cast<ino_t>(*values[1]);
  n.device = static_cast<dev_t>(*values[2]);
  n.inode = static_cast<ino_t>(*values[3]);
  n.bornSeconds = static_cast<std::int64_t>(*values[4]);
  n.bornNanoseconds = static_cast<std::uint32_t>(*values[5]);
  n.length = static_cast<off_t>(*values[6]);
  n.digest = *values[7];
  n.folderPath = std::move(*folderPath);
  n.name = std::move(*name);
  return n;
}

// The birth time of the open file `fd` (0 and 0 where the file system keeps
// none): a file made anew under a freed inode number has another.
void bornAt(int fd, std::int64_t& seconds, std::uint32_t& nanoseconds) {
  struct statx sx {};
  seconds = 0;
  nanoseconds = 0;
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
    seconds = sx.stx_btime.tv_sec;
    nanoseconds = sx.stx_btime.tv_nsec;
  }
}

// FNV-1a over the up to kDigestSpan bytes of `fd` before `length`: tells
// the file's own content from another's. Nothing when they cannot be read.
std::optional<std::uint64_t> digestBefore(int fd, off_t length) {
  const off_t from = std::max<off_t>(0, length - kDigestSpan);
  char buffer[kDigestSpan];
  std::size_t have = 0;
  const auto want = static_cast<std::size_t>(length - from);
  while (have < want) {
    const ssize_t n = ::pread(fd, buffer + have, want - have, from + static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    have += static_cast<std::size_t>(n);
  }
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < have; ++i) {
    hash ^= static_cast<unsigned char>(buffer[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string randomName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[12];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
  std::string name = "append-";
  for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
  return name;
}

// True when the open file `fd` still stands under `name` in `folder`.
bool standsAs(int fd, int folder, const std::string& name) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
         ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// How long the holder of a file's writers' lock waits for the note of that
// file: no appender of it lives meanwhile, so only a clean-up that looks at
// it for a moment (and never waits while it holds it) can hold it.
constexpr std::chrono::milliseconds kOwnNoteWait{5000};
constexpr std::chrono::milliseconds kOwnNotePoll{20};

// Locks the note open as `fd`; `wait`: for up to kOwnNoteWait.
bool lockNote(int fd, bool wait) {
  const auto until = std::chrono::steady_clock::now() + kOwnNoteWait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || !wait || std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(kOwnNotePoll);
  }
}

enum class Outcome { CutBack, Dropped, Kept };

// Cuts the noted file back where it is still the one noted; `folder` is its
// folder, held open. Kept: the note must stay for a later try.
Outcome cutBack(const Noted& n, int folder, bool lockHeld) {
  Fd file(::openat(folder, n.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    // Gone, or no longer a file this user may write: nothing to cut.
    return errno == ENOENT || errno == ELOOP || errno == EACCES || errno == EPERM || errno == ENXIO ||
                   errno == EISDIR || errno == ETXTBSY
               ? Outcome::Dropped
               : Outcome::Kept;
  }
  struct stat st;
  if (::fstat(file.get(), &st) != 0) return Outcome::Kept;
  std::int64_t seconds;
  std::uint32_t nanoseconds;
  bornAt(file.get(), seconds, nanoseconds);
  if (!S_ISREG(st.st_mode) || st.st_dev != n.device || st.st_ino != n.inode || seconds != n.bornSeconds ||
      nanoseconds != n.bornNanoseconds || st.st_size < n.length) {
    return Outcome::Dropped;
  }
  if (st.st_size == n.length) return Outcome::Dropped;
  std::optional<WriteLock> lock;
  if (!lockHeld) {
    lock.emplace(join(n.folderPath, n.name), WriteLock::Wait::No);
    if (!lock->locked()) return Outcome::Kept;
    // The name may have been given to another file meanwhile.
    if (!standsAs(file.get(), folder, n.name) || ::fstat(file.get(), &st) != 0 || st.st_size < n.length) {
      return Outcome::Dropped;
    }
  }
  // The bytes before the old length must be the file's own as noted: an
  // earlier part of it written over since makes it another version.
  Fd reader(::openat(folder, n.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat readSt;
  if (reader.get() < 0 || ::fstat(reader.get(), &readSt) != 0 || readSt.st_ino != n.inode ||
      readSt.st_dev != n.device) {
    return Outcome::Dropped;
  }
  const std::optional<std::uint64_t> digest = digestBefore(reader.get(), n.length);
  if (!digest) return Outcome::Kept;
  if (*digest != n.digest) return Outcome::Dropped;
  if (::ftruncate(file.get(), n.length) != 0) return Outcome::Kept;
  ::fsync(file.get());
  return Outcome::CutBack;
}

}  // namespace

std::string appendNotesFolder() {
  const std::string state = stateFolder();
  return state.empty() ? std::string() : join(state, "appends");
}

bool AppendNote::prepare(std::string& why) {
  forget();
  const std::string folder = appendNotesFolder();
  if (folder.empty()) {
    why = "the user's state folder cannot be found (no home folder)";
    return false;
  }
  m_notes = openOwnFolder(folder, true);
  if (m_notes < 0) {
    why = "the folder " + folder + " cannot be used: " +
          (errno == EPERM ? std::string("it is not the user's own, or others may use it") : errnoText(errno));
    return false;
  }
  // Locked at once: a clean-up that takes the note between its making and
  // the lock finds it empty and removes it, and another is made.
  int err = EEXIST;
  for (int attempt = 0; attempt < kNoteAttempts && m_fd < 0; ++attempt) {
    m_name = randomName();
    if (m_name.empty()) {
      err = errno;
      break;
    }
    Fd fd(::openat(m_notes, m_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      err = errno;
      if (err == EEXIST) continue;
      break;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !standsAs(fd.get(), m_notes, m_name)) continue;
    m_fd = fd.release();
  }
  if (m_fd < 0) {
    why = "no note can be made in " + folder + ": " + errnoText(err);
    forget();
    return false;
  }
  return true;
}

bool AppendNote::note(int folder, const std::string& folderPath, const std::string& name, int file, off_t length,
                      std::string& why) {
  if (m_fd < 0 && !prepare(why)) return false;
  struct stat folderSt, st;
  if (::fstat(folder, &folderSt) != 0 || ::fstat(file, &st) != 0) {
    why = errnoText(errno);
    return false;
  }
  Noted n;
  n.folderDevice = folderSt.st_dev;
  n.folderInode = folderSt.st_ino;
  n.device = st.st_dev;
  n.inode = st.st_ino;
  bornAt(file, n.bornSeconds, n.bornNanoseconds);
  n.length = length;
  n.folderPath = folderPath.empty() ? std::string(".") : folderPath;
  if (n.folderPath.front() != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) {
      why = errnoText(errno);
      return false;
    }
    n.folderPath = join(cwd, n.folderPath);
    ::free(cwd);
  }
  n.name = name;
  // The digest is read through a descriptor of its own: the appender's may
  // be open for writing only.
  Fd reader(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat readSt;
  std::optional<std::uint64_t> digest;
  if (reader.get() >= 0 && ::fstat(reader.get(), &readSt) == 0 && readSt.st_ino == st.st_ino &&
      readSt.st_dev == st.st_dev) {
    digest = digestBefore(reader.get(), length);
  }
  if (!digest) {
    why = "its content cannot be read for the note";
    return false;
  }
  n.digest = *digest;
  const std::string text = noteText(n);
  if (::ftruncate(m_fd, 0) != 0 || writeAll(m_fd, text) != 0 || ::fsync(m_fd) != 0 ||
      !standsAs(m_fd, m_notes, m_name)) {
    why = "the note of its length cannot be written: " + errnoText(errno);
    return false;
  }
  return true;
}

void AppendNote::forget() {
  if (m_fd >= 0) {
    // Removed while still locked, so no clean-up ever reads it half gone.
    ::unlinkat(m_notes, m_name.c_str(), 0);
    ::close(m_fd);
    m_fd = -1;
  }
  if (m_notes >= 0) {
    ::close(m_notes);
    m_notes = -1;
  }
}

void AppendNote::leave() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  forget();
}

int cutBackAppendsLeftByEndedWriters(int folder, const std::string& heldName) {
  const std::string notesPath = appendNotesFolder();
  if (notesPath.empty()) return 0;
  Fd notes(openOwnFolder(notesPath, false));
  if (notes.get() < 0) return 0;
  struct stat only {};
  if (folder >= 0 && ::fstat(folder, &only) != 0) return 0;
  int cut = 0;
  for (const std::string& entry : entryNames(notesPath)) {
    if (entry.rfind("append-", 0) != 0) continue;
    Fd fd(::openat(notes.get(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::string text(static_cast<std::size_t>(std::min<off_t>(st.st_size, 1 << 16)), '\0');
    const ssize_t got = ::pread(fd.get(), text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::optional<Noted> n = parseNote(text);
    const bool ownFile = n && folder >= 0 && n->folderDevice == only.st_dev && n->folderInode == only.st_ino &&
                         !heldName.empty() && n->name == heldName;
    if (n && folder >= 0 && (n->folderDevice != only.st_dev || n->folderInode != only.st_ino)) continue;
    // An appender that lives holds its note.
    if (!lockNote(fd.get(), ownFile) || !standsAs(fd.get(), notes.get(), entry)) continue;
    if (!n) {
      // Read again under the lock: a note being written was not whole.
      text.assign(static_cast<std::size_t>(1 << 16), '\0');
      const ssize_t again = ::pread(fd.get(), text.data(), text.size(), 0);
      text.resize(again > 0 ? static_cast<std::size_t>(again) : 0);
      n = parseNote(text);
      // Its appender ended before it noted anything, so wrote nothing.
      if (!n) {
        ::unlinkat(notes.get(), entry.c_str(), 0);
        continue;
      }
      if (folder >= 0 && (n->folderDevice != only.st_dev || n->folderInode != only.st_ino)) continue;
    }
    Outcome outcome;
    if (folder >= 0) {
      outcome = cutBack(*n, folder, !heldName.empty() && n->name == heldName);
    } else {
      Fd noted(::open(n->folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      struct stat fst;
      if (noted.get() < 0 || ::fstat(noted.get(), &fst) != 0 || fst.st_dev != n->folderDevice ||
          fst.st_ino != n->folderInode) {
        continue;  // the folder is away (moved, unmounted): the note stays
      }
      outcome = cutBack(*n, noted.get(), false);
    }
    if (outcome == Outcome::Kept) continue;
    if (outcome == Outcome::CutBack) ++cut;
    ::unlinkat(notes.get(), entry.c_str(), 0);
  }
  return cut;
}

std::vector<std::string> cutBackAppendsLeftInEveryFolder(std::chrono::steady_clock::time_point deadline,
                                                         const FolderOpener& opener) {
  const std::string notesPath = appendNotesFolder();
  if (notesPath.empty()) return {};
  Fd notes(openOwnFolder(notesPath, false));
  if (notes.get() < 0) return {};
  // The folders named, read from the notes alone (a folder of the user's
  // own, which always answers).
  std::set<std::string> folders;
  for (const std::string& entry : entryNames(notesPath)) {
    if (entry.rfind("append-", 0) != 0) continue;
    Fd fd(::openat(notes.get(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) continue;
    std::string text(static_cast<std::size_t>(1 << 16), '\0');
    const ssize_t got = ::pread(fd.get(), text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (const std::optional<Noted> n = parseNote(text)) folders.insert(n->folderPath);
  }
  std::vector<std::pair<std::string, std::future<void>>> visits;
  for (const std::string& folder : folders) {
    std::packaged_task<void()> task([folder, opener] {
      Fd open(opener ? opener(folder) : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (open.get() >= 0) cutBackAppendsLeftByEndedWriters(open.get());
    });
    visits.emplace_back(folder, task.get_future());
    std::thread(std::move(task)).detach();
  }
  std::vector<std::string> skipped;
  for (auto& [folder, done] : visits) {
    if (done.wait_until(deadline) != std::future_status::ready) skipped.push_back(folder);
  }
  return skipped;
}

}  // namespace platform::paths
