// The files of gone runs in a run folder.
#include "common/run_files/left_run_files.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/report_family.h"
#include "common/run_files/prepared_definition.h"
#include "platform/paths/file_in_use.h"
#include "platform/paths/paths.h"

namespace vexo::common {
namespace {

using platform::paths::equalsIgnoreCase;
using platform::paths::Removal;

// A stem and set with a four-character extension make a twelve-character work file name: 6 + 2 +
// 4, as "VCAB1201.SRT".
constexpr std::size_t kStemLength = 6;
constexpr std::size_t kSetLength = 2;
constexpr std::array<const char*, 3> kWorkExtensions = {".SRT", ".SR2", ".IDX"};
// The record engine's files begin so, and carry its application id ("VXRF")
// at byte 68 of the database header.
constexpr char kRecordFileHeader[] = "SQLite format 3";
constexpr std::size_t kApplicationIdAt = 68;
constexpr unsigned char kApplicationId[] = {0x56, 0x58, 0x52, 0x46};
// A prepared definition holds a few dozen records; one far larger is none.
constexpr off_t kMostDefinitionBytes = 64 * 1024 * 1024;

// Letters and digits of ASCII only, whatever the locale.
bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Report-kind code ("VC", "VD", "VT", "VW") and four letters or digits.
bool isStem(std::string_view text) {
  if (text.size() != kStemLength || (text[0] != 'V' && text[0] != 'v')) return false;
  // Clearing bit 0x20 turns an ASCII lower-case letter into its capital, so "vcab12" asks for 'C'
  // just as "VCAB12" does.
  if (!FamilyFromRunLineLetter(static_cast<char>(text[1] & ~0x20))) return false;
  for (std::size_t i = 2; i < kStemLength; ++i)
    if (!isAlnum(text[i])) return false;
  return true;
}

// No dot, slash, NUL, blank or backslash, so a set can neither hold an extension nor lead into
// another folder: "01" passes, "0." does not.
bool isSet(std::string_view text) {
  if (text.size() != kSetLength) return false;
  for (const char c : text)
    if (c == '.' || c == '/' || c == '\0' || c == ' ' || c == '\\') return false;
  return true;
}

// Empty text fails, so "4711-" or "-1" is no serial.
bool isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<RunFileName> workFileName(std::string_view name) {
  if (name.size() != kStemLength + kSetLength + 4) return std::nullopt;
  const std::string_view stem = name.substr(0, kStemLength);
  if (!isStem(stem) || !isSet(name.substr(kStemLength, kSetLength))) return std::nullopt;
  for (const char* extension : kWorkExtensions) {
    if (equalsIgnoreCase(name.substr(kStemLength + kSetLength), extension))
      return RunFileName{RunFileKind::WorkFile, std::string(stem)};
  }
  return std::nullopt;
}

// ".VCAB1201.SRT.4711-1.new": the name the record engine makes a work file
// under before it renames it into place.
std::optional<RunFileName> inMakingName(std::string_view name) {
  constexpr std::string_view kNew = ".new";
  if (name.size() < 2 + kNew.size() || name[0] != '.' || name.substr(name.size() - kNew.size()) != kNew)
    return std::nullopt;
  // For ".VCAB1201.SRT.4711-1.new" the inner part is "VCAB1201.SRT.4711-1"; its last dot splits
  // off "4711-1", both sides of whose first dash must be digits, and "VCAB1201.SRT" must be a work
  // file name itself.
  const std::string_view inner = name.substr(1, name.size() - 1 - kNew.size());
  const std::size_t dot = inner.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view serial = inner.substr(dot + 1);
  const std::size_t dash = serial.find('-');
  if (dash == std::string_view::npos || !isDigits(serial.substr(0, dash)) || !isDigits(serial.substr(dash + 1)))
    return std::nullopt;
  auto work = workFileName(inner.substr(0, dot));
  if (!work) return std::nullopt;
  work->kind = RunFileKind::WorkFileInMaking;
  return work;
}

// The first `size` bytes of the open file.
std::string head(int fd, std::size_t size) {
  // One pread from offset 0 leaves the descriptor's position as it was; a short read keeps the
  // bytes got, a failed one gives an empty string.
  std::string bytes(size, '\0');
  const ssize_t got = ::pread(fd, bytes.data(), size, 0);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

bool isEngineFile(int fd) {
  // sizeof counts the header's closing NUL, so 16 bytes must match, and a file shorter than 72
  // bytes is never an engine file.
  const std::string bytes = head(fd, kApplicationIdAt + sizeof kApplicationId);
  return bytes.size() == kApplicationIdAt + sizeof kApplicationId &&
         bytes.compare(0, sizeof kRecordFileHeader, std::string_view(kRecordFileHeader, sizeof kRecordFileHeader)) ==
             0 &&
         bytes.compare(kApplicationIdAt, sizeof kApplicationId,
                       std::string_view(reinterpret_cast<const char*>(kApplicationId), sizeof kApplicationId)) == 0;
}

// A second hard link means the file also lives under a name this folder cannot show, so such a
// file is never removed.
bool isOnlyName(const struct stat& st) { return st.st_nlink == 1; }

// The whole of an open prepared definition ("" when it is too large).
std::string wholeFile(int fd, const struct stat& st) {
  // An empty string fails IsPreparedDefinitionText, so a file above 64 MiB stays unread and
  // unremoved.
  if (st.st_size > kMostDefinitionBytes) return {};
  return head(fd, static_cast<std::size_t>(st.st_size));
}

int removed(Removal removal) { return removal == Removal::Removed ? 1 : 0; }

// A prepared definition nothing holds, with its Communication file: both go
// unless the definition keeps its run for later; one whose Communication
// file is gone goes alone (nothing can run it). Something that holds the
// Communication file (its processor) keeps both.
int removeDefinitionAndItsRun(const std::string& folder, const std::string& name, const std::string& stem,
                              const LeftRunFilesRules& rules) {
  const std::string comm = platform::paths::join(folder, stem + ".txt");
  int count = 0;
  // The lambda, given the open definition, decides whether it goes; the Communication file is
  // removed inside it, first, so a definition goes only once its Communication file is gone.
  const Removal definition =
      platform::paths::removeUnheld(platform::paths::join(folder, name), [&](int fd, const struct stat& st) {
        if (!isOnlyName(st)) return false;
        const std::string bytes = wholeFile(fd, st);
        if (!IsPreparedDefinitionText(bytes)) return false;
        struct stat commStatus;
        // No Communication file: nothing can run the definition, so it goes alone whatever it says
        // about keeping.
        if (::lstat(comm.c_str(), &commStatus) != 0) return true;
        switch (KeptForOf(bytes)) {
          case KeptFor::Caller: return false;
          case KeptFor::Schedule:
            // With no scheduleDropped rule, as in the default rules, schedule-kept runs stay.
            if (!rules.scheduleDropped || !rules.scheduleDropped(comm, commStatus)) return false;
            break;
          case KeptFor::None: break;
        }
        const Removal run = platform::paths::removeUnheld(
            comm, [](int, const struct stat& status) { return isOnlyName(status); });
        count += removed(run);
        // A Communication file that is held (its processor runs) keeps the definition too; Missing
        // counts as gone.
        return run == Removal::Removed || run == Removal::Missing;
      });
  return count + removed(definition);
}

}  // namespace

std::optional<RunFileName> RunFileNameOf(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name[0] == '.') return inMakingName(name);
  if (auto work = workFileName(name)) return work;
  // std::min keeps substr in range for a name under six characters, which isStem refuses; past it
  // the name has at least six.
  const std::string_view stem = name.substr(0, std::min(name.size(), kStemLength));
  if (!isStem(stem)) return std::nullopt;
  const std::string_view rest = name.substr(kStemLength);
  if (rest == ".txt" || rest == ".TXT") return RunFileName{RunFileKind::CommunicationFile, std::string(stem)};
  if (rest == ".def") return RunFileName{RunFileKind::PreparedDefinition, std::string(stem)};
  if (isSet(rest)) return RunFileName{RunFileKind::ScreenFile, std::string(stem)};
  return std::nullopt;
}

bool RunStemInUse(const std::string& runFolder, std::string_view stem) {
  for (const std::string& name : platform::paths::entryNames(runFolder)) {
    const auto own = RunFileNameOf(name);
    // Screen files are skipped: they claim no time name.
    if (own && own->kind != RunFileKind::ScreenFile && equalsIgnoreCase(own->stem, stem)) return true;
  }
  return false;
}

int RemoveLeftRunFiles(const std::string& runFolder, const LeftRunFilesRules& rules) {
  int count = 0;
  for (const std::string& name : platform::paths::entryNames(runFolder)) {
    const auto own = RunFileNameOf(name);
    if (!own) continue;
    const std::string path = platform::paths::join(runFolder, name);
    switch (own->kind) {
      case RunFileKind::WorkFile:
        count += removed(platform::paths::removeUnheld(
            path, [](int fd, const struct stat& st) { return isOnlyName(st) && isEngineFile(fd); }));
        break;
      case RunFileKind::WorkFileInMaking:
        count += removed(platform::paths::removeUnheld(path, [](int fd, const struct stat& st) {
          // An empty file in making passes too: its run may have been killed before the engine
          // wrote the header.
          return isOnlyName(st) && (st.st_size == 0 || isEngineFile(fd));
        }));
        break;
      case RunFileKind::ScreenFile:
        count += removed(platform::paths::removeUnheld(
            path, [](int, const struct stat& st) { return isOnlyName(st) && st.st_size == 0; }));
        break;
      case RunFileKind::PreparedDefinition:
        count += removeDefinitionAndItsRun(runFolder, name, own->stem, rules);
        break;
      case RunFileKind::CommunicationFile:
        break;  // with its definition, or never
    }
  }
  return count;
}

}  // namespace vexo::common
