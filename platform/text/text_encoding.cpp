/*
 * Maps encoding names to TextEncoding and moves text between the core's Windows-1252 bytes and a
 * file's encoding. Windows-1252 passes through unchanged, and UTF-8 goes through the cp1252
 * conversions.
 */
#include "platform/text/text_encoding.h"

#include <array>
#include <cctype>

#include "platform/text/cp1252.h"

namespace platform::text {
namespace {

struct NamedEncoding {
  const char* key;  // lower case, without blanks, "-" and "_"
  TextEncoding encoding;
};

// An empty name selects Windows-1252, so an unset name keeps the core's own encoding.
constexpr std::array<NamedEncoding, 4> kNames{{
    {"", TextEncoding::Windows1252},
    {"windows1252", TextEncoding::Windows1252},
    {"cp1252", TextEncoding::Windows1252},
    {"utf8", TextEncoding::Utf8},
}};

// Example: "UTF-8" and "utf_8" both give "utf8", and "Windows 1252" gives "windows1252".
std::string keyOf(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key;
}

}  // namespace

std::optional<TextEncoding> textEncodingNamed(std::string_view name) {
  const std::string key = keyOf(name);
  for (const NamedEncoding& named : kNames)
    if (key == named.key) return named.encoding;
  return std::nullopt;
}

const char* textEncodingName(TextEncoding encoding) {
  // Every encoding other than Utf8 is named "Windows-1252".
  return encoding == TextEncoding::Utf8 ? "UTF-8" : "Windows-1252";
}

std::string encodeCoreText(std::string_view cp1252, TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 ? cp1252ToUtf8(cp1252) : std::string(cp1252);
}

std::string decodeToCoreText(std::string_view fileBytes, TextEncoding encoding) {
  // Characters with no Windows-1252 byte come back as "?".
  return encoding == TextEncoding::Utf8 ? utf8ToCp1252(fileBytes) : std::string(fileBytes);
}

}  // namespace platform::text
