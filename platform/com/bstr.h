// Wide strings that cross interfaces: a BSTR is UTF-16 text with its length
// kept in front of it, allocated by one side and freed by the other, so both
// must use these functions (they share the C heap).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform::com {

using BSTR = char16_t*;

// A new string holding `text`; nullptr only when memory is exhausted.
BSTR sysAllocString(std::u16string_view text);
void sysFreeString(BSTR s);
// Length in characters; 0 for nullptr (which stands for the empty string).
std::uint32_t sysStringLen(const char16_t* s);
inline std::u16string_view bstrView(const char16_t* s) { return {s ? s : u"", sysStringLen(s)}; }

// Owns one BSTR. Pass `in()` to [in] parameters and `out()` to [out] ones.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text);
  Bstr(const char16_t* text) : Bstr(std::u16string_view(text)) {}
  Bstr(const Bstr& o) : Bstr(o.view()) {}
  Bstr(Bstr&& o) noexcept : m_s(std::exchange(o.m_s, nullptr)) {}
  Bstr& operator=(Bstr o) noexcept {
    std::swap(m_s, o.m_s);
    return *this;
  }
  ~Bstr() { sysFreeString(m_s); }

  BSTR in() const { return m_s; }
  // Frees the current text first; the callee stores a new one.
  BSTR* out() {
    sysFreeString(std::exchange(m_s, nullptr));
    return &m_s;
  }
  std::u16string_view view() const { return bstrView(m_s); }
  std::u16string str() const { return std::u16string(view()); }
  BSTR detach() { return std::exchange(m_s, nullptr); }

 private:
  BSTR m_s = nullptr;
};

// UTF-8 <-> UTF-16 for tests, logs and error texts (malformed input becomes U+FFFD).
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace platform::com
