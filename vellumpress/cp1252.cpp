// The Windows-1252 table: 0x80-0x9F differ from Latin-1, the rest is the same.
#include "vellumpress/cp1252.h"

#include <array>

namespace vellum {

namespace {

// The Unicode value of bytes 0x80-0x9F, indexed by byte - 0x80. Bytes without a character keep
// their own C1 value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Values below 0x80 and from 0xA0 to 0xFF map to themselves. Any other value is searched for in
// the 32 table entries, and -1 means there is no byte.
int toByte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh.at(i) == cp) return static_cast<int>(0x80 + i);
  }
  return -1;
}

}  // namespace

char32_t cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHigh.at(byte - 0x80);
  return byte;
}

std::string utf16ToCp1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // A surrogate pair is one character and gives one "?". A lone surrogate reaches toByte, finds
    // no byte and also becomes "?".
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;  // one character outside the BMP: one "?"
      out.push_back('?');
      continue;
    }
    const int b = toByte(c);
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

std::u16string cp1252ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  // Every byte maps to one UTF-16 unit, because each table value lies inside the BMP.
  for (char b : bytes) out.push_back(static_cast<char16_t>(cp1252ToUnicode(static_cast<unsigned char>(b))));
  return out;
}

}  // namespace vellum
