/*
 * Percent-encodes bytes byte by byte, with no decoding.
 */
#include "platform/text/percent_encoding.h"

namespace platform::text {

std::string percentEncoded(std::string_view bytes, bool keepSlash) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // At most three output characters per byte. Example: a space gives "%20", and "/" gives "%2F"
  // unless keepSlash is set.
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved || (keepSlash && c == '/')) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

}  // namespace platform::text
