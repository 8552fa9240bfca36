#include "common/run_files/prepared_definition.h"

#include <unistd.h>

#include <cstdint>

#include "common/delphi_format.h"
#include "common/digest.h"
#include "platform/paths/files.h"

namespace vexo::common {
namespace {

constexpr int kFirstNumberWithoutCompanions = 256;
constexpr char kExtension[] = ".def";
constexpr char kHeading[] = "VEXO prepared definition 1";
constexpr std::size_t kMostRecords = 4096;       // a report has a few dozen
constexpr std::size_t kMostRecordBytes = 4096;   // a record a few hundred
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kOutputLine[] = "output ";
constexpr std::size_t kMostOutputBytes = 16384;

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

std::string PreparedDefinitionPath(const std::string& commFilePath) {
  const std::size_t slash = commFilePath.rfind('/');
  const std::size_t dot = commFilePath.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? commFilePath.substr(0, dot) : commFilePath) + kExtension;
}

bool WritePreparedDefinition(const std::string& commFilePath, std::string_view commBytes,
                             const std::vector<std::string>& records, std::string& error,
                             std::string_view outputAtStart) {
  std::string text = std::string(kHeading) + "\n" + "comm " + DigestText(commBytes) + "\n" + "records " +
                     std::to_string(records.size()) + "\n";
  for (const std::string& record : records) text += hexOf(record) + "\n";
  if (!outputAtStart.empty()) text += std::string(kOutputLine) + hexOf(outputAtStart) + "\n";
  text += "end\n";
  const std::string path = PreparedDefinitionPath(commFilePath);
  switch (platform::paths::createNewFile(path, text, error)) {
    case platform::paths::NewFile::Created: return true;
    case platform::paths::NewFile::Exists:
      error = "Cannot create " + path + ": a file of that name is there already.";
      return false;
    case platform::paths::NewFile::Failed: return false;
  }
  return false;
}

PreparedDefinition ReadPreparedDefinition(const std::string& commFilePath, std::string_view commBytes) {
  const std::string path = PreparedDefinitionPath(commFilePath);
  PreparedDefinition result;
  const platform::paths::FileRead read = platform::paths::readOwnFile(path);
  if (read.status == platform::paths::FileRead::Status::Missing) return result;
  auto damaged = [&](const std::string& why) {
    result.status = PreparedDefinition::Status::Damaged;
    result.records.clear();
    result.error = why;
    return result;
  };
  if (!read.ok()) return damaged(read.error);
  const std::string wrong = "The definition this run was prepared with, " + path + ", ";
  const std::vector<std::string_view> lines = linesOf(read.bytes);
  if (lines.size() < 4 || lines[0] != kHeading || lines[1].substr(0, 5) != "comm " ||
      lines[2].substr(0, 8) != "records ") {
    return damaged(wrong + "is not a file of that kind.");
  }
  // Written for another Communication file (another run's left under a name
  // used again, or this file changed since): the run cannot show it is the
  // report it was prepared from.
  if (lines[1].substr(5) != DigestText(commBytes))
    return damaged(wrong + "was written for another run (its Communication file is not the one it was written "
                           "with).");
  const std::string_view count = lines[2].substr(8);
  if (count.empty() || count.size() > 4 || count.find_first_not_of("0123456789") != std::string_view::npos) {
    return damaged(wrong + "does not say how many records it holds.");
  }
  const std::size_t n = static_cast<std::size_t>(std::stoul(std::string(count)));
  const bool output = lines.size() == n + 5 && lines[n + 3].substr(0, std::size(kOutputLine) - 1) == kOutputLine;
  if (n > kMostRecords || lines.size() != n + (output ? 5 : 4) || lines.back() != "end") {
    return damaged(wrong + "is not whole.");
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::optional<std::string> record = bytesOf(lines[3 + i], kMostRecordBytes);
    if (!record || record->empty()) return damaged(wrong + "holds a damaged record.");
    result.records.push_back(std::move(*record));
  }
  if (output) {
    std::optional<std::string> seen = bytesOf(lines[n + 3].substr(std::size(kOutputLine) - 1), kMostOutputBytes);
    if (!seen || seen->empty()) return damaged(wrong + "holds a damaged record.");
    result.outputAtStart = std::move(*seen);
  }
  result.status = PreparedDefinition::Status::Read;
  return result;
}

void RemovePreparedDefinition(const std::string& commFilePath) {
  if (commFilePath.empty()) return;
  const platform::paths::FileRead comm = platform::paths::readWholeFile(commFilePath);
  if (!comm.ok() || ReadPreparedDefinition(commFilePath, comm.bytes).status != PreparedDefinition::Status::Read) return;
  ::unlink(PreparedDefinitionPath(commFilePath).c_str());
}

}  // namespace vexo::common
