/*
 * Writes, checks and removes the prepared definition that stands beside a run's Communication file
 * under the same name with ".def". The launcher first claims that name with a held file holding
 * only the heading and "claimed". WritePreparedDefinition then fills the claim in place, or makes
 * a new file, with the Communication file's digest, the records in hex, an optional output line,
 * an optional kept line, a digest of everything before it and "end". ReadPreparedDefinition gives
 * records only when every part checks out against the given Communication bytes, and the removal
 * functions delete a definition only when its content shows it was written for that Communication
 * file.
 */
#include "common/run_files/prepared_definition.h"

#include <unistd.h>

#include <cstdint>
#include <string_view>

#include "common/delphi_format.h"
#include "common/digest.h"
#include "platform/paths/files.h"
#include "platform/paths/file_in_use.h"

namespace vexo::common {
namespace {

// Numbers 0 to 255 fit in two hex digits and get two companion key ranges besides their own; from
// 256 on only the number's own range is given.
constexpr int kFirstNumberWithoutCompanions = 256;
constexpr char kExtension[] = ".def";
// The heading of every version; this one writes version 2 (with the digest
// of the whole file and the keeping line). Version 1 files are refused: their
// records are not covered by their digest.
constexpr char kHeadingStem[] = "VEXO prepared definition ";
constexpr char kHeading[] = "VEXO prepared definition 2";
constexpr char kClaimLine[] = "claimed";
constexpr char kKeptLine[] = "kept ";
constexpr char kDigestLine[] = "digest ";
// With at most 4096 records of at most 4096 bytes each, the records of a definition the reader
// accepts total at most 16 MiB.
constexpr std::size_t kMostRecords = 4096;       // a report has a few dozen
constexpr std::size_t kMostRecordBytes = 4096;   // a record a few hundred
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kOutputLine[] = "output ";
constexpr std::size_t kMostOutputBytes = 16384;

// Lower-case hex, two digits per byte: the byte 0xA7 becomes "a7". hexValue takes only these
// lower-case digits, so an upper-case "A7" read back counts as damage.
std::string hexOf(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    hex += kHexDigits[b >> 4];
    hex += kHexDigits[b & 0x0F];
  }
  return hex;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The length check runs before decoding, so an overlong line is refused without building its
// bytes.
std::optional<std::string> bytesOf(std::string_view hex, std::size_t most) {
  if (hex.size() % 2 != 0 || hex.size() / 2 > most) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexValue(hex[i]), low = hexValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// The file's lines, each without its line end.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::vector<KeyRange> DefinitionKeyRanges(int number) {
  std::vector<KeyRange> ranges{{formatInt(number, 3), formatInt(number, 3)}};
  if (number >= 0 && number < kFirstNumberWithoutCompanions) {
    const std::string hex = IntToHex(static_cast<std::int32_t>(number), 2);
    ranges.push_back({hex + 'K', hex + 'Z'});
    ranges.push_back({hex + 'a', hex + 't'});
  }
  return ranges;
}

// The extension is a dot after the last slash: "/d/VCAB12.txt" gives "/d/VCAB12.def", while
// "/d.x/VCAB12" has none and gives "/d.x/VCAB12.def".
std::string PreparedDefinitionPath(const std::string& commFilePath) {
  const std::size_t slash = commFilePath.rfind('/');
  const std::size_t dot = commFilePath.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? commFilePath.substr(0, dot) : commFilePath) + kExtension;
}

platform::paths::NewFile ClaimPreparedDefinition(const std::string& commFilePath, platform::paths::InUseLock& hold,
                                                 std::string& error) {
  // definitionOfComm recognises a claim never filled by exactly these bytes, and
  // ReadPreparedDefinition by its "claimed" second line.
  return platform::paths::createHeldFile(PreparedDefinitionPath(commFilePath),
                                         std::string(kHeading) + "\n" + kClaimLine + "\n", hold, error);
}

namespace {

const char* keptText(KeptFor kept) {
  switch (kept) {
    case KeptFor::Caller: return "caller";
    case KeptFor::Schedule: return "schedule";
    case KeptFor::None: break;
  }
  return nullptr;
}

// The claimed file becomes `text`: written over from its start, then cut to
// its length, so that a kill at any point leaves the heading whole.
bool fillClaim(platform::paths::InUseLock& claim, std::string_view text, std::string& error) {
  const int fd = claim.descriptor();
  // lseek pins the write to offset 0 whatever the descriptor's position; writeAll's result is read
  // as an errno value, 0 on success.
  int err = ::lseek(fd, 0, SEEK_SET) < 0 ? errno : platform::paths::writeAll(fd, text);
  // The cut drops whatever bytes of the earlier contents lie past the new text.
  if (err == 0 && ::ftruncate(fd, static_cast<off_t>(text.size())) != 0) err = errno;
  if (err == 0) return true;
  error = "Cannot write " + claim.path() + ": " + platform::paths::errnoText(err) + ".";
  return false;
}

}  // namespace

bool WritePreparedDefinition(const std::string& commFilePath, std::string_view commBytes,
                             const std::vector<std::string>& records, std::string& error,
                             std::string_view outputAtStart, KeptFor kept, platform::paths::InUseLock* claim) {
  // With two records, no output and no keeper the text is seven lines: heading, "comm <digest>",
  // "records 2", two hex lines, "digest <digest>", "end".
  std::string text = std::string(kHeading) + "\n" + "comm " + DigestText(commBytes) + "\n" + "records " +
                     std::to_string(records.size()) + "\n";
  for (const std::string& record : records) text += hexOf(record) + "\n";
  if (!outputAtStart.empty()) text += std::string(kOutputLine) + hexOf(outputAtStart) + "\n";
  if (const char* keeper = keptText(kept)) text += std::string(kKeptLine) + keeper + "\n";
  // The digest covers every byte written so far, heading through the kept line, newlines included;
  // the reader recomputes it over the bytes before the digest line.
  text += std::string(kDigestLine) + DigestText(text) + "\n";
  text += "end\n";
  const std::string path = PreparedDefinitionPath(commFilePath);
  // The claim is filled only when held, at this very path, with its name still leading to the held
  // file; otherwise a new file is made, which reports Exists when anything stands at that name.
  if (claim && claim->held() && claim->path() == path && claim->namesHeldFile()) return fillClaim(*claim, text, error);
  switch (platform::paths::createNewFile(path, text, error)) {
    case platform::paths::NewFile::Created: return true;
    case platform::paths::NewFile::Exists:
      error = "Cannot create " + path + ": a file of that name is there already.";
      return false;
    case platform::paths::NewFile::Failed: return false;
  }
  return false;
}

bool IsPreparedDefinitionText(std::string_view bytes) {
  // Only the heading up to its version is compared (size minus the closing NUL), so every version
  // and a bare claim count; shorter bytes do not.
  return bytes.substr(0, std::size(kHeadingStem) - 1) == kHeadingStem;
}

KeptFor KeptForOf(std::string_view bytes) {
  // The first line beginning "kept " decides; a record line can never begin so, since hex holds no
  // "k".
  if (bytes.substr(0, std::size(kHeading) - 1) != kHeading) return KeptFor::None;
  for (std::string_view line : linesOf(bytes)) {
    if (line.substr(0, std::size(kKeptLine) - 1) != kKeptLine) continue;
    const std::string_view keeper = line.substr(std::size(kKeptLine) - 1);
    if (keeper == keptText(KeptFor::Caller)) return KeptFor::Caller;
    if (keeper == keptText(KeptFor::Schedule)) return KeptFor::Schedule;
  }
  return KeptFor::None;
}

PreparedDefinition ReadPreparedDefinition(const std::string& commFilePath, std::string_view commBytes) {
  const std::string path = PreparedDefinitionPath(commFilePath);
  PreparedDefinition result;
  const platform::paths::FileRead read = platform::paths::readOwnFile(path);
  // A missing file returns the result as constructed, without the Damaged status that every later
  // failure sets.
  if (read.status == platform::paths::FileRead::Status::Missing) return result;
  auto damaged = [&](const std::string& why) {
    result.status = PreparedDefinition::Status::Damaged;
    result.records.clear();
    result.error = why;
    return result;
  };
  if (!read.ok()) return damaged(read.error);
  const std::string wrong = "The definition this run was prepared with, " + path + ", ";
  const std::string_view bytes = read.bytes;
  const std::vector<std::string_view> lines = linesOf(bytes);
  if (!IsPreparedDefinitionText(bytes)) return damaged(wrong + "is not a file of that kind.");
  if (lines[0] != kHeading) return damaged(wrong + "was written by an earlier version of the program.");
  if (lines.size() >= 2 && lines[1] == kClaimLine)
    return damaged(wrong + "is not whole: the print that made it did not finish it.");
  // Heading, tie, count, digest and end at least.
  const std::size_t size = lines.size();
  // Five lines is the least a whole file has: heading, comm, records, digest and end, with no
  // record.
  if (size < 5 || lines.back() != "end" || lines[size - 2].substr(0, std::size(kDigestLine) - 1) != kDigestLine)
    return damaged(wrong + "is not whole.");
  // The digest covers every byte before its own line: records, what stood at
  // the print file's name, who keeps the run.
  const std::size_t digestAt = static_cast<std::size_t>(lines[size - 2].data() - bytes.data());
  if (lines[size - 2].substr(std::size(kDigestLine) - 1) != DigestText(bytes.substr(0, digestAt)))
    return damaged(wrong + "was changed after it was written.");
  if (lines[1].substr(0, 5) != "comm " || lines[2].substr(0, 8) != "records ")
    return damaged(wrong + "is not a file of that kind.");
  // Written for another Communication file (another run's left under a name
  // used again, or that file changed since): the run cannot show it is the
  // report it was prepared from.
  if (lines[1].substr(5) != DigestText(commBytes))
    return damaged(wrong + "was written for another run (its Communication file is not the one it was written "
                           "with).");
  const std::string_view count = lines[2].substr(8);
  // At most four digits keeps the count below 10000, so stoul cannot overflow before the 4096
  // limit is checked.
  if (count.empty() || count.size() > 4 || count.find_first_not_of("0123456789") != std::string_view::npos) {
    return damaged(wrong + "does not say how many records it holds.");
  }
  const std::size_t n = static_cast<std::size_t>(std::stoul(std::string(count)));
  if (n > kMostRecords || size < n + 5) return damaged(wrong + "is not whole.");
  // After the n record lines come the optional output line, then the optional kept line, in that
  // order only. With n = 2, output and kept: records at 3 and 4, output 5, kept 6, so at reaches 7
  // = size - 2 (digest 7, end 8).
  std::size_t at = 3 + n;
  const bool output = at < size - 2 && lines[at].substr(0, std::size(kOutputLine) - 1) == kOutputLine;
  if (output) ++at;
  const bool kept = at < size - 2 && lines[at].substr(0, std::size(kKeptLine) - 1) == kKeptLine;
  if (kept) ++at;
  if (at != size - 2) return damaged(wrong + "is not whole.");
  for (std::size_t i = 0; i < n; ++i) {
    std::optional<std::string> record = bytesOf(lines[3 + i], kMostRecordBytes);
    if (!record || record->empty()) return damaged(wrong + "holds a damaged record.");
    result.records.push_back(std::move(*record));
  }
  if (output) {
    std::optional<std::string> seen = bytesOf(lines[3 + n].substr(std::size(kOutputLine) - 1), kMostOutputBytes);
    if (!seen || seen->empty()) return damaged(wrong + "holds a damaged record.");
    result.outputAtStart = std::move(*seen);
  }
  // The keeper is read again from the bytes; an unknown word after "kept " reads as None.
  result.kept = KeptForOf(bytes);
  result.status = PreparedDefinition::Status::Read;
  return result;
}

namespace {

// True when the prepared definition beside the Communication file whose
// bytes are `commBytes` is the launcher's for it: written for those bytes,
// or a bare claim the launcher never filled.
bool definitionOfComm(const std::string& commFilePath, std::string_view commBytes) {
  // A definition left by another run under a name used again fails ReadPreparedDefinition against
  // these Communication bytes and is not taken as this file's.
  const std::string path = PreparedDefinitionPath(commFilePath);
  const platform::paths::FileRead definition = platform::paths::readOwnFile(path);
  if (!definition.ok()) return false;
  if (definition.bytes == std::string(kHeading) + "\n" + kClaimLine + "\n") return true;
  return ReadPreparedDefinition(commFilePath, commBytes).status == PreparedDefinition::Status::Read;
}

}  // namespace

void RemovePreparedDefinition(const std::string& commFilePath) {
  if (commFilePath.empty()) return;
  const platform::paths::FileRead comm = platform::paths::readWholeFile(commFilePath);
  // Only the definition is unlinked; the Communication file stays. An unreadable Communication
  // file means nothing is removed.
  if (comm.ok() && definitionOfComm(commFilePath, comm.bytes)) ::unlink(PreparedDefinitionPath(commFilePath).c_str());
}

void RemoveHeldRunFiles(platform::paths::InUseLock& comm, platform::paths::InUseLock& definition) {
  // The definition is read before the Communication file goes, and removed only when its contents
  // carry the heading.
  const platform::paths::FileRead held =
      definition.held() ? platform::paths::readOwnFile(definition.path()) : platform::paths::FileRead{};
  comm.removeFile();
  if (held.ok() && IsPreparedDefinitionText(held.bytes)) definition.removeFile();
}

void RemoveRunFiles(const std::string& commFilePath) {
  if (commFilePath.empty()) return;
  const platform::paths::FileRead comm = platform::paths::readWholeFile(commFilePath);
  // Whether the definition is the run's is decided before the Communication file is unlinked,
  // since deciding needs its bytes.
  const bool definition = comm.ok() && definitionOfComm(commFilePath, comm.bytes);
  ::unlink(commFilePath.c_str());
  if (definition) ::unlink(PreparedDefinitionPath(commFilePath).c_str());
}

void RemoveUnheldRunFiles(const std::string& commFilePath) {
  if (commFilePath.empty()) return;
  const platform::paths::FileRead comm = platform::paths::readWholeFile(commFilePath);
  const bool definition = comm.ok() && definitionOfComm(commFilePath, comm.bytes);
  // A held Communication file means its run goes on, so neither file is touched; otherwise a
  // definition judged the run's goes when nothing holds it.
  if (platform::paths::removeUnheld(commFilePath) == platform::paths::Removal::Held) return;
  if (definition) platform::paths::removeUnheld(PreparedDefinitionPath(commFilePath));
}

}  // namespace vexo::common
