// Number formatting, string escapes and Flate compression of the PDF writer.
// Numbers are always written with "." whatever the locale: nothing here uses
// printf or streams.
#pragma once

#include <string>
#include <string_view>

namespace vellum {

inline constexpr std::string_view kCRLF = "\r\n";

// Formats `value` with a picture pattern: "0" a digit always shown, "#" a
// digit shown only when significant, "." the decimal point ("0", "0.0",
// "0.00", "0.000", "0.##", "0.####", "000000000#"). Rounded half away from
// zero at the pattern's last place; a value that is not finite is written as 0
// (a PDF number cannot be anything else).
std::string FormatPDFFloat(std::string_view pattern, double value);

// The largest number that page content and page sizes hold: PDF 1.3's limit
// for real numbers (no page reaches that far: its largest page is 14400
// points wide).
inline constexpr double kLargestNumber = 32767;

// The fast form used while content is built: appends `value` with at least
// `minDecimals` and at most `maxDecimals` decimals (trailing zeros dropped
// down to `minDecimals`). Values beyond kLargestNumber either way are
// written as that bound, so every number of a saved file is one a reader
// takes.
void appendNumber(std::string& out, double value, int minDecimals, int maxDecimals);
void appendInt(std::string& out, long long value);

// A PDF literal string's body: "\" as "\\", "(" as "\(", ")" as "\)".
void appendEscaped(std::string& out, std::string_view text);
std::string escapeLiteral(std::string_view text);
// A text string (information, outline titles, notes) with its parentheses:
// plain ASCII as it is, anything else as UTF-16 with its byte order mark,
// which every reader shows right (Windows-1252 is not the encoding of PDF
// text strings).
void appendTextString(std::string& out, std::string_view text);

// `text` compressed as a zlib stream (RFC 1950) at zlib's default level.
std::string DeflateString(std::string_view text);
// The same with one compressor kept for many calls (a document compresses
// each page as it is finished; making a compressor per page costs more than
// the compressing).
class Deflater {
 public:
  Deflater();
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  std::string deflate(std::string_view text);

 private:
  struct Impl;
  Impl* m_impl;
};

// The reverse; throws std::runtime_error on damaged data.
std::string inflateString(std::string_view data);

}  // namespace vellum
