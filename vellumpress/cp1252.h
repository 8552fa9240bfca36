// Windows-1252 for the writer's texts: interface texts arrive as UTF-16 and
// become the 8-bit codes the WinAnsiEncoding fonts show.
#pragma once

#include <string>
#include <string_view>

namespace vellum {

// The Unicode code point of one Windows-1252 byte (the five undefined bytes
// give the C1 controls of the same number).
char32_t cp1252ToUnicode(unsigned char byte);
// UTF-16 -> Windows-1252; characters without a byte become "?".
std::string utf16ToCp1252(std::u16string_view text);
std::u16string cp1252ToUtf16(std::string_view bytes);

}  // namespace vellum
