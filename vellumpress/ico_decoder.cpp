// Icons: the directory, the choice of image (the largest, then the one with
// the most colours) and its drawing over white - through the AND mask, or
// the alpha channel of a 32-bit image, or as a PNG picture.
#include "vellumpress/byte_reader.h"
#include "vellumpress/image_codecs.h"

namespace vellum {

namespace {

// The directory is reserved word, type and image count; each entry is 16 bytes.
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

struct Entry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bitCount = 0;
  std::string_view data;
};

std::uint8_t blendOverWhite(std::uint8_t c, std::uint8_t a) {
  // Computes c*a/255 + 255*(255-a)/255, rounded. For example, black at a = 128 gives (255*127 +
  // 127) / 255 = 127.
  return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
}

RgbImage decodeDibIcon(std::string_view data) {
  const DibHeader header = readDibHeader(data);
  // An icon DIB's height covers both the colour rows and the mask rows, so only half of it is
  // pixels.
  if (header.height <= 0 || header.height % 2 != 0) {
    throw ImageError("the icon image's height is not twice its height in pixels");
  }
  // Only uncompressed (0) and bit-field (3) images are accepted.
  if (header.compression != 0 && header.compression != 3) {
    throw ImageError("the icon image is compressed, which icon images may not be");
  }
  const auto rows = static_cast<std::uint32_t>(header.height / 2);
  const ByteReader r(data, "icon image");
  // The pixels start after the header, masks and palette. If that is past the data, the view is
  // empty and decoding the pixels throws.
  const std::string_view pixels = r.rest(header.dataOffset);
  std::vector<std::uint8_t> alpha;
  RgbImage image = decodeDibPixels(header, rows, pixels, &alpha);

  // Alpha is used only when some value is nonzero. An all-zero or empty plane falls back to the
  // AND mask.
  bool useAlpha = false;
  for (std::uint8_t a : alpha) {
    if (a != 0) {
      useAlpha = true;
      break;
    }
  }
  if (useAlpha) {
    for (std::size_t i = 0; i < alpha.size(); ++i) {
      for (std::size_t c = 0; c < 3; ++c) {
        auto& v = image.rgb.at(i * 3 + c);
        v = blendOverWhite(v, alpha[i]);
      }
    }
    return image;
  }
  // The AND mask follows the colour rows: where its bit is set, the screen
  // (white here) shows through, inverted by the colour pixel.
  const std::uint64_t xorBytes = dibRowStride(header) * rows;
  // The mask has one bit per pixel with rows padded to words. A 48-pixel width gives (48 + 31) /
  // 32 * 4 = 8 bytes per row.
  const std::uint64_t maskStride = (static_cast<std::uint64_t>(header.width) + 31) / 32 * 4;
  if (!r.has(header.dataOffset + xorBytes, maskStride * rows)) {
    return image;  // no mask stored: every pixel is opaque
  }
  const std::string_view mask = r.bytes(header.dataOffset + xorBytes, maskStride * rows);
  for (std::uint32_t fileRow = 0; fileRow < rows; ++fileRow) {
    // The height was checked to be positive, so mask rows are always bottom-up.
    const std::size_t outRow = rows - 1 - fileRow;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const auto b = static_cast<std::uint8_t>(mask.at(fileRow * maskStride + x / 8));
      if ((b >> (7 - x % 8)) & 1) {
        for (std::size_t c = 0; c < 3; ++c) {
          auto& v = image.rgb.at((outRow * image.width + x) * 3 + c);
          // A set mask bit inverts the colour over white, so a black pixel under the mask shows as
          // white.
          v = static_cast<std::uint8_t>(255 - v);
        }
      }
    }
  }
  return image;
}

}  // namespace

RgbImage decodeIco(std::string_view file) {
  const ByteReader r(file, "icon directory");
  r.need(0, kDirectorySize);
  // The reserved word must be 0 and the type must be 1.
  if (r.u16(0) != 0 || r.u16(2) != 1) throw ImageError("it is not an icon file");
  const std::uint16_t count = r.u16(4);
  if (count == 0) throw ImageError("the icon file holds no images");
  r.need(kDirectorySize, static_cast<std::uint64_t>(count) * kEntrySize);

  const Entry* best = nullptr;
  // The vector is sized before the loop and never grows, so `best` keeps pointing at a valid
  // element.
  std::vector<Entry> entries(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t at = kDirectorySize + static_cast<std::size_t>(i) * kEntrySize;
    Entry& e = entries[i];
    // A stored size of 0 stands for 256 pixels.
    e.width = r.u8(at) ? r.u8(at) : 256;
    e.height = r.u8(at + 1) ? r.u8(at + 1) : 256;
    e.bitCount = r.u16(at + 6);
    const std::uint32_t size = r.u32(at + 8);
    const std::uint32_t offset = r.u32(at + 12);
    // An image with no bytes is rejected along with one that lies outside the file.
    if (!r.has(offset, size) || size == 0) {
      throw ImageError("image " + std::to_string(i + 1) + " of the icon lies outside the file");
    }
    e.data = r.bytes(offset, size);
    const auto area = [](const Entry& x) { return static_cast<std::uint64_t>(x.width) * x.height; };
    // The comparisons are strict, so when two entries tie on both area and bits, the earlier one
    // is kept.
    if (!best || area(e) > area(*best) || (area(e) == area(*best) && e.bitCount > best->bitCount)) {
      best = &e;
    }
  }
  // Data shorter than the signature only compares its own length, so it fails the test and is
  // decoded as a DIB.
  if (best->data.substr(0, kPngSignature.size()) == kPngSignature) return decodePng(best->data);
  return decodeDibIcon(best->data);
}

}  // namespace vellum
