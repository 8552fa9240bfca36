#include "common/definition_stamp.h"

#include <cstdio>

#include "common/delphi_format.h"

namespace vexo::common {

namespace {

constexpr std::size_t kAutoIncrementBytes = 4;
constexpr int kFirstNumberWithoutCompanions = 256;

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

void DefinitionStamp::AddRecord(std::string_view record) {
  // FNV-1a over each record's length and bytes, so that no two lists of
  // records run together into the same bytes.
  std::string_view kept = record.size() > kAutoIncrementBytes ? record.substr(kAutoIncrementBytes) : "";
  // A record read into a longer buffer comes padded with blanks.
  while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
  auto add = [this](unsigned char byte) {
    m_hash ^= byte;
    m_hash *= 1099511628211ULL;
  };
  for (int i = 0; i < 4; ++i) add(static_cast<unsigned char>((kept.size() >> (8 * i)) & 0xFF));
  for (const char c : kept) add(static_cast<unsigned char>(c));
}

std::string DefinitionStamp::Text() const {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(m_hash));
  return text;
}

}  // namespace vexo::common
