// Number formatting, escapes and Flate compression.
#include "vellumpress/pdf_format.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace vellum {

namespace {

constexpr std::uint64_t kPow10[] = {1,          10,          100,          1000,
                                    10000,      100000,      1000000,      10000000,
                                    100000000,  1000000000,  10000000000ULL};

// Collects digits least significant first, pads with zeros up to minDigits, then appends them in
// reverse; 7 with minDigits 3 gives "007". Twenty digits cover any uint64.
void appendUnsigned(std::string& out, std::uint64_t v, int minDigits) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n < minDigits && n < 24) buf[n++] = '0';
  while (n) out.push_back(buf[--n]);
}

// maxDecimals indexes kPow10, so it must be 0-10. The value is scaled to an integer count of the
// last place and rounded half away from zero: 1.005 with two decimals becomes 100 or 101 depending
// on the double's exact value.
void appendFormatted(std::string& out, double value, int minInt, int minDecimals,
                     int maxDecimals) {
  if (!std::isfinite(value)) value = 0;
  const double scaled = std::round(std::fabs(value) * static_cast<double>(kPow10[maxDecimals]));
  // Above about 9e15 a double no longer holds every integer, so the digit-by-digit path below
  // would print wrong digits.
  if (scaled >= 9.0e15) {
    // Beyond exact integers: let the standard conversion do it.
    char buf[400];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, maxDecimals);
    if (ec != std::errc()) {
      out.push_back('0');
      return;
    }
    std::string_view s(buf, p - buf);
    if (maxDecimals > 0) {
      std::size_t keep = s.size();
      int decimals = maxDecimals;
      // Trims trailing zeros of the fixed form down to minDecimals, and drops the point when no
      // decimals remain.
      while (decimals > minDecimals && s[keep - 1] == '0') {
        --keep;
        --decimals;
      }
      if (decimals == 0) --keep;  // the point itself
      s = s.substr(0, keep);
    }
    out.append(s);
    return;
  }
  const auto r = static_cast<std::uint64_t>(scaled);
  // No sign when the rounded value is zero, so -0.00004 with four decimals gives "0", not "-0".
  if (value < 0 && r != 0) out.push_back('-');
  appendUnsigned(out, r / kPow10[maxDecimals], minInt);
  std::uint64_t frac = r % kPow10[maxDecimals];
  int decimals = maxDecimals;
  // With "0.##", 2.0 has frac 0, the loop reaches zero decimals and no point is written, giving
  // "2"; with "0.00", 1.5 keeps frac 50 and gives "1.50".
  while (decimals > minDecimals && frac % 10 == 0) {
    frac /= 10;
    --decimals;
  }
  if (decimals > 0) {
    out.push_back('.');
    appendUnsigned(out, frac, decimals);
  }
}

}  // namespace

std::string FormatPDFFloat(std::string_view pattern, double value) {
  int minInt = 0;
  int minDecimals = 0;
  int maxDecimals = 0;
  const auto point = pattern.find('.');
  const std::string_view whole = pattern.substr(0, point);
  for (char c : whole) {
    // Only "0" counts in the integer part; a leading "#" adds nothing.
    if (c == '0') ++minInt;
  }
  // "000000000#": the "#" still takes the units digit, so offsets keep ten places.
  if (!whole.empty() && whole.back() == '#' && minInt > 0) ++minInt;
  if (point != std::string_view::npos) {
    for (char c : pattern.substr(point + 1)) {
      if (c == '0') ++minDecimals;
      if (c == '0' || c == '#') ++maxDecimals;
    }
  }
  // At least one integer digit, so 0.5 is written "0.5", not ".5".
  if (minInt == 0) minInt = 1;
  // Keeps the index within kPow10.
  if (maxDecimals > 10) maxDecimals = 10;
  if (minDecimals > maxDecimals) minDecimals = maxDecimals;
  std::string out;
  appendFormatted(out, value, minInt, minDecimals, maxDecimals);
  return out;
}

void appendNumber(std::string& out, double value, int minDecimals, int maxDecimals) {
  // Bounded, so that no coordinate, size or width can make a file readers
  // refuse (not a number stays 0, see appendFormatted).
  if (value > kLargestNumber) value = kLargestNumber;
  if (value < -kLargestNumber) value = -kLargestNumber;
  appendFormatted(out, value, 1, minDecimals, maxDecimals);
}

void appendInt(std::string& out, long long value) {
  if (value < 0) {
    out.push_back('-');
    // Negating value + 1 before adding 1 avoids overflow for the most negative long long, whose
    // positive value does not fit.
    appendUnsigned(out, static_cast<std::uint64_t>(-(value + 1)) + 1, 1);
  } else {
    appendUnsigned(out, static_cast<std::uint64_t>(value), 1);
  }
}

