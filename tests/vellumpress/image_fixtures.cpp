// Test image files, written byte by byte from the published layouts.
#include "tests/vellumpress/image_fixtures.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace vellum::testing {

namespace {

// Writes the low 8 bits and then bits 8 to 15, so the value is stored little-endian and anything
// above 0xFFFF is dropped: 0x1234 gives the bytes 0x34, 0x12.
void put16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Writes the low half and then the high half, giving the four bytes in little-endian order.
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
// The shift followed by the narrowing cast keeps just one byte of 0xRRGGBB, so any bits above the
// 24 colour bits are ignored.
std::uint8_t red(Rgb c) { return static_cast<std::uint8_t>(c >> 16); }
std::uint8_t green(Rgb c) { return static_cast<std::uint8_t>(c >> 8); }
std::uint8_t blue(Rgb c) { return static_cast<std::uint8_t>(c); }
// Pads a row counted from rowStart with zero bytes until its length is a multiple of 4: a 3-pixel
// row at 24 bits is 9 bytes and gets 3 more.
void pad4(std::string& s, std::size_t rowStart) {
  while ((s.size() - rowStart) % 4) s.push_back('\0');
}

// One stored row of a bitmap (uncompressed), padded to whole words.
std::string bmpRow(const BmpSpec& b, int y) {
  std::string row;
  unsigned bits = 0;
  int nbits = 0;
  for (int x = 0; x < b.width; ++x) {
    const std::uint32_t p = b.pixel(x, y);
    switch (b.bitCount) {
      // Indices are packed from the high bits down, so at 4 bits the first pixel of a byte lands
      // in the high nibble; p is ORed in unmasked, so it must fit in bitCount bits.
      case 1: case 4: {
        bits = (bits << b.bitCount) | p;
        nbits += b.bitCount;
        if (nbits == 8) {
          row.push_back(static_cast<char>(bits));
          bits = 0;
          nbits = 0;
        }
        break;
      }
      case 8: row.push_back(static_cast<char>(p)); break;
      case 16: {
        std::uint32_t v = 0;
        // Bit-field rows always use 5-6-5 whatever b.masks holds, so the masks in the header must
        // match; plain 16-bit rows use 5-5-5 with the top bit clear. kRed becomes 0xF800 here and
        // 0x7C00 below.
        if (b.compression == BmpCompression::BitFields) {  // 5-6-5
          v = (red(p) >> 3) << 11 | (green(p) >> 2) << 5 | blue(p) >> 3;
        } else {
          v = (red(p) >> 3) << 10 | (green(p) >> 3) << 5 | blue(p) >> 3;
        }
        put16(row, v);
        break;
      }
      // Stored colour order is blue, green, red.
      case 24:
        row.push_back(static_cast<char>(blue(p)));
        row.push_back(static_cast<char>(green(p)));
        row.push_back(static_cast<char>(red(p)));
        break;
      case 32:
        row.push_back(static_cast<char>(blue(p)));
        row.push_back(static_cast<char>(green(p)));
        row.push_back(static_cast<char>(red(p)));
        row.push_back('\0');
        break;
      // Any other bit count throws, so makeBmp cannot produce it uncompressed.
      default: throw std::logic_error("bit count");
    }
  }
  // A partial last byte is moved to the high bits: width 3 at 1 bit leaves bits 0b101 with nbits
  // 3, which is shifted by 5 to 0b10100000.
  if (nbits) row.push_back(static_cast<char>(bits << (8 - nbits)));
  while (row.size() % 4) row.push_back('\0');
  return row;
}

// Runs of equal pixels per row, an end-of-line after each, end-of-bitmap last.
std::string bmpRle(const BmpSpec& b) {
  std::string out;
  // At 4 bits the index is repeated in both nibbles, so a run of n pixels decodes as n copies of
  // the same index.
  const bool four = b.compression == BmpCompression::Rle4;
  for (int fileRow = 0; fileRow < b.height; ++fileRow) {
    // RLE data always starts with the bottom image row; topDown is not consulted here.
    const int y = b.height - 1 - fileRow;
    int x = 0;
    while (x < b.width) {
      const std::uint32_t p = b.pixel(x, y);
      int n = 1;
      while (x + n < b.width && n < 255 && b.pixel(x + n, y) == p) ++n;
      // Every run is written as a count and value pair; no other kind of run is produced.
      out.push_back(static_cast<char>(n));
      out.push_back(static_cast<char>(four ? (p << 4 | p) : p));
      x += n;
    }
    out.push_back('\0');
    out.push_back('\0');
  }
  out.push_back('\0');
  out.push_back('\x01');
  return out;
}

}  // namespace

