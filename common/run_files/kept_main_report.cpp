/*
 * Keeps a report's bytes in the user's private run folder, under names taken from the
 * Communication file's stem, next to a seal file. The seal records the file's device, inode, size,
 * change times and digest. KeepMainReport writes the report and then its seal.
 * KeptMainReport::Take opens both without following links, checks the report against the seal,
 * removes both names whatever it finds, and returns the still-open report in a KeptMainReport.
 * DropKeptMainReport and ClearKeptMainReports remove kept names left over.
 */
#include "common/run_files/kept_main_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "common/digest.h"
#include "common/run_files/kept_files.h"
#include "common/run_files/run_folder.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"

namespace vexo::common {
namespace {

// Take accepts a seal only when it begins with this heading.
constexpr char kSealHeading[] = "VEXO kept main report";

// "VCAB12" of ".../VCAB12.txt".
std::string stemOf(const std::string& commFilePath) {
  std::string name = platform::paths::fileName(commFilePath);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The seal of the file the first run wrote: its device and inode, its size,
// its times of change (a file made anew under a freed inode number has
// others) and the digest of its bytes.
std::string sealText(const struct stat& st, std::uint64_t digest) {
  char text[256];
  // Fields are the heading, device, inode, size, modification and status-change times as
  // seconds.nanoseconds, and a 16-hex-digit digest ending in a newline. fileFacts cuts at the last
  // space, which drops just the digest.
  std::snprintf(text, sizeof text, "%s %ju %ju %ju %jd.%09ld %jd.%09ld %016jx\n", kSealHeading,
                static_cast<std::uintmax_t>(st.st_dev), static_cast<std::uintmax_t>(st.st_ino),
                static_cast<std::uintmax_t>(st.st_size), static_cast<std::intmax_t>(st.st_mtim.tv_sec),
                st.st_mtim.tv_nsec, static_cast<std::intmax_t>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec,
                static_cast<std::uintmax_t>(digest));
  return text;
}

// The seal without its digest.
std::string fileFacts(const std::string& seal) { return seal.substr(0, seal.rfind(' ')); }

// Unlink failures are ignored: either name may already be gone.
void removeNames(const KeptMainReportPlace& place) {
  ::unlink(place.report.c_str());
  ::unlink(place.seal.c_str());
}

// Opens a name of the place for reading: never through a link, never
// waiting on a named pipe. -1 with errno set when it cannot be opened.
int openOwn(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }

[[noreturn]] void refuse(const KeptMainReportPlace& place, const std::string& what) {
  throw std::runtime_error("The main report, which its first run keeps for the addendum (" + place.report + "), " +
                           what + "  Please print the report again.");
}

constexpr char kNotTheFileWritten[] = "is not the file its first run wrote, or was changed since.";

// Why the open file `fd` is not the file the seal names, or "" when it is;
// its bytes in `bytes` when it is.
std::string unlikeSeal(int fd, const std::string& seal, std::string& bytes) {
  struct stat st;
  // The cheap checks come before any byte is read. Comparing against a seal text built with digest
  // 0 through fileFacts catches a changed size, inode or time without reading the file.
  if (::fstat(fd, &st) != 0) return "cannot be examined: " + platform::paths::errnoText(errno) + ".";
  if (!S_ISREG(st.st_mode)) return "is not a file of the run's own.";
  if (st.st_uid != ::geteuid()) return "is not the user's own file.";
  // A link count other than 1 rejects a report that has a hard link under another name.
  if (st.st_nlink != 1) return "has another name besides (a link to another file).";
  if (fileFacts(sealText(st, 0)) != fileFacts(seal)) return kNotTheFileWritten;
  bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t at = 0;
  // pread is retried on EINTR. A short read (n == 0) leaves at below the size, which the next
  // check treats as not the file written.
  while (at < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  if (at != bytes.size() || sealText(st, Digest(bytes)) != seal) return kNotTheFileWritten;
  return {};
}

}  // namespace

// PrivateRunFolder may throw std::runtime_error, which DropKeptMainReport and ClearKeptMainReports
// catch. Example: ".../VCAB12.txt" gives VCAB12.main and VCAB12.seal in that folder.
KeptMainReportPlace KeptMainReportFor(const std::string& dataFolder, const std::string& commFilePath) {
  const std::string folder = PrivateRunFolder(dataFolder);
  const std::string stem = stemOf(commFilePath);
  return {platform::paths::join(folder, stem + ".main"), platform::paths::join(folder, stem + ".seal")};
}

void KeepMainReport(const KeptMainReportPlace& place, std::string_view bytes) {
  // Old names are removed first so that O_EXCL can create the file. O_EXCL with O_NOFOLLOW then
  // refuses any file or link that appears at the name in between, and mode 0600 leaves the file to
  // its owner.
  removeNames(place);
  const int fd = ::open(place.report.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw std::runtime_error("Cannot keep the main report for the addendum in " + place.report + ": " +
                             platform::paths::errnoText(errno) + ".");
  }
  // Only the first error is kept, but close always runs. fsync comes before the seal so the sealed
  // bytes are on disk, and fstat after writing captures the size and times that a later fstat in
  // Take will compare.
  int err = platform::paths::writeAll(fd, bytes);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  struct stat st {};
  if (err == 0 && ::fstat(fd, &st) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  std::string error;
  if (err != 0) {
    error = "Cannot keep the main report for the addendum in " + place.report + ": " +
            platform::paths::errnoText(err) + ".";
  } else if (platform::paths::createNewFile(place.seal, sealText(st, Digest(bytes)), error) !=
             platform::paths::NewFile::Created) {
    if (error.empty()) error = "Cannot seal the kept main report: " + place.seal + " is there already.";
  }
  if (!error.empty()) {
    // On any failure both names go, so no unsealed or half-sealed report is left for Take.
    removeNames(place);
    throw std::runtime_error(error);
  }
}

std::optional<KeptMainReport> KeptMainReport::Take(const KeptMainReportPlace& place) {
  // The names go whatever is found: nothing at them may be taken later.
  struct Removed {
    const KeptMainReportPlace& place;
    ~Removed() { removeNames(place); }
  } removed{place};

  const int sealFd = openOwn(place.seal);
  // errno is saved right after each open, because the next call may change it.
  const int sealErrno = errno;
  const int fd = openOwn(place.report);
  const int reportErrno = errno;
  auto closeBoth = [&] {
    if (sealFd >= 0) ::close(sealFd);
    if (fd >= 0) ::close(fd);
  };
  // Both names absent means nothing was kept, which is not an error.
  if (sealFd < 0 && sealErrno == ENOENT && fd < 0 && reportErrno == ENOENT) return std::nullopt;
  if (fd < 0) {
    closeBoth();
    refuse(place, reportErrno == ENOENT ? "is not there."
                  : reportErrno == ELOOP ? "is a link, which is not followed."
                                         : "cannot be opened: " + platform::paths::errnoText(reportErrno) + ".");
  }
  if (sealFd < 0) {
    closeBoth();
    refuse(place, "was never sealed as whole by its first run.");
  }
  // The seal as opened: a file of the user's, read through its own open file.
  struct stat sealSt;
  std::string seal;
  // A seal that is not a regular file owned by the effective user stays empty and fails the
  // heading check below. The read loop stops once 256 bytes or more are collected, which is more
  // than snprintf's 255-character limit can produce.
  if (::fstat(sealFd, &sealSt) == 0 && S_ISREG(sealSt.st_mode) && sealSt.st_uid == ::geteuid()) {
    char buffer[256];
    for (ssize_t n; seal.size() < sizeof buffer && (n = ::read(sealFd, buffer, sizeof buffer)) > 0;) {
      seal.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (seal.rfind(kSealHeading, 0) != 0) {
    closeBoth();
    refuse(place, "has a seal that is not its first run's.");
  }
  std::string bytes;
  if (const std::string why = unlikeSeal(fd, seal, bytes); !why.empty()) {
    closeBoth();
    refuse(place, why);
  }
  ::close(sealFd);
  return KeptMainReport(fd, place.report, std::move(bytes));
}

// The source's descriptor is set to -1 so that exactly one object closes it.
KeptMainReport::KeptMainReport(KeptMainReport&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_bytes(std::move(other.m_bytes)) {
  other.m_fd = -1;
}

KeptMainReport& KeptMainReport::operator=(KeptMainReport&& other) noexcept {
  if (this != &other) {
    // The descriptor this object holds is closed before it takes the other's, so it is not leaked.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = other.m_fd;
    m_path = std::move(other.m_path);
    m_bytes = std::move(other.m_bytes);
    other.m_fd = -1;
  }
  return *this;
}

KeptMainReport::~KeptMainReport() {
  if (m_fd >= 0) ::close(m_fd);
}

// The Linux procfs path of this process's open descriptor reaches the kept bytes even after Take
// removed the names. It is valid only while this object holds the descriptor.
std::string KeptMainReport::OpenName() const { return "/proc/self/fd/" + std::to_string(m_fd); }

// An empty Communication file path names no kept report, so there is nothing to remove.
void DropKeptMainReport(const std::string& dataFolder, const std::string& commFilePath) {
  if (commFilePath.empty()) return;
  try {
    removeNames(KeptMainReportFor(dataFolder, commFilePath));
  } catch (const std::runtime_error&) {
    // No private folder: nothing was kept there.
  }
}

// Removes only X.main and X.seal entries whose X.txt is a Communication file name and that are
// regular files of the effective user, seen through lstat so links are not followed, and that
// stillWanted declines. Example: VCAB12.main qualifies, notes.main does not. Returns the number
// unlinked; with no private folder it returns 0.
int ClearKeptMainReports(const std::string& dataFolder, const std::function<bool(const std::string&)>& stillWanted) {
  std::string runs;
  try {
    runs = PrivateRunFolder(dataFolder);
  } catch (const std::runtime_error&) {
    return 0;
  }
  int removed = 0;
  for (const std::string& name : platform::paths::entryNames(runs)) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    const std::string extension = name.substr(dot);
    // The extension test is case-sensitive, while the name test accepts any letter case.
    if ((extension != ".main" && extension != ".seal") || !IsCommunicationFileName(name.substr(0, dot) + ".txt"))
      continue;
    const std::string path = platform::paths::join(runs, name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (stillWanted(path)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace vexo::common