void appendEscaped(std::string& out, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' || c == '(' || c == ')') {
      out.append(text.data() + start, i - start);
      out.push_back('\\');
      // `start` stays on the special character, so the next append copies it right after its
      // backslash.
      start = i;
    }
  }
  out.append(text.data() + start, text.size() - start);
}

void appendTextString(std::string& out, std::string_view text) {
  out.push_back('(');
  bool ascii = true;
  for (unsigned char c : text) {
    // Control characters also count as non-ASCII, so they are written in the UTF-16 form.
    if (c < 0x20 || c > 0x7E) ascii = false;
  }
  if (ascii) {
    appendEscaped(out, text);
  } else {
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    auto octal = [&out](unsigned byte) {
      out.push_back('\\');
      out.push_back(static_cast<char>('0' + ((byte >> 6) & 7)));
      out.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
      out.push_back(static_cast<char>('0' + (byte & 7)));
    };
    auto unit = [&](char16_t u) {
      for (unsigned byte : {unsigned(u >> 8), unsigned(u & 0xFF)}) {
        // Each UTF-16 byte is written as is when printable and not a delimiter, and otherwise as a
        // three-digit octal escape; the byte order mark 0xFEFF thus becomes "\376\377".
        if (byte >= 0x20 && byte < 0x7F && byte != '(' && byte != ')' && byte != '\\') {
          out.push_back(static_cast<char>(byte));
        } else {
          octal(byte);
        }
      }
    };
    unit(0xFEFF);
    // Bytes 0x80-0x9F are mapped through kHigh, and every other byte is taken as the code point of
    // the same value.
    for (unsigned char c : text) unit(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c));
  }
  out.push_back(')');
}

std::string escapeLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  appendEscaped(out, text);
  return out;
}

namespace {

// Content streams are operator text whose lines repeat with different
// numbers: the filtered strategy (and the larger hash memory) finds those
// repeats well: level 5 makes streams within a few tenths of a percent of
// what the default level 6 makes, in about a tenth less time.
constexpr int kDeflateLevel = 5;

// windowBits 15 gives a zlib-wrapped stream with a 32 KiB window; memLevel 9 is the largest hash
// memory.
int startDeflate(z_stream& z) { return deflateInit2(&z, kDeflateLevel, Z_DEFLATED, 15, 9, Z_FILTERED); }

}  // namespace

std::string DeflateString(std::string_view text) {
  z_stream z{};
  if (startDeflate(z) != Z_OK) throw std::bad_alloc();
  std::string out;
  // deflateBound is an upper limit on the output for this input size, so one Z_FINISH call can
  // finish and anything other than Z_STREAM_END is a failure.
  out.resize(deflateBound(&z, static_cast<uLong>(text.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  const auto produced = z.total_out;
  // Freed before the result is checked, so a failure leaves no compressor state behind.
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("Compressing a content stream failed.");
  out.resize(produced);
  out.shrink_to_fit();
  return out;
}

struct Deflater::Impl {
  z_stream z{};
  bool ready = false;
  std::string buffer;
};

Deflater::Deflater() : m_impl(new Impl) {
  // A throwing constructor never runs the destructor, so Impl is freed here by hand.
  if (startDeflate(m_impl->z) != Z_OK) {
    delete m_impl;
    throw std::bad_alloc();
  }
  m_impl->ready = true;
}

Deflater::~Deflater() {
  if (m_impl->ready) deflateEnd(&m_impl->z);
  delete m_impl;
}

std::string Deflater::deflate(std::string_view text) {
  z_stream& z = m_impl->z;
  // Reset keeps the compressor's memory and only restarts the stream; it also sets total_out back
  // to zero for this call.
  if (deflateReset(&z) != Z_OK) throw std::runtime_error("Compressing a content stream failed.");
  const std::size_t bound = deflateBound(&z, static_cast<uLong>(text.size()));
  // The buffer only grows, so later pages of similar size reuse it without reallocating.
  if (m_impl->buffer.size() < bound) m_impl->buffer.resize(bound);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(m_impl->buffer.data());
  z.avail_out = static_cast<uInt>(m_impl->buffer.size());
  // The global qualifier reaches zlib's function, which the member deflate would otherwise hide.
  if (::deflate(&z, Z_FINISH) != Z_STREAM_END) {
    throw std::runtime_error("Compressing a content stream failed.");
  }
  return std::string(m_impl->buffer.data(), z.total_out);
}

std::string inflateString(std::string_view data) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  std::string out;
  char buf[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  // Decompresses in 64 KiB chunks until the end of the stream; truncated or empty input makes
  // inflate report Z_BUF_ERROR, which throws like damaged data.
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      throw std::runtime_error("A compressed content stream is damaged.");
    }
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  return out;
}

}  // namespace vellum