std::string makeBmp(const BmpSpec& b) {
  std::string header;
  const bool fields = b.compression == BmpCompression::BitFields;
  // Maps the enum to the stored compression field: Rgb 0, Rle8 1, Rle4 2, BitFields 3.
  std::uint32_t compression = 0;
  if (b.compression == BmpCompression::Rle8) compression = 1;
  if (b.compression == BmpCompression::Rle4) compression = 2;
  if (fields) compression = 3;
  // The 12-byte header holds only 16-bit width, height, planes and bit count, so topDown, the
  // compression and the masks are not written for it.
  if (b.headerSize == 12) {
    put32(header, 12);
    put16(header, b.width);
    put16(header, b.height);
    put16(header, 1);
    put16(header, b.bitCount);
  } else {
    put32(header, b.headerSize);
    put32(header, static_cast<std::uint32_t>(b.width));
    // A top-down bitmap is marked by a negative height, written as its two's complement; the row
    // order chosen at the pixel step must match it.
    put32(header, static_cast<std::uint32_t>(b.topDown ? -b.height : b.height));
    put16(header, 1);
    put16(header, b.bitCount);
    put32(header, compression);
    put32(header, 0);
    put32(header, 2835);
    put32(header, 2835);
    // The colour count is the palette's length, so it is 0 when there is no palette.
    put32(header, static_cast<std::uint32_t>(b.palette.size()));
    put32(header, 0);
    // Larger headers always carry the three masks, zero unless bit fields are used, then an alpha
    // mask, then zero fill: 40 + 16 = 56 bytes, so 52 zero bytes for 108 and 68 for 124.
    if (b.headerSize > 40) {
      for (std::uint32_t m : b.masks) put32(header, fields ? m : 0);
      put32(header, 0);  // alpha mask
      while (header.size() < static_cast<std::size_t>(b.headerSize)) header.push_back('\0');
    } else if (fields) {
      for (std::uint32_t m : b.masks) put32(header, m);
    }
  }
  std::vector<Rgb> palette = b.palette;
  // A core header has no colour count: its table is always full.
  if (b.headerSize == 12 && b.bitCount <= 8) palette.resize(std::size_t{1} << b.bitCount, kBlack);
  for (Rgb c : palette) {
    header.push_back(static_cast<char>(blue(c)));
    header.push_back(static_cast<char>(green(c)));
    header.push_back(static_cast<char>(red(c)));
    // Entries are 3 bytes after a 12-byte header and 4 bytes otherwise.
    if (b.headerSize != 12) header.push_back('\0');
  }
  std::string pixels;
  if (b.compression == BmpCompression::Rle8 || b.compression == BmpCompression::Rle4) {
    pixels = bmpRle(b);
  } else {
    // The i-th stored row is image row i when top-down and row height-1-i otherwise.
    for (int i = 0; i < b.height; ++i) pixels += bmpRow(b, b.topDown ? i : b.height - 1 - i);
  }
  std::string file = "BM";
  // The 14-byte file header holds the total size, a zero reserved field, and the pixel offset,
  // which counts the info header together with the palette.
  put32(file, static_cast<std::uint32_t>(14 + header.size() + pixels.size()));
  put32(file, 0);
  put32(file, static_cast<std::uint32_t>(14 + header.size()));
  return file + header + pixels;
}

BmpSpec quadrantBmp(int width, int height, int bitCount) {
  BmpSpec b;
  b.width = width;
  b.height = height;
  b.bitCount = bitCount;
  const Rgb colours[4] = {kRed, kGreen, kBlue, kWhite};
  if (bitCount <= 8) b.palette = {kRed, kGreen, kBlue, kWhite};
  // The lambda captures width, height, bitCount and colours by value, so the returned spec keeps
  // working after this call returns.
  b.pixel = [=](int x, int y) -> std::uint32_t {
    // Quadrant number: top left 0, top right 1, bottom left 2, bottom right 3. At 4 by 3, height/2
    // is 1, so rows 1 and 2 count as bottom and columns 2 and 3 as right.
    const int q = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
    return bitCount <= 8 ? static_cast<std::uint32_t>(q) : colours[q];
  };
  return b;
}

