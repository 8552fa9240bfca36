// Little-endian fields of an image file, each read only after checking that
// it lies inside the bytes; a field outside them is an ImageError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vellumpress/image_codecs.h"

namespace vellum {

class ByteReader {
 public:
  // `what` names the data in messages ("bitmap header", "icon directory").
  ByteReader(std::string_view data, const char* what) : m_data(data), m_what(what) {}

  std::size_t size() const { return m_data.size(); }
  bool has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= m_data.size() && length <= m_data.size() - offset;
  }
  void need(std::uint64_t offset, std::uint64_t length) const {
    if (!has(offset, length)) {
      throw ImageError(std::string("the ") + m_what + " ends before its last field");
    }
  }
  std::uint8_t u8(std::uint64_t offset) const {
    need(offset, 1);
    return static_cast<std::uint8_t>(m_data[offset]);
  }
  std::uint16_t u16(std::uint64_t offset) const {
    need(offset, 2);
    return static_cast<std::uint16_t>(byte(offset) | byte(offset + 1) << 8);
  }
  std::uint32_t u32(std::uint64_t offset) const {
    need(offset, 4);
    return byte(offset) | byte(offset + 1) << 8 | byte(offset + 2) << 16 |
           static_cast<std::uint32_t>(byte(offset + 3)) << 24;
  }
  std::int16_t i16(std::uint64_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
  std::int32_t i32(std::uint64_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
  std::string_view bytes(std::uint64_t offset, std::uint64_t length) const {
    need(offset, length);
    return m_data.substr(offset, length);
  }
  // Everything from `offset` on (empty when it lies at or past the end).
  std::string_view rest(std::uint64_t offset) const {
    return offset >= m_data.size() ? std::string_view() : m_data.substr(offset);
  }

 private:
  std::uint32_t byte(std::uint64_t offset) const { return static_cast<std::uint8_t>(m_data[offset]); }
  std::string_view m_data;
  const char* m_what;
};

}  // namespace vellum
