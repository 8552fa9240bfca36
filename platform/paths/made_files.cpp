#include "platform/paths/made_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/paths/descriptor.h"
#include "platform/paths/files.h"
#include "platform/paths/line_fields.h"
#include "platform/paths/paths.h"

namespace platform::paths {
namespace {

// New record names are tried this often when a clean-up took the one just made.
constexpr int kRecordAttempts = 8;

// What a record says: a folder by path, device and inode, and a name in it
// that may be left as one of a few inodes.
struct Noted {
  bool onlyWhileEmpty = false;
  dev_t folderDevice = 0;
  ino_t folderInode = 0;
  std::vector<ino_t> inodes;
  std::string folderPath;
  std::string name;
};

// "<only while empty: 0 or 1> <folder device> <folder inode> <count> <inode>...
// <length>:<folder path><length>:<name>".
std::string recordText(const Noted& noted) {
  std::string text = std::string(noted.onlyWhileEmpty ? "1 " : "0 ") + std::to_string(noted.folderDevice) + " " +
                     std::to_string(noted.folderInode) + " " + std::to_string(noted.inodes.size()) + " ";
  for (ino_t inode : noted.inodes) text += std::to_string(inode) + " ";
  return text + lengthPrefixed(noted.folderPath) + lengthPrefixed(noted.name);
}

std::optional<Noted> parseRecord(std::string_view text) {
  LineFields fields(text);
  Noted noted;
  const auto onlyWhileEmpty = fields.number();
  const auto device = fields.number();
  const auto folderInode = fields.number();
  const auto count = fields.number();
  if (!onlyWhileEmpty || *onlyWhileEmpty > 1 || !device || !folderInode || !count || *count == 0 || *count > 4) {
    return std::nullopt;
  }
  noted.onlyWhileEmpty = *onlyWhileEmpty == 1;
  noted.folderDevice = static_cast<dev_t>(*device);
  noted.folderInode = static_cast<ino_t>(*folderInode);
  for (std::uint64_t i = 0; i < *count; ++i) {
    const auto inode = fields.number();
    if (!inode) return std::nullopt;
    noted.inodes.push_back(static_cast<ino_t>(*inode));
  }
  auto folderPath = fields.name();
  auto name = folderPath ? fields.name() : std::nullopt;
  if (!name || !fields.atEnd() || folderPath->empty() || name->empty() || name->find('/') != std::string::npos ||
      *name == "." || *name == "..") {
    return std::nullopt;
  }
  noted.folderPath = std::move(*folderPath);
  noted.name = std::move(*name);
  return noted;
}

// The folder `path` of the user's own, made (mode 0700) when missing: its
// descriptor, or -1 when it is missing and may not be made, or is a link,
// another user's, or open to others.
int openOwnFolder(const std::string& path, bool make) {
  if (make) {
    std::string error;
    if (!isFolder(path) && !makeFolders(parentFolder(path), error)) return -1;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  }
  Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (folder.get() < 0 || ::fstat(folder.get(), &st) != 0) return -1;
  if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) return -1;
  return folder.release();
}

std::string randomPart() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[10];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(::getpid() >> i);
  }
  std::string part;
  for (unsigned char byte : random) part += kLetters[byte % (sizeof kLetters - 1)];
  return part;
}

// True when the open file `fd` still stands under `name` in `folder`.
bool standsAs(int fd, int folder, const std::string& name) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
         ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Removes the file a record notes, where it still stands as noted. False