// ---- Icons ---------------------------------------------------------------------------

namespace {

std::string pngOf(const IconImage& icon) {
  // Packed RGBA, 4 bytes a pixel, top row first, the layout PNG_FORMAT_RGBA expects with a row
  // stride of 0.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(icon.width) * icon.height * 4);
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      const Rgb c = icon.colour(x, y);
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * icon.width + x) * 4];
      p[0] = red(c);
      p[1] = green(c);
      p[2] = blue(c);
      p[3] = icon.alpha ? icon.alpha(x, y) : 255;
    }
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(icon.width);
  png.height = static_cast<png_uint_32>(icon.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call, with no buffer, only reports the needed size; the second writes into a buffer
  // of that size, and the string is then trimmed to the size actually written.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error("png size");
  }
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error("png write");
  }
  out.resize(size);
  return out;
}

std::string dibOf(const IconImage& icon) {
  std::string s;
  put32(s, 40);
  put32(s, static_cast<std::uint32_t>(icon.width));
  // The height is doubled because an icon's bitmap covers the colour rows and the AND mask
  // together.
  put32(s, static_cast<std::uint32_t>(icon.height * 2));
  put16(s, 1);
  put16(s, icon.bitCount);
  // Zeroes the remaining six fields of the 40-byte header, so no palette is declared.
  for (int i = 0; i < 6; ++i) put32(s, 0);
  // Colour rows bottom row first, 3 or 4 bytes a pixel, each row padded to 4 bytes.
  for (int y = icon.height - 1; y >= 0; --y) {
    const std::size_t start = s.size();
    for (int x = 0; x < icon.width; ++x) {
      const Rgb c = icon.colour(x, y);
      s.push_back(static_cast<char>(blue(c)));
      s.push_back(static_cast<char>(green(c)));
      s.push_back(static_cast<char>(red(c)));
      // Only 32-bit images get the fourth byte, which is the alpha or 255 when there is no alpha
      // function.
      if (icon.bitCount == 32) s.push_back(static_cast<char>(icon.alpha ? icon.alpha(x, y) : 255));
    }
    pad4(s, start);
  }
  // The AND mask takes one bit a pixel, high bit first, also bottom-up with 4-byte rows: a
  // 16-pixel row is 2 bytes plus 2 zero bytes; without a masked function every bit is 0.
  for (int y = icon.height - 1; y >= 0; --y) {
    const std::size_t start = s.size();
    unsigned bits = 0;
    int n = 0;
    for (int x = 0; x < icon.width; ++x) {
      bits = bits << 1 | (icon.masked && icon.masked(x, y) ? 1 : 0);
      if (++n == 8) {
        s.push_back(static_cast<char>(bits));
        bits = 0;
        n = 0;
      }
    }
    if (n) s.push_back(static_cast<char>(bits << (8 - n)));
    pad4(s, start);
  }
  return s;
}

}  // namespace

std::string makeIco(const std::vector<IconImage>& images) {
  std::string dir;
  put16(dir, 0);
  put16(dir, 1);
  put16(dir, static_cast<unsigned>(images.size()));
  std::string data;
  // Image data starts after the 6-byte header and one 16-byte entry per image, so with two images
  // the first starts at offset 38 and each later one at the running data size.
  const std::size_t base = 6 + 16 * images.size();
  for (const IconImage& icon : images) {
    const std::string bytes = icon.png ? pngOf(icon) : dibOf(icon);
    // The width and height fields are one byte each, so 256 or more is stored as 0.
    dir.push_back(static_cast<char>(icon.width >= 256 ? 0 : icon.width));
    dir.push_back(static_cast<char>(icon.height >= 256 ? 0 : icon.height));
    dir.push_back('\0');
    dir.push_back('\0');
    put16(dir, 1);
    put16(dir, icon.bitCount);
    put32(dir, static_cast<std::uint32_t>(bytes.size()));
    put32(dir, static_cast<std::uint32_t>(base + data.size()));
    data += bytes;
  }
  return dir + data;
}

// ---- Metafiles -----------------------------------------------------------------------

WmfBuilder& WmfBuilder::record(std::uint16_t function, const std::vector<std::uint16_t>& params) {
  std::string r;
  // A record's size is counted in 16-bit words: two for the 32-bit size, one for the function,
  // then one per parameter.
  put32(r, static_cast<std::uint32_t>(3 + params.size()));
  put16(r, function);
  for (std::uint16_t p : params) put16(r, p);
  // Tracks the largest record for the header; it starts at 3, the size of the end record.
  m_maxRecord = std::max(m_maxRecord, 3 + params.size());
  m_records.push_back(r);
  return *this;
}

