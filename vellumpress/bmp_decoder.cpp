// Windows bitmaps: the file header, the device-independent bitmap header
// with its masks and colour table, and the pixel formats (palette,
// 16/24/32 bits with or without bit fields, RLE4 and RLE8). Every size and
// offset is checked against the data before a byte is read.
#include <algorithm>
#include <bit>

#include "vellumpress/byte_reader.h"
#include "vellumpress/image_codecs.h"

namespace vellum {

namespace {

// Values of the header's compression field. JPEG and PNG are named only so they can be rejected.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kJpeg = 4;
constexpr std::uint32_t kPng = 5;
constexpr std::uint32_t kAlphaBitFields = 6;

// The file header: "BM", then at offset 10 the offset of the pixel data.
constexpr std::size_t kFileHeaderSize = 14;

// One colour component picked out of a pixel by its mask and widened to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // A mask must be one contiguous run of set bits. After shifting out trailing zeros, run & (run +
  // 1) is zero only for 2^k - 1. For example, 0x03E0 gives shift 5, run 0x1F and 5 bits. 0x0500
  // gives run 0b101, and 0b101 & 0b110 = 0b100, so it throws.
  explicit Channel(std::uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    const std::uint32_t run = m >> shift;
    if ((run & (run + 1)) != 0) throw ImageError("a colour mask of the bitmap is not one run of bits");
    bits = std::popcount(run);
  }
  // With 8 or more bits, only the top 8 are kept. Fewer bits are scaled to 0..255 with rounding: a
  // 5-bit value of 16 gives (16*255 + 15) / 31 = 132. An empty mask always gives 0.
  std::uint8_t operator()(std::uint32_t pixel) const {
    if (bits == 0) return 0;
    const std::uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
    const std::uint32_t max = (1u << bits) - 1;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

// Rows are padded to whole 32-bit words. For example, 5 pixels at 24 bits is 120 bits, and (120 +
// 31) / 32 * 4 = 16 bytes.
std::uint64_t rowStride(std::int64_t width, std::uint16_t bitCount) {
  return (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
}

// Takes pixels in file order and places them in a top-row-first RgbImage. It keeps a reference to
// the header, so the header must outlive the sink. The alpha plane is filled only for 32-bit
// images.
class PixelSink {
 public:
  PixelSink(const DibHeader& header, std::uint32_t rows, std::vector<std::uint8_t>* alpha)
      : m_header(header), m_rows(rows), m_alpha(alpha) {
    m_image.width = static_cast<std::uint32_t>(header.width);
    m_image.height = rows;
    m_image.rgb.assign(static_cast<std::size_t>(m_image.width) * rows * 3, 0);
    if (m_alpha) m_alpha->clear();
    // The caller's alpha vector is cleared first and sized only for 32 bits, so at any other depth
    // it comes back empty.
    if (m_alpha && header.bitCount == 32) m_alpha->assign(static_cast<std::size_t>(m_image.width) * rows, 0);
  }

  // Row `fileRow` as stored (bottom row first unless the bitmap is top-down).
  std::size_t outputRow(std::uint64_t fileRow) const {
    // Bottom-up is the default. With 4 rows, file row 0 becomes output row 3.
    return static_cast<std::size_t>(m_header.height < 0 ? fileRow : m_rows - 1 - fileRow);
  }
  void rgb(std::uint64_t fileRow, std::uint64_t x, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // RLE runs and delta moves can pass the width or the last row, so these writes are ignored
    // rather than checked by the callers.
    if (x >= m_image.width || fileRow >= m_rows) return;  // outside the picture: dropped
    const std::size_t i = (outputRow(fileRow) * m_image.width + static_cast<std::size_t>(x)) * 3;
    m_image.rgb.at(i) = r;
    m_image.rgb.at(i + 1) = g;
    m_image.rgb.at(i + 2) = b;
  }
  void index(std::uint64_t fileRow, std::uint64_t x, std::uint32_t i) {
    const auto& pal = m_header.palette;
    // The palette holds three bytes per entry, so index i is in the table only while i*3 + 2 is
    // inside it.
    if (static_cast<std::uint64_t>(i) * 3 + 2 >= pal.size()) {
      rgb(fileRow, x, 0, 0, 0);  // an index past the colour table shows black
    } else {
      rgb(fileRow, x, pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2]);
    }
  }
  void alpha(std::uint64_t fileRow, std::uint64_t x, std::uint8_t a) {
    if (!m_alpha || m_alpha->empty() || x >= m_image.width || fileRow >= m_rows) return;
    m_alpha->at(outputRow(fileRow) * m_image.width + static_cast<std::size_t>(x)) = a;
  }
  RgbImage take() { return std::move(m_image); }

 private:
  const DibHeader& m_header;
  std::uint32_t m_rows;
  std::vector<std::uint8_t>* m_alpha;
  RgbImage m_image;
};

void decodeUncompressed(const DibHeader& h, std::uint32_t rows, std::string_view pixels,
                        PixelSink& sink) {
  const std::uint64_t stride = rowStride(h.width, h.bitCount);
  // The whole pixel block is checked once here, so every read through p below stays inside
  // `pixels`.
  if (stride * rows > pixels.size()) throw ImageError("the pixel data ends before the last row");
  const auto width = static_cast<std::uint64_t>(h.width);
  // Masks apply only at 16 and 32 bits. At other depths all four channels are built empty and are
  // unused.
  const bool fields = h.bitCount == 16 || h.bitCount == 32;
  const Channel red(fields ? h.masks[0] : 0), green(fields ? h.masks[1] : 0),
      blue(fields ? h.masks[2] : 0), alpha(fields ? h.masks[3] : 0);
  for (std::uint64_t row = 0; row < rows; ++row) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(pixels.data() + row * stride);
    for (std::uint64_t x = 0; x < width; ++x) {
      switch (h.bitCount) {
        // 1-bit pixels are read from the most significant bit first, and 4-bit pixels from the
        // high nibble first.
        case 1: sink.index(row, x, (p[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: sink.index(row, x, (p[x / 2] >> (x % 2 ? 0 : 4)) & 15); break;
        case 8: sink.index(row, x, p[x]); break;
        // 24-bit pixels are stored blue, green, red.
        case 24: sink.rgb(row, x, p[x * 3 + 2], p[x * 3 + 1], p[x * 3]); break;
        case 16: {
          // 16- and 32-bit pixels are little-endian words, which the channel masks then split.
          const std::uint32_t v = p[x * 2] | p[x * 2 + 1] << 8;
          sink.rgb(row, x, red(v), green(v), blue(v));
          break;
        }
        case 32: {
          const std::uint32_t v = p[x * 4] | p[x * 4 + 1] << 8 | p[x * 4 + 2] << 16 |
                                  static_cast<std::uint32_t>(p[x * 4 + 3]) << 24;
          sink.rgb(row, x, red(v), green(v), blue(v));
          sink.alpha(row, x, alpha(v));
          break;
        }
        default: throw ImageError("the bitmap has an unknown number of bits per pixel");
      }
    }
  }
}

// Run-length encoded pixels (4 or 8 bits). Pixels the runs never reach stay
// black; runs that leave the picture are cut off.
void decodeRle(const DibHeader& h, std::uint32_t rows, std::string_view data, PixelSink& sink) {
  // `y` counts file rows (bottom-up), so the loop ends when the rows run out or at the
  // end-of-bitmap mark, whichever comes first.
  const bool four = h.compression == kRle4;
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::size_t i = 0;
  // Every byte of the stream is bounds-checked, so a stream that stops without an end-of-bitmap
  // mark is an error rather than an overread.
  auto byte = [&](std::size_t at) -> std::uint8_t {
    if (at >= data.size()) throw ImageError("the compressed pixel data ends before the end-of-bitmap mark");
    return static_cast<std::uint8_t>(data[at]);
  };
  while (y < rows) {
    const std::uint8_t count = byte(i);
    const std::uint8_t value = byte(i + 1);
    i += 2;
    if (count > 0) {
      // Encoded mode repeats one byte `count` times. In RLE4 its two nibbles alternate: count 5
      // with value 0x12 gives 1, 2, 1, 2, 1.
      for (unsigned n = 0; n < count; ++n, ++x) {
        sink.index(y, x, four ? (n % 2 ? value & 15 : value >> 4) : value);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // move right and up
      // A delta that moves y to or past the last row ends the loop with the remaining pixels left
      // black.
      x += byte(i);
      y += byte(i + 1);
      i += 2;
    } else {  // `value` pixels as they are, padded to a whole word
      // Absolute mode: `value` pixels take (value+1)/2 bytes in RLE4 or `value` bytes in RLE8,
      // padded to an even count. For example, RLE4 with 5 pixels takes 3 bytes plus 1 of padding.
      const std::size_t bytes = four ? (value + 1u) / 2 : value;
      for (unsigned n = 0; n < value; ++n, ++x) {
        const std::uint8_t b = byte(i + (four ? n / 2 : n));
        sink.index(y, x, four ? (n % 2 ? b & 15 : b >> 4) : b);
      }
      i += bytes + (bytes % 2);
    }
  }
}

}  // namespace

void checkImageSize(std::int64_t width, std::int64_t height, const char* what) {
  if (width < 1 || height < 1) {
    throw ImageError(std::string("the ") + what + " has no pixels (" + std::to_string(width) +
                     " x " + std::to_string(height) + ")");
  }
  // The sides are checked before the product, and the product is taken in 64 bits, so it cannot
  // overflow.
  if (width > kMaxImageSide || height > kMaxImageSide ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxImagePixels) {
    throw ImageError(std::string("the ") + what + " is too large (" + std::to_string(width) + " x " +
                     std::to_string(height) + " pixels; at most " +
                     std::to_string(kMaxImagePixels) + " pixels and " +
                     std::to_string(kMaxImageSide) + " on a side)");
  }
}

DibHeader readDibHeader(std::string_view dib) {
  const ByteReader r(dib, "bitmap header");
  DibHeader h;
  h.headerSize = r.u32(0);
  // `pos` walks past the header, then any separate masks, then the colour table, and ends as
  // dataOffset.
  std::size_t pos = h.headerSize;
  std::uint32_t colorsUsed = 0;
  // The core header's width and height are unsigned 16-bit values, so a core bitmap is never
  // top-down.
  if (h.headerSize == 12) {  // the OS/2 core header
    h.width = r.u16(4);
    h.height = r.u16(6);
    h.bitCount = r.u16(10);
    h.compression = kRgb;
  } else if (h.headerSize == 40 || h.headerSize == 52 || h.headerSize == 56 ||
             h.headerSize == 108 || h.headerSize == 124) {
    // Requiring the whole header up front lets the fixed-offset reads below stay inside it.
    r.need(0, h.headerSize);
    h.width = r.i32(4);
    h.height = r.i32(8);
    h.bitCount = r.u16(14);
    h.compression = r.u32(16);
    colorsUsed = r.u32(32);
    // Headers of 52 bytes and more carry the RGB masks inside themselves; from 56 bytes they also
    // carry the alpha mask.
    if (h.headerSize >= 52) {
      for (int i = 0; i < 3; ++i) h.masks[i] = r.u32(40 + 4 * i);
    }
    if (h.headerSize >= 56) h.masks[3] = r.u32(52);
    // With a 40-byte header, bit-field masks follow the header, so the colour table starts after
    // them.
    if (h.headerSize == 40 && (h.compression == kBitFields || h.compression == kAlphaBitFields)) {
      const int count = h.compression == kBitFields ? 3 : 4;
      for (int i = 0; i < count; ++i) h.masks[i] = r.u32(pos + 4 * i);
      pos += 4 * count;
    }
  } else {
    throw ImageError("the bitmap header has an unknown size (" + std::to_string(h.headerSize) + " bytes)");
  }

  switch (h.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default:
      throw ImageError("the bitmap has " + std::to_string(h.bitCount) +
                       " bits per pixel (1, 4, 8, 16, 24 or 32 are known)");
  }
  switch (h.compression) {
    case kRgb: break;
    case kRle8:
      if (h.bitCount != 8) throw ImageError("RLE8 compression needs 8 bits per pixel");
      break;
    case kRle4:
      if (h.bitCount != 4) throw ImageError("RLE4 compression needs 4 bits per pixel");
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (h.bitCount != 16 && h.bitCount != 32) throw ImageError("bit fields need 16 or 32 bits per pixel");
      break;
    case kJpeg:
    case kPng:
      throw ImageError("the bitmap holds a JPEG or PNG picture, which bitmaps here may not");
    default:
      throw ImageError("the bitmap has an unknown compression (" + std::to_string(h.compression) + ")");
  }
  // Only uncompressed and bit-field pixels may be stored top-down.
  if (h.height < 0 && h.compression != kRgb && h.compression != kBitFields &&
      h.compression != kAlphaBitFields) {
    throw ImageError("a compressed bitmap cannot be stored top row first");
  }
  checkImageSize(h.width, h.height < 0 ? -h.height : h.height, "bitmap");

  // Uncompressed 16 bits means 5-5-5 bits per channel, and 32 bits means one byte each with alpha
  // in the high byte. decodeBmp then passes no alpha vector, so alpha is dropped.
  if (h.compression == kRgb && h.bitCount == 16) {
    h.masks[0] = 0x7C00;
    h.masks[1] = 0x03E0;
    h.masks[2] = 0x001F;
    h.masks[3] = 0;
  } else if (h.compression == kRgb && h.bitCount == 32) {
    h.masks[0] = 0x00FF0000;
    h.masks[1] = 0x0000FF00;
    h.masks[2] = 0x000000FF;
    h.masks[3] = 0xFF000000;
  }

  // The colour table: entries of three bytes after a core header, of four
  // otherwise; a table larger than the pixels can index is read only as far
  // as they can.
  const std::uint64_t entrySize = h.headerSize == 12 ? 3 : 4;
  std::uint64_t entries = 0;
  if (h.bitCount <= 8) {
    // For 8 bits or fewer, a zero colour count means a full table of 2^bitCount entries.
    entries = colorsUsed ? colorsUsed : (1u << h.bitCount);
  } else {
    entries = colorsUsed;  // an optional table for display; it still takes room
  }
  // The count is compared with the room left, by division rather than multiplication, so a huge
  // colorsUsed cannot overflow the check. `pos` is clamped to the size.
  if (entries > (r.size() - std::min<std::uint64_t>(pos, r.size())) / entrySize) {
    throw ImageError("the colour table ends beyond the data");
  }
  if (h.bitCount <= 8) {
    // Only as many entries as pixels can index are kept. An 8-bit table of 300 entries keeps 256,
    // but dataOffset still skips all 300.
    const std::uint64_t used = std::min<std::uint64_t>(entries, 1u << h.bitCount);
    h.palette.resize(static_cast<std::size_t>(used) * 3);
    for (std::uint64_t i = 0; i < used; ++i) {
      const std::uint64_t at = pos + i * entrySize;
      // Entries are stored blue, green, red and are reversed into r, g, b.
      h.palette[i * 3] = r.u8(at + 2);
      h.palette[i * 3 + 1] = r.u8(at + 1);
      h.palette[i * 3 + 2] = r.u8(at);
    }
  }
  // The icon reader uses this offset. decodeBmp uses the file header's pixel offset instead.
  h.dataOffset = static_cast<std::size_t>(pos + entries * entrySize);
  return h;
}

RgbImage decodeDibPixels(const DibHeader& header, std::uint32_t rows, std::string_view pixels,
                         std::vector<std::uint8_t>* alpha) {
  PixelSink sink(header, rows, alpha);
  if (header.compression == kRle4 || header.compression == kRle8) {
    decodeRle(header, rows, pixels, sink);
  } else {
    decodeUncompressed(header, rows, pixels, sink);
  }
  return sink.take();
}

std::uint64_t dibRowStride(const DibHeader& header) { return rowStride(header.width, header.bitCount); }

RgbImage decodeBmp(std::string_view file) {
  const ByteReader r(file, "bitmap file header");
  r.need(0, kFileHeaderSize);
  if (file[0] != 'B' || file[1] != 'M') throw ImageError("it is not a Windows bitmap (no BM mark)");
  const std::uint32_t pixelOffset = r.u32(10);
  const DibHeader header = readDibHeader(file.substr(kFileHeaderSize));
  // The pixel data may not start inside the headers or at or past the file's end. Its length is
  // checked later, by the decoders.
  if (pixelOffset < kFileHeaderSize + header.headerSize || pixelOffset >= file.size()) {
    throw ImageError("the offset of the pixel data (" + std::to_string(pixelOffset) +
                     ") lies outside the file");
  }
  // Rows are always counted as positive; the sign of height decides only the flip, in PixelSink.
  const auto rows = static_cast<std::uint32_t>(header.height < 0 ? -header.height : header.height);
  return decodeDibPixels(header, rows, file.substr(pixelOffset), nullptr);
}

}  // namespace vellum
