// Windows-1252 <-> Unicode: the one place where the core's record bytes and
// texts meet the window, PDF and e-mail boundaries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// Character set conventions of these conversions:
// - The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
//   0x9D) decode to the C1 controls of the same number and encode back, so
//   any byte string survives a round trip.
// - A character with no Windows-1252 byte encodes as "?" (one per character,
//   also for characters outside the Basic Multilingual Plane).
// - Malformed input (invalid UTF-8, a lone UTF-16 surrogate) counts as one
//   unmappable character per bad unit, so it also becomes "?".
inline constexpr char kReplacement = '?';

// The Unicode code point of one Windows-1252 byte.
char32_t cp1252ToUnicode(unsigned char byte);
// The Windows-1252 byte of a code point, or nothing when it has none.
std::optional<unsigned char> unicodeToCp1252(char32_t codePoint);

// Windows-1252 bytes -> Unicode.
std::string cp1252ToUtf8(std::string_view bytes);
std::u16string cp1252ToUtf16(std::string_view bytes);

// Unicode -> Windows-1252 bytes (unmappable characters become "?").
std::string utf8ToCp1252(std::string_view utf8);
std::string utf16ToCp1252(std::u16string_view utf16);
std::string wideToCp1252(std::wstring_view wide);

}  // namespace platform::text
