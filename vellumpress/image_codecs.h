// Image decoders and the JPEG encoder of the writer's image import: Windows
// bitmaps and icons (our own readers), JPEG (libjpeg), Windows metafiles
// (libwmf) and PNG-compressed icon images (libpng), all into 24-bit RGB.
// Every decoder takes the file's bytes and checks each size and offset
// against them before it reads; damaged data gives an ImageError, never a
// read outside the bytes. None of them is safe to run on two threads at once
// (the writer holds one process-wide lock around import).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

// A file that cannot be decoded; the text says why.
class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest picture any decoder makes (a JPEG side cannot be longer
// than 65500, and 40 million pixels already need 120 MB).
inline constexpr std::uint32_t kMaxImageSide = 65500;
inline constexpr std::uint64_t kMaxImagePixels = 40'000'000;
// The largest image file read.
inline constexpr std::uint64_t kMaxImageFileBytes = 128ull * 1024 * 1024;

// Pixels top row first, three bytes (red, green, blue) each, no padding.
struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
};

// ImageError unless 1 <= width, height <= kMaxImageSide and their product
// is at most kMaxImagePixels. `what` names the picture in the message.
void checkImageSize(std::int64_t width, std::int64_t height, const char* what);

// ---- Decoders ----
// A Windows bitmap file (BM header; core, info and V2-V5 headers; 1, 4, 8,
// 16, 24 and 32 bits; uncompressed, RLE4, RLE8 and bit fields). Alpha is
// ignored: the bitmap as it is.
RgbImage decodeBmp(std::string_view file);
// An icon file: its largest image (ties: the most colours), drawn over white
// through its mask or alpha channel.
RgbImage decodeIco(std::string_view file);
// A JPEG file (greyscale, colour and CMYK).
RgbImage decodeJpeg(std::string_view file);
// A PNG image (inside an icon), composed over white.
RgbImage decodePng(std::string_view data);
// A Windows metafile (with or without the placeable header), rendered at its
// own size in pixels (96 per inch) over white.
RgbImage decodeWmf(std::string_view file);

// ---- Encoder ----
// A baseline colour JPEG of `image` at `quality` (1..100). `maxBytes`
// bounds the output buffer: the writer leaves it unbounded; a small bound
// makes the buffer fail to grow as it does when memory runs out. ImageError
// when encoding fails.
std::string encodeJpeg(const RgbImage& image, int quality,
                       std::size_t maxBytes = static_cast<std::size_t>(-1));

// ---- Device-independent bitmaps (shared by the bitmap and icon readers) ----
struct DibHeader {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // as stored: negative for top-down rows
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::vector<std::uint8_t> palette;      // three bytes (r, g, b) per entry
  std::size_t dataOffset = 0;             // first byte after header, masks and palette
};
// Reads the header at the start of `dib` (a BITMAPINFO: header, masks and
// palette). ImageError for a header it cannot read.
DibHeader readDibHeader(std::string_view dib);
// Decodes `rows` rows of pixels from `pixels` in the header's format.
// `alpha`, when given, receives one byte per pixel (32-bit images only; it
// stays empty otherwise).
RgbImage decodeDibPixels(const DibHeader& header, std::uint32_t rows, std::string_view pixels,
                         std::vector<std::uint8_t>* alpha);
// Bytes of one stored row of uncompressed pixels (padded to whole words).
std::uint64_t dibRowStride(const DibHeader& header);

}  // namespace vellum
