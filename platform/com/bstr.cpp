// BSTR allocation (length prefix in front of the text, on the C heap) and
// UTF-8/UTF-16 conversion.
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace platform::com {

namespace {
// The prefix is a uint32 byte count stored right before the first character, and the BSTR points
// just past it.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);
}

BSTR sysAllocString(std::u16string_view text) {
  // Keeps the byte count, twice the character count, within uint32. Longer text returns nullptr,
  // the same as exhausted memory.
  if (text.size() > (std::numeric_limits<std::uint32_t>::max() - 8) / 2) return nullptr;
  const std::size_t bytes = text.size() * sizeof(char16_t);
  // The block is prefix + text + terminator: 3 characters need 4 + 6 + 2 = 12 bytes.
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
  if (!block) return nullptr;
  // The prefix counts bytes, not characters: "abc" stores 6. The terminator is not counted.
  const auto length = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &length, kPrefix);
  auto* s = reinterpret_cast<char16_t*>(block + kPrefix);
  if (bytes) std::memcpy(s, text.data(), bytes);
  s[text.size()] = u'\0';
  return s;
}

void sysFreeString(BSTR s) {
  // Steps back over the prefix, so only pointers from sysAllocString may be passed.
  if (s) std::free(reinterpret_cast<unsigned char*>(s) - kPrefix);
}

std::uint32_t sysStringLen(const char16_t* s) {
  if (!s) return 0;
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(s) - kPrefix, kPrefix);
  // The byte count is halved: a stored 6 gives 3 characters.
  return bytes / sizeof(char16_t);
}

Bstr::Bstr(std::u16string_view text) : m_s(sysAllocString(text)) {
  if (!m_s) throw std::bad_alloc();
}

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else {
      // Classifies the lead byte. C0, C1, F5 and above, and stray continuation bytes (80–BF) get
      // need 0 and become U+FFFD. For example E2 gives 3.
      std::size_t need = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      if (c >= 0xF5) need = 0;
      // A sequence cut off by the end of the text also becomes one U+FFFD.
      if (need && i + need <= text.size()) {
        // Keeps the lead byte's payload bits: need 3 gives mask 0x0F, need 4 gives 0x07.
        char32_t v = c & (0xFF >> (need + 1));
        bool ok = true;
        for (std::size_t k = 1; k < need; ++k) {
          const auto t = static_cast<unsigned char>(text[i + k]);
          if ((t & 0xC0) != 0x80) {
            ok = false;
            break;
          }
          v = (v << 6) | (t & 0x3F);
        }
        // Two-byte overlongs are already excluded by the C2 lower bound on the lead.
        const bool overlong = (need == 3 && v < 0x800) || (need == 4 && v < 0x10000);
        // On any failure cp stays U+FFFD and len stays 1, so only the lead byte is consumed and
        // the following bytes are examined again.
        if (ok && !overlong && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
          cp = v;
          len = need;
        }
      }
    }
    // Splits the code point into a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving D83D
    // and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // Only a high surrogate followed by a low one is joined. A lone surrogate of either kind
    // becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace platform::com
