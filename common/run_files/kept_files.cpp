// The files the programs keep.
#include "common/run_files/kept_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "common/report_family.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"

namespace vexo::common {
namespace {

using platform::paths::equalsIgnoreCase;

struct ExtensionKind {
  const char* Extension;
  const char* Kind;
};

// Extensions of the files the product and the report module keep: record
// files (data files, system options, printing defaults, workstation names,
// case manager descriptions), settings, stacks, the runs' work files and the
// templates and table layouts of the program folder.
constexpr std::array<ExtensionKind, 11> kKeptExtensions = {{
    {".qf", "record file"},
    {".qc", "record file"},
    {".dsc", "record file"},
    {".ini", "settings file"},
    {".x99", "stack file"},
    {".srt", kWorkFileKind},
    {".sr2", kWorkFileKind},
    {".idx", kWorkFileKind},
    {".clo", "report set template"},
    {".def", "table definition"},
    {".lst", "recipient list"},
}};

// Report set stems: the set is stem + workstation id + ".qf", a run's copy
// of it stem + workstation id + ".tmp".
constexpr std::array<const char*, 5> kReportSetStems = {"vcsdat", "vdcdat", "vtrdat", "vradat", "vcmdat"};

// Every record file is an SQLite database: its first 16 bytes say so.
constexpr char kRecordFileHeader[] = "SQLite format 3";

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::optional<std::string> kindByName(const std::string& name) {
  if (IsCommunicationFileName(name)) return "Communication file";
  if (startsWithIgnoreCase(name, "VexoX.")) return "main-menu report list";
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string_view extension = std::string_view(name).substr(dot);
  for (const char* stem : kReportSetStems) {
    if (dot != 8 || !startsWithIgnoreCase(name, stem)) continue;
    if (equalsIgnoreCase(extension, ".qf")) return "report set";
    if (equalsIgnoreCase(extension, ".tmp")) return kWorkFileKind;
  }
  for (const ExtensionKind& kept : kKeptExtensions) {
    if (equalsIgnoreCase(extension, kept.Extension)) return kept.Kind;
  }
  return std::nullopt;
}

bool isRecordFile(const std::string& path) {
  // Only a regular file is read: opening a named pipe would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  char header[sizeof kRecordFileHeader] = {};
  ssize_t got = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  return got == static_cast<ssize_t>(sizeof header) &&
         std::string_view(header, sizeof header) == std::string_view(kRecordFileHeader, sizeof kRecordFileHeader);
}

// The same file by path, or by device and inode (a second name of it, a hard link).
bool sameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
      first.st_ino == second.st_ino) {
    return true;
  }
  std::error_code ec;
  const auto left = std::filesystem::weakly_canonical(a, ec);
  if (ec) return false;
  const auto right = std::filesystem::weakly_canonical(b, ec);
  return !ec && left == right;
}

}  // namespace

bool IsCommunicationFileName(std::string_view name) {
  if (name.size() != 10) return false;
  if (name[0] != 'V' && name[0] != 'v') return false;
  const char kind = static_cast<char>(name[1] & ~0x20);
  if (!FamilyFromRunLineLetter(kind)) return false;
  for (std::size_t i = 2; i < 6; ++i) {
    if (!isAlnum(name[i])) return false;
  }
  return equalsIgnoreCase(name.substr(6), ".txt");
}

std::optional<std::string> KeptFileKind(const std::string& path) {
  // A link is judged by the file it leads to as well as by its own name.
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  for (const std::string& candidate : {path, ec ? path : resolved.string()}) {
    if (auto kind = kindByName(platform::paths::fileName(candidate))) return kind;
  }
  if (sameFile(path, platform::registry::Registry::defaultPath())) return "settings file";
  if (isRecordFile(path)) return "record file";
  return std::nullopt;
}

std::optional<std::string> KeptFileRefusal(const std::string& path, const std::string& what) {
  const auto kind = KeptFileKind(path);
  if (!kind) return std::nullopt;
  return "The " + what + " " + path + " is a " + *kind + " of the office: a report may not be written there.";
}

}  // namespace vexo::common