WmfBuilder& WmfBuilder::windowOrg(int x, int y) {
  // Parameters are stored last coordinate first, y before x; rectangle and ellipse likewise go
  // bottom, right, top, left.
  return record(0x020B, {static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(x)});
}

WmfBuilder& WmfBuilder::windowExt(int width, int height) {
  return record(0x020C, {static_cast<std::uint16_t>(height), static_cast<std::uint16_t>(width)});
}

WmfBuilder& WmfBuilder::brush(Rgb c) {
  // COLORREF is 0x00BBGGRR.
  const std::uint32_t ref = blue(c) << 16 | green(c) << 8 | red(c);
  // The colour goes in as its low word then its high word, between two zero words; the next record
  // selects it by index.
  record(0x02FC, {0, static_cast<std::uint16_t>(ref & 0xFFFF), static_cast<std::uint16_t>(ref >> 16), 0});
  // Each created object takes the next index and none is ever deleted, so m_objects is the size of
  // the object table body() reports.
  return record(0x012D, {static_cast<std::uint16_t>(m_objects++)});
}

WmfBuilder& WmfBuilder::nullPen() {
  record(0x02FA, {5, 0, 0, 0, 0});
  return record(0x012D, {static_cast<std::uint16_t>(m_objects++)});
}

WmfBuilder& WmfBuilder::rectangle(int left, int top, int right, int bottom) {
  return record(0x041B, {static_cast<std::uint16_t>(bottom), static_cast<std::uint16_t>(right),
                         static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(left)});
}

WmfBuilder& WmfBuilder::ellipse(int left, int top, int right, int bottom) {
  return record(0x0418, {static_cast<std::uint16_t>(bottom), static_cast<std::uint16_t>(right),
                         static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(left)});
}

WmfBuilder& WmfBuilder::text(int x, int y, const std::string& s) {
  // The first word is -20 in two's complement; after the nine words the face name is padded to 32
  // bytes and packed two bytes a word, low byte first, giving 25 words in all.
  std::vector<std::uint16_t> font = {static_cast<std::uint16_t>(-20), 0, 0, 0, 400, 0, 0, 0, 0};
  std::string face = "Arial";
  face.resize(32, '\0');
  for (std::size_t i = 0; i < face.size(); i += 2) {
    font.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(face[i]) |
                                              static_cast<std::uint8_t>(face[i + 1]) << 8));
  }
  record(0x02FB, font);
  // Each text() call creates and selects a new font object.
  record(0x012D, {static_cast<std::uint16_t>(m_objects++)});
  // Byte length, then the characters two a word with a zero high byte for an odd length, then y
  // and x: "abc" gives 3, 0x6261, 0x0063.
  std::vector<std::uint16_t> params = {static_cast<std::uint16_t>(s.size())};
  for (std::size_t i = 0; i < s.size(); i += 2) {
    const unsigned lo = static_cast<std::uint8_t>(s[i]);
    const unsigned hi = i + 1 < s.size() ? static_cast<std::uint8_t>(s[i + 1]) : 0;
    params.push_back(static_cast<std::uint16_t>(lo | hi << 8));
  }
  params.push_back(static_cast<std::uint16_t>(y));
  params.push_back(static_cast<std::uint16_t>(x));
  return record(0x0521, params);
}

std::string WmfBuilder::body() const {
  std::string records;
  for (const auto& r : m_records) records += r;
  std::string eof;
  // The end record: 3 words and function 0.
  put32(eof, 3);
  put16(eof, 0);
  records += eof;
  std::string header;
  put16(header, 1);
  put16(header, 9);
  put16(header, 0x0300);
  // The header is 9 words (18 bytes); every record has an even length, so the file size in words
  // divides exactly.
  put32(header, static_cast<std::uint32_t>((18 + records.size()) / 2));
  // At least 1 object is reported even when none was made.
  put16(header, static_cast<unsigned>(std::max(m_objects, 1)));
  put32(header, static_cast<std::uint32_t>(m_maxRecord));
  put16(header, 0);
  return header + records;
}

