/*
 * Computes the 64-bit FNV-1a digest byte by byte, XOR then multiply by the FNV prime, and renders
 * it as zero-padded lower-case hex.
 */
#include "common/digest.h"

#include <cstdio>

namespace vexo::common {

std::uint64_t Digest(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ULL;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

std::string DigestText(std::string_view bytes) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Digest(bytes)));
  return text;
}

}  // namespace vexo::common
