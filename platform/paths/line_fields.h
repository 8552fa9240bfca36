// One line of numbers and names, the form in which the file layers keep
// what they saw or made for a later process to hold to ("1 2 5:abcde"):
// numbers followed by a blank, names after their length and a colon, so a
// name may hold any byte, blanks and line breaks too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::paths {

// `name` after its length: "5:abcde".
inline std::string lengthPrefixed(const std::string& name) { return std::to_string(name.size()) + ":" + name; }

// Reads such a line field by field; a field that is not there reads as
// nothing.
class LineFields {
 public:
  explicit LineFields(std::string_view text) : m_text(text) {}

  // A decimal number of at most 20 digits, followed by `end`.
  std::optional<std::uint64_t> number(char end = ' ') {
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9' && digits < 20; ++m_at, ++digits) {
      value = value * 10 + static_cast<std::uint64_t>(m_text[m_at] - '0');
    }
    if (digits == 0 || m_at >= m_text.size() || m_text[m_at] != end) return std::nullopt;
    ++m_at;
    return value;
  }
  // A name after its length.
  std::optional<std::string> name() {
    const auto length = number(':');
    if (!length || *length > m_text.size() - m_at) return std::nullopt;
    std::string value(m_text.substr(m_at, *length));
    m_at += *length;
    return value;
  }
  bool atEnd() const { return m_at == m_text.size(); }

 private:
  std::string_view m_text;
  std::size_t m_at = 0;
};

}  // namespace platform::paths