// Negative coordinates wrap to 16 bits through the unsigned casts.
std::string WmfBuilder::placeable(int left, int top, int right, int bottom, int inch) const {
  std::string p;
  put32(p, 0x9AC6CDD7);
  put16(p, 0);
  put16(p, static_cast<unsigned>(left));
  put16(p, static_cast<unsigned>(top));
  put16(p, static_cast<unsigned>(right));
  put16(p, static_cast<unsigned>(bottom));
  put16(p, static_cast<unsigned>(inch));
  put32(p, 0);
  unsigned sum = 0;
  // The checksum XORs the first ten 16-bit words, covering every byte written before it.
  for (std::size_t i = 0; i < 20; i += 2) {
    sum ^= static_cast<std::uint8_t>(p[i]) | static_cast<std::uint8_t>(p[i + 1]) << 8;
  }
  put16(p, sum);
  return p + body();
}

std::string WmfBuilder::plain() const { return body(); }

// ---- JPEG ----------------------------------------------------------------------------

std::string makeJpeg(int width, int height, JpegKind kind, std::function<Rgb(int x, int y)> colour,
                     int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output with malloc and sets buffer and size once compression
  // finishes, hence the std::free after copying.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = kind == JpegKind::Grey ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
  cinfo.in_color_space = kind == JpegKind::Grey ? JCS_GRAYSCALE : kind == JpegKind::Cmyk ? JCS_CMYK : JCS_RGB;
  // jpeg_set_defaults picks its settings from in_color_space, so it must follow the two
  // assignments above.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * cinfo.input_components);
  // Each jpeg_write_scanlines call here writes one row and advances next_scanline by one.
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < width; ++x) {
      const Rgb c = colour(x, y);
      unsigned char* p = &row[static_cast<std::size_t>(x) * cinfo.input_components];
      if (kind == JpegKind::Grey) {
        // Grey is the plain mean of the three components: kRed gives 255 / 3 = 85.
        p[0] = static_cast<unsigned char>((red(c) + green(c) + blue(c)) / 3);
      } else if (kind == JpegKind::Cmyk) {
        // Adobe's inverted CMYK with no black ink: the stored values are the RGB.
        p[0] = red(c);
        p[1] = green(c);
        p[2] = blue(c);
        // The fourth component is 255 for every pixel.
        p[3] = 255;
      } else {
        p[0] = red(c);
        p[1] = green(c);
        p[2] = blue(c);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

// ---- Rendering -----------------------------------------------------------------------

Rgb Raster::at(int x, int y) const {
  // Outside the picture it returns 0xFFFFFFFF, whose three colour components are all 255, so
  // near() treats it as white.
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
  return static_cast<Rgb>(rgb[i]) << 16 | static_cast<Rgb>(rgb[i + 1]) << 8 | rgb[i + 2];
}

Raster renderPage(const std::string& pdfPath, int page, int dpi) {
  testing_support::TempFolder folder;
  const std::string prefix = folder / "page";
  const std::string p = std::to_string(page);
  // With -f and -l equal and -singlefile, pdftoppm writes one picture at prefix + ".ppm" without a
  // page number in its name.
  const ToolResult r = runTool({"pdftoppm", "-r", std::to_string(dpi), "-f", p, "-l", p, "-singlefile",
                                pdfPath, prefix});
  Raster raster;
  // A failing tool run yields a raster of width and height 0 with no pixels.
  if (r.exitCode != 0) return raster;
  const std::string ppm = readFile(prefix + ".ppm");
  std::istringstream in(ppm);
  std::string magic;
  int max = 0;
  in >> magic >> raster.width >> raster.height >> max;
  // The header is read as text; get() consumes the single whitespace byte that separates it from
  // the binary pixels.
  in.get();
  // Only binary P6 files with a maximum of 255, one byte a component, are accepted.
  if (magic != "P6" || max != 255) return Raster();
  const auto start = static_cast<std::size_t>(in.tellg());
  raster.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(start), ppm.end());
  // Pixel data shorter or longer than width × height × 3 gives an empty raster instead.
  if (raster.rgb.size() != static_cast<std::size_t>(raster.width) * raster.height * 3) return Raster();
  return raster;
}

bool near(Rgb a, Rgb b, int tolerance) {
  for (int shift : {16, 8, 0}) {
    // Each component must differ by at most tolerance, inclusive: 0xFF0000 and 0xE01010 differ by
    // 31, 16 and 16, so they are near at 40.
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

}  // namespace vellum::testing