// when the record must stay for a later try (the folder cannot be looked
// at now); `removed` tells whether a file went.
bool removeNoted(const Noted& noted, bool& removed) {
  removed = false;
  Fd folder(::open(noted.folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return errno == ENOENT || errno == ENOTDIR;  // the folder is gone
  struct stat st;
  if (::fstat(folder.get(), &st) != 0) return false;
  // Another folder under the path: the noted one went elsewhere, or away.
  if (st.st_dev != noted.folderDevice || st.st_ino != noted.folderInode) return true;
  if (::fstatat(folder.get(), noted.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
  if (!S_ISREG(st.st_mode) || st.st_dev != noted.folderDevice ||
      std::find(noted.inodes.begin(), noted.inodes.end(), st.st_ino) == noted.inodes.end()) {
    return true;
  }
  if (noted.onlyWhileEmpty && (st.st_size != 0 || st.st_nlink != 1)) return true;
  // A writer that took the file up holds its lock: it is left to that writer
  // (and looked at again later). Removed under the lock, so that a writer
  // that waits for it sees it gone.
  Fd held(::openat(folder.get(), noted.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (held.get() < 0) return true;
  if (::flock(held.get(), LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  struct stat now;
  if (::fstat(held.get(), &now) != 0 || now.st_ino != st.st_ino || !standsAs(held.get(), folder.get(), noted.name) ||
      (noted.onlyWhileEmpty && now.st_size != 0)) {
    return true;
  }
  removed = ::unlinkat(folder.get(), noted.name.c_str(), 0) == 0;
  return true;
}

}  // namespace

std::string madeFilesFolder() {
  std::string state = environment("XDG_STATE_HOME");
  if (state.empty() || state.front() != '/') {
    const std::string home = homeFolder();
    if (home.empty()) return {};
    state = join(home, ".local/state");
  }
  return join(state, "vexo/made-files");
}

bool MadeFileNote::note(int folder, const std::string& folderPath, const std::string& name,
                        const std::vector<ino_t>& inodes, bool onlyWhileEmpty) {
  struct stat st;
  if (::fstat(folder, &st) != 0) return false;
  Noted noted{onlyWhileEmpty, st.st_dev, st.st_ino, inodes, folderPath.empty() ? std::string(".") : folderPath, name};
  // A relative path would mean another folder to a clean-up started elsewhere.
  if (noted.folderPath.front() != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return false;
    noted.folderPath = join(cwd, noted.folderPath);
    ::free(cwd);
  }
  if (m_fd < 0) {
    const std::string ledger = madeFilesFolder();
    if (ledger.empty()) return false;
    m_ledger = openOwnFolder(ledger, true);
    if (m_ledger < 0) return false;
    // Locked at once: a clean-up that takes the record between its making
    // and the lock finds it empty and removes it, and another is made.
    for (int attempt = 0; attempt < kRecordAttempts && m_fd < 0; ++attempt) {
      m_name = std::to_string(::getpid()) + "-" + randomPart();
      Fd fd(::openat(m_ledger, m_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (fd.get() < 0) {
        if (errno == EEXIST) continue;
        break;
      }
      if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !standsAs(fd.get(), m_ledger, m_name)) continue;
      m_fd = fd.release();
    }
    if (m_fd < 0) {
      forget();
      return false;
    }
  }
  const std::string text = recordText(noted);
  if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    forget();
    return false;
  }
  return true;
}

void MadeFileNote::forget() {
  if (m_fd >= 0) {
    // Removed while still locked, so no clean-up ever reads it half gone.
    ::unlinkat(m_ledger, m_name.c_str(), 0);
    ::close(m_fd);
    m_fd = -1;
  }
  if (m_ledger >= 0) {
    ::close(m_ledger);
    m_ledger = -1;
  }
}

void MadeFileNote::leave() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  forget();
}

int removeFilesLeftByEndedWriters() {
  const std::string ledgerPath = madeFilesFolder();
  if (ledgerPath.empty()) return 0;
  Fd ledger(openOwnFolder(ledgerPath, false));
  if (ledger.get() < 0) return 0;
  int removed = 0;
  for (const std::string& entry : entryNames(ledgerPath)) {
    if (entry == "." || entry == "..") continue;
    Fd fd(::openat(ledger.get(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // A writer that lives holds its record.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !standsAs(fd.get(), ledger.get(), entry)) continue;
    std::string text(static_cast<std::size_t>(std::min<off_t>(st.st_size, 1 << 16)), '\0');
    const ssize_t got = ::pread(fd.get(), text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    // A record cut short (its writer ended while it wrote it) names nothing.
    bool gone = false;
    const std::optional<Noted> noted = parseRecord(text);
    if (noted && !removeNoted(*noted, gone)) continue;
    if (gone) ++removed;
    ::unlinkat(ledger.get(), entry.c_str(), 0);
  }
  return removed;
}

}  // namespace platform::paths
