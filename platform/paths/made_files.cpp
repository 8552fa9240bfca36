#include "platform/paths/made_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <tuple>

#include "platform/paths/descriptor.h"
#include "platform/paths/files.h"
#include "platform/paths/line_fields.h"
#include "platform/paths/paths.h"

namespace platform::paths {
namespace {

// New record names are tried this often when a clean-up took the one just made.
constexpr int kRecordAttempts = 8;
constexpr std::size_t kHiddenRandom = 12;
constexpr std::string_view kHiddenSuffix = ".staged";
// The part of a long name kept in the hidden name, which must stay within
// the file system's 255 bytes.
constexpr std::size_t kHiddenNameKept = 200;
constexpr char kHiddenLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string randomLetters(std::size_t count, std::string_view letters) {
  std::string random(count, '\0');
  if (::getrandom(random.data(), count, 0) != static_cast<ssize_t>(count)) {
    // Never short for a few bytes; the clock still makes a name worth trying.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    for (std::size_t i = 0; i < count; ++i) random[i] = static_cast<char>((now.tv_nsec >> (i * 3)) ^ ::getpid() ^ i);
  }
  for (char& c : random) c = letters[static_cast<unsigned char>(c) % letters.size()];
  return random;
}

// What a record says: a folder by path, device and inode, and a hidden name in it.
struct Noted {
  dev_t folderDevice = 0;
  ino_t folderInode = 0;
  std::string folderPath;
  std::string name;
};

// "<folder device> <folder inode> <length>:<folder path><length>:<name>".
std::string recordText(const Noted& noted) {
  return std::to_string(noted.folderDevice) + " " + std::to_string(noted.folderInode) + " " +
         lengthPrefixed(noted.folderPath) + lengthPrefixed(noted.name);
}

// A record that is not whole, or names anything but a hidden name, names nothing.
std::optional<Noted> parseRecord(std::string_view text) {
  LineFields fields(text);
  const auto device = fields.number();
  const auto folderInode = fields.number();
  if (!device || !folderInode) return std::nullopt;
  auto folderPath = fields.name();
  auto name = folderPath ? fields.name() : std::nullopt;
  if (!name || !fields.atEnd() || folderPath->empty() || folderPath->front() != '/' || !isHiddenName(*name)) {
    return std::nullopt;
  }
  return Noted{static_cast<dev_t>(*device), static_cast<ino_t>(*folderInode), std::move(*folderPath),
               std::move(*name)};
}

// True when the open file `fd` still stands under `name` in `folder`.
bool standsAs(int fd, int folder, const std::string& name) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
         ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// A record of a writer that ended, taken (locked) for a clean-up.
struct Taken {
  std::shared_ptr<Fd> fd;
  std::string entry;
  Noted noted;
};

// The records of writers that have ended; records cut short (a writer
// killed while it wrote one) name nothing and go at once.
std::vector<Taken> takeEndedRecords(int ledger, const std::string& ledgerPath) {
  std::vector<Taken> taken;
  for (const std::string& entry : entryNames(ledgerPath)) {
    if (entry == "." || entry == "..") continue;
    auto fd = std::make_shared<Fd>(::openat(ledger, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd->get() < 0 || ::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // A writer that lives holds its record.
    if (::flock(fd->get(), LOCK_EX | LOCK_NB) != 0 || !standsAs(fd->get(), ledger, entry)) continue;
    std::string text(static_cast<std::size_t>(std::min<off_t>(st.st_size, 1 << 16)), '\0');
    const ssize_t got = ::pread(fd->get(), text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::optional<Noted> noted = parseRecord(text);
    if (!noted) {
      ::unlinkat(ledger, entry.c_str(), 0);
      continue;
    }
    taken.push_back({std::move(fd), entry, std::move(*noted)});
  }
  return taken;
}

// Removes the hidden name `name` from the open folder `folder` where a file
// (not a folder) stands under it. True when nothing stands there now.
bool removeHidden(int folder, const std::string& name, bool& removed) {
  removed = false;
  struct stat st;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) return true;  // never a file of the writer's: the record names nothing
  removed = ::unlinkat(folder, name.c_str(), 0) == 0;
  return removed || errno == ENOENT;
}

// What became of one record's name in a folder visit.
enum class Outcome { Keep, Drop, Removed };

// Visits the folder noted at `path` (device and inode) and removes the
// names: run in a thread of its own, which may never end.
std::vector<Outcome> visitFolder(const std::string& path, dev_t device, ino_t inode,
                                 const std::vector<std::string>& names, const FolderOpener& opener) {
  std::vector<Outcome> outcomes(names.size(), Outcome::Keep);
  Fd folder(opener ? opener(path) : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  // Away (moved, unmounted, another folder in its place): the records stay
  // for when it is back.
  if (folder.get() < 0 || ::fstat(folder.get(), &st) != 0 || st.st_dev != device || st.st_ino != inode) {
    return outcomes;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    bool removed = false;
    if (removeHidden(folder.get(), names[i], removed)) outcomes[i] = removed ? Outcome::Removed : Outcome::Drop;
  }
  return outcomes;
}

}  // namespace

std::string newHiddenName(const std::string& name) {
  const std::string kept = name.size() > kHiddenNameKept ? name.substr(0, kHiddenNameKept) : name;
  return "." + kept + "." + randomLetters(kHiddenRandom, {kHiddenLetters, sizeof kHiddenLetters - 1}) +
         std::string(kHiddenSuffix);
}

bool isHiddenName(const std::string& entry) {
  const std::size_t tail = 1 + kHiddenRandom + kHiddenSuffix.size();
  if (entry.size() < 2 + tail || entry.front() != '.' || entry.find('/') != std::string::npos) return false;
  const std::string_view end(entry.data() + entry.size() - tail, tail);
  if (end.front() != '.' || end.substr(1 + kHiddenRandom) != kHiddenSuffix) return false;
  const std::string_view letters(kHiddenLetters);
  return std::all_of(end.begin() + 1, end.begin() + 1 + kHiddenRandom,
                     [&](char c) { return letters.find(c) != std::string_view::npos; });
}

std::string stateFolder() {
  std::string state = environment("XDG_STATE_HOME");
  if (state.empty() || state.front() != '/') {
    const std::string home = homeFolder();
    if (home.empty()) return {};
    state = join(home, ".local/state");
  }
  return join(state, "vexo");
}

std::string madeFilesFolder() {
  const std::string state = stateFolder();
  return state.empty() ? std::string() : join(state, "made-files");
}

int openOwnFolder(const std::string& path, bool make) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (make) {
    std::string error;
    if (!isFolder(path) && !makeFolders(parentFolder(path), error)) return -1;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  }
  Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (folder.get() < 0 || ::fstat(folder.get(), &st) != 0) return -1;
  if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    errno = EPERM;
    return -1;
  }
  return folder.release();
}

bool MadeFileNote::note(int folder, const std::string& folderPath, const std::string& entry) {
  struct stat st;
  if (!isHiddenName(entry)) {
    errno = EINVAL;
    return false;
  }
  if (::fstat(folder, &st) != 0) return false;
  Noted noted{st.st_dev, st.st_ino, folderPath.empty() ? std::string(".") : folderPath, entry};
  // A relative path would mean another folder to a clean-up started elsewhere.
  if (noted.folderPath.front() != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return false;
    noted.folderPath = join(cwd, noted.folderPath);
    ::free(cwd);
  }
  if (m_ledger < 0) {
    m_ledger = openOwnFolder(madeFilesFolder(), true);
    if (m_ledger < 0) return false;
  }
  const std::string text = recordText(noted);
  // The new record is made, locked and written whole under a name of its
  // own, then takes the old one's place: a clean-up never reads it half
  // written, and a kill leaves the old record or the new one. Locked at
  // once: a clean-up that takes it between its making and the lock finds it
  // empty and removes it, and another is made.
  for (int attempt = 0; attempt < kRecordAttempts; ++attempt) {
    const std::string name = std::to_string(::getpid()) + "-" + randomLetters(10, "abcdefghijklmnopqrstuvwxyz0123456789");
    Fd fd(::openat(m_ledger, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (writeAll(fd.get(), text) != 0) {
      const int err = errno;
      ::unlinkat(m_ledger, name.c_str(), 0);
      errno = err;
      return false;
    }
    if (!standsAs(fd.get(), m_ledger, name)) continue;
    if (m_fd >= 0) {
      if (::renameat(m_ledger, name.c_str(), m_ledger, m_name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(m_ledger, name.c_str(), 0);
        errno = err;
        return false;
      }
      ::close(m_fd);
    } else {
      m_name = name;
    }
    m_fd = fd.release();
    return true;
  }
  errno = EEXIST;
  return false;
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

int removeFilesLeftIn(int folder) {
  struct stat here;
  if (::fstat(folder, &here) != 0) return 0;
  const std::string ledgerPath = madeFilesFolder();
  Fd ledger(openOwnFolder(ledgerPath, false));
  if (ledger.get() < 0) return 0;
  int removed = 0;
  for (const Taken& record : takeEndedRecords(ledger.get(), ledgerPath)) {
    if (record.noted.folderDevice != here.st_dev || record.noted.folderInode != here.st_ino) continue;
    bool gone = false;
    if (!removeHidden(folder, record.noted.name, gone)) continue;
    removed += gone ? 1 : 0;
    ::unlinkat(ledger.get(), record.entry.c_str(), 0);
  }
  return removed;
}

LeftFilesSweep sweepFilesLeftByEndedWriters(std::chrono::milliseconds limit, FolderOpener opener) {
  LeftFilesSweep sweep;
  const std::string ledgerPath = madeFilesFolder();
  Fd ledger(openOwnFolder(ledgerPath, false));
  if (ledger.get() < 0) return sweep;
  // The records by folder: each folder is visited once.
  using FolderKey = std::tuple<std::string, dev_t, ino_t>;
  std::map<FolderKey, std::vector<Taken>> byFolder;
  for (Taken& record : takeEndedRecords(ledger.get(), ledgerPath)) {
    byFolder[{record.noted.folderPath, record.noted.folderDevice, record.noted.folderInode}].push_back(
        std::move(record));
  }
  // Every folder is visited at once, each in a thread of its own: a folder
  // on a mount whose server is gone blocks its visitor in the kernel, and
  // is left to it and said skipped when the limit has passed.
  struct Visit {
    const std::string* path;
    const std::vector<Taken>* records;
    std::future<std::vector<Outcome>> outcomes;
  };
  std::vector<Visit> visits;
  for (const auto& [key, records] : byFolder) {
    const auto& [path, device, inode] = key;
    std::vector<std::string> names;
    for (const Taken& record : records) names.push_back(record.noted.name);
    std::packaged_task<std::vector<Outcome>()> task(
        [path = path, device = device, inode = inode, names, opener] {
          return visitFolder(path, device, inode, names, opener);
        });
    visits.push_back({&path, &records, task.get_future()});
    std::thread(std::move(task)).detach();
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (Visit& visit : visits) {
    if (visit.outcomes.wait_until(deadline) != std::future_status::ready) {
      sweep.skipped.push_back(*visit.path);
      continue;
    }
    const std::vector<Outcome> outcomes = visit.outcomes.get();
    for (std::size_t i = 0; i < visit.records->size(); ++i) {
      if (outcomes[i] == Outcome::Keep) continue;
      if (outcomes[i] == Outcome::Removed) ++sweep.removed;
      ::unlinkat(ledger.get(), (*visit.records)[i].entry.c_str(), 0);
    }
  }
  return sweep;
}

int removeFilesLeftByEndedWriters() { return sweepFilesLeftByEndedWriters().removed; }

}  // namespace platform::paths
