// Small image files made by the tests themselves: Windows bitmaps in every
// layout the reader takes, icons, Windows metafiles and JPEG pictures, plus
// a reader of the pictures pdftoppm draws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vellum::testing {

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;
inline constexpr Rgb kRed = 0xFF0000;
inline constexpr Rgb kGreen = 0x00FF00;
inline constexpr Rgb kBlue = 0x0000FF;
inline constexpr Rgb kWhite = 0xFFFFFF;
inline constexpr Rgb kBlack = 0x000000;

// ---- Windows bitmaps ----
enum class BmpCompression { Rgb, Rle8, Rle4, BitFields };
struct BmpSpec {
  int width = 4;
  int height = 3;
  int bitCount = 24;
  bool topDown = false;
  BmpCompression compression = BmpCompression::Rgb;
  int headerSize = 40;             // 12 (core), 40, 108 or 124
  std::vector<Rgb> palette;        // for 1, 4 and 8 bits
  std::uint32_t masks[3] = {0, 0, 0};  // bit fields (red, green, blue)
  // The pixel at x, y (top row 0): a palette index for 1-8 bits, else a colour.
  std::function<std::uint32_t(int x, int y)> pixel;
};
std::string makeBmp(const BmpSpec& spec);
// Four quadrants: red top left, green top right, blue bottom left, white
// bottom right, in `bitCount` bits (a palette of those four colours below 16).
BmpSpec quadrantBmp(int width, int height, int bitCount);

// ---- Icons ----
struct IconImage {
  int width = 16;
  int height = 16;
  int bitCount = 32;               // 32 (with alpha) or 24
  bool png = false;                // stored as a PNG picture
  std::function<Rgb(int x, int y)> colour;
  std::function<std::uint8_t(int x, int y)> alpha;  // 32 bits and PNG: 0..255
  std::function<bool(int x, int y)> masked;         // 24 bits: the AND mask bit
};
std::string makeIco(const std::vector<IconImage>& images);

// ---- Windows metafiles ----
// Records in 16-bit words after the record size and function.
class WmfBuilder {
 public:
  WmfBuilder& windowOrg(int x, int y);
  WmfBuilder& windowExt(int width, int height);
  WmfBuilder& brush(Rgb colour);          // a solid brush, made and selected
  WmfBuilder& nullPen();
  WmfBuilder& rectangle(int left, int top, int right, int bottom);
  WmfBuilder& ellipse(int left, int top, int right, int bottom);
  WmfBuilder& text(int x, int y, const std::string& s);  // with an Arial font made first
  WmfBuilder& record(std::uint16_t function, const std::vector<std::uint16_t>& params);
  // With the placeable header (frame in logical units, `inch` units an inch)
  // or without it.
  std::string placeable(int left, int top, int right, int bottom, int inch) const;
  std::string plain() const;

 private:
  std::string body() const;
  std::vector<std::string> m_records;
  int m_objects = 0;
  std::size_t m_maxRecord = 3;
};

// ---- JPEG ----
// A picture in colour (from `colour`), greyscale or CMYK (Adobe, inverted).
enum class JpegKind { Colour, Grey, Cmyk };
std::string makeJpeg(int width, int height, JpegKind kind, std::function<Rgb(int x, int y)> colour,
                     int quality = 90);

// ---- Rendered pages ----
// A page as pdftoppm draws it (one pixel a point at 72 per inch).
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb at(int x, int y) const;
};
// Page `page` of `pdfPath` at `dpi`; an empty raster when pdftoppm fails.
Raster renderPage(const std::string& pdfPath, int page, int dpi = 72);
// Whether two colours are within `tolerance` in every component.
bool near(Rgb a, Rgb b, int tolerance = 40);

}  // namespace vellum::testing
