// The image decoders on sound files of every layout they take, and the JPEG
// encoder: the pixels come out where and as they were.
#include "vellumpress/image_codecs.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "tests/vellumpress/image_fixtures.h"

namespace vellum {
namespace {

using namespace vellum::testing;

// Packs the three bytes of pixel (x, y) into one 0xRRGGBB value, with red in bits 16 to 23 and
// blue in the low byte. Rows are width * 3 bytes with no padding, so in a 9-wide image pixel (2,
// 1) starts at byte (1 * 9 + 2) * 3 = 33. Using at() means a coordinate outside the buffer throws
// instead of reading past it.
Rgb pixel(const RgbImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 3;
  return static_cast<Rgb>(image.rgb.at(i)) << 16 | static_cast<Rgb>(image.rgb.at(i + 1)) << 8 |
         image.rgb.at(i + 2);
}

// The four quadrants of quadrantBmp: red, green / blue, white.
void expectQuadrants(const RgbImage& image, std::uint32_t w, std::uint32_t h, int tolerance = 0) {
  // These are assertions rather than expectations, so a buffer of the wrong size stops the test
  // before any corner is read from it.
  ASSERT_EQ(image.width, w);
  ASSERT_EQ(image.height, h);
  ASSERT_EQ(image.rgb.size(), static_cast<std::size_t>(w) * h * 3);
  // Only one corner of each quadrant is sampled. The tolerance goes straight to near: the bitmap
  // cases keep the default of 0, and the JPEG round trip passes 40.
  EXPECT_TRUE(near(pixel(image, 0, 0), kRed, tolerance)) << std::hex << pixel(image, 0, 0);
  EXPECT_TRUE(near(pixel(image, w - 1, 0), kGreen, tolerance)) << std::hex << pixel(image, w - 1, 0);
  EXPECT_TRUE(near(pixel(image, 0, h - 1), kBlue, tolerance)) << std::hex << pixel(image, 0, h - 1);
  EXPECT_TRUE(near(pixel(image, w - 1, h - 1), kWhite, tolerance)) << std::hex << pixel(image, w - 1, h - 1);
}

// ---- Bitmaps ---------------------------------------------------------------------------

struct BmpCase {
  // Becomes the case's test name through the name generator given to INSTANTIATE_TEST_SUITE_P.
  const char* name;
  // Kept as a function, so each case builds its BmpSpec only when its test body calls it.
  std::function<BmpSpec()> spec;
};

class Bitmaps : public ::testing::TestWithParam<BmpCase> {};

// The expected size is read back from the same spec that produced the file, so each layout is
// checked against its own dimensions.
TEST_P(Bitmaps, DecodeToTheirPixels) {
  const BmpSpec spec = GetParam().spec();
  expectQuadrants(decodeBmp(makeBmp(spec)), static_cast<std::uint32_t>(spec.width),
                  static_cast<std::uint32_t>(spec.height));
}

// Takes the spec by value. The quadrantBmp result is copied, changed by the lambda and returned,
// and no shared spec is modified.
BmpSpec with(BmpSpec b, const std::function<void(BmpSpec&)>& change) {
  change(b);
  return b;
}

// Odd sizes, so that every row needs padding.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Bitmaps,
    ::testing::Values(
        BmpCase{"FourBits", [] { return quadrantBmp(9, 7, 4); }},
        BmpCase{"EightBits", [] { return quadrantBmp(9, 7, 8); }},
        BmpCase{"SixteenBits", [] { return quadrantBmp(9, 7, 16); }},
        BmpCase{"TwentyFourBits", [] { return quadrantBmp(9, 7, 24); }},
        BmpCase{"ThirtyTwoBits", [] { return quadrantBmp(9, 7, 32); }},
        BmpCase{"TopDown", [] { return with(quadrantBmp(9, 7, 24), [](BmpSpec& b) { b.topDown = true; }); }},
        BmpCase{"Rle8", [] { return with(quadrantBmp(9, 7, 8), [](BmpSpec& b) { b.compression = BmpCompression::Rle8; }); }},
        BmpCase{"Rle4", [] { return with(quadrantBmp(9, 7, 4), [](BmpSpec& b) { b.compression = BmpCompression::Rle4; }); }},
        BmpCase{"BitFields565", [] { return with(quadrantBmp(9, 7, 16), [](BmpSpec& b) {
                   // Masks for 5-6-5 pixels: five red bits at the top, six green bits in the
                   // middle and five blue bits at the bottom of the 16-bit word.
                   b.compression = BmpCompression::BitFields;
                   b.masks[0] = 0xF800; b.masks[1] = 0x07E0; b.masks[2] = 0x001F;
                 }); }},
        BmpCase{"BitFields32", [] { return with(quadrantBmp(9, 7, 32), [](BmpSpec& b) {
                   // One whole byte per channel inside the 32-bit pixel.
                   b.compression = BmpCompression::BitFields;
                   b.masks[0] = 0xFF0000; b.masks[1] = 0xFF00; b.masks[2] = 0xFF;
                 }); }},
        BmpCase{"CoreHeader", [] { return with(quadrantBmp(9, 7, 8), [](BmpSpec& b) { b.headerSize = 12; }); }},
        BmpCase{"CoreHeader24", [] { return with(quadrantBmp(9, 7, 24), [](BmpSpec& b) { b.headerSize = 12; }); }},
        BmpCase{"V4Header", [] { return with(quadrantBmp(9, 7, 24), [](BmpSpec& b) { b.headerSize = 108; }); }},
        BmpCase{"V5HeaderWithFields", [] { return with(quadrantBmp(9, 7, 32), [](BmpSpec& b) {
                   // The largest header size in this list, combined with explicit masks, so the
                   // decoder must find the masks in a header of that size.
                   b.headerSize = 124;
                   b.compression = BmpCompression::BitFields;
                   b.masks[0] = 0xFF0000; b.masks[1] = 0xFF00; b.masks[2] = 0xFF;
                 }); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A 1-bit bitmap whose two palette entries are chosen here. The pixel function selects index 1
// only where x >= 4 and y >= 3.
TEST(MonoBitmap, TwoColoursInBits) {
  BmpSpec b = quadrantBmp(9, 7, 1);
  b.palette = {kRed, kWhite};
  b.pixel = [](int x, int y) -> std::uint32_t { return x >= 4 && y >= 3 ? 1 : 0; };
  const RgbImage image = decodeBmp(makeBmp(b));
  EXPECT_EQ(pixel(image, 0, 0), kRed);
  // (3, 6) still lies on the red side because x = 3 < 4; (4, 3) is the first white pixel in both
  // directions.
  EXPECT_EQ(pixel(image, 3, 6), kRed);
  EXPECT_EQ(pixel(image, 4, 3), kWhite);
  EXPECT_EQ(pixel(image, 8, 6), kWhite);
}

TEST(BitmapRuns, DeltasLeaveBlackAndLongRunsStopAtTheEdge) {
  // A 4 x 2 picture, palette red/green: the bottom row a run of 255 reds,
  // the end of the line, a move two right, one green, then the end.
  std::string header;
  // Both helpers write little-endian: put16 puts the low byte first, and put32 writes two put16
  // halves, low half first.
  auto put16 = [&](unsigned v) { header.push_back(char(v & 255)); header.push_back(char(v >> 8)); };
  auto put32 = [&](unsigned v) { put16(v & 0xFFFF); put16(v >> 16); };
  // The info header is 40 bytes. Width 4 and height 2 give the 4 x 2 picture, and compression 1 is
  // the run-length mode the test needs.
  put32(40); put32(4); put32(2); put16(1); put16(8); put32(1); put32(0); put32(0); put32(0); put32(2); put32(0);
  // The length is given explicitly because the literal holds NUL bytes; building from a plain char
  // pointer would stop at the first one.
  header += std::string("\0\0\xFF\0" "\0\xFF\0\0", 8);
  // Twelve bytes of runs, again with an explicit length because of the embedded zeros.
  const std::string pixels("\xFF\x00" "\x00\x00" "\x00\x02\x02\x00" "\x01\x01" "\x00\x01", 12);
  std::string file = "BM";
  // The pixels start after the 14-byte file header and the 48 bytes of info header and palette, so
  // the offset is 62 and the file is 74 bytes long.
  const unsigned offset = static_cast<unsigned>(14 + header.size());
  // After "BM" come three little-endian 32-bit words: the file size (74), a zero word and the
  // pixel offset (62).
  for (unsigned v : {offset + static_cast<unsigned>(pixels.size()), 0u, offset}) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>(v >> (8 * i)));
  }
  const RgbImage image = decodeBmp(file + header + pixels);
  ASSERT_EQ(image.width, 4u);
  // The first row stored in the file is the bottom row, y = 1 here. Its run of 255 must be clipped
  // to the 4 pixels of the row.
  for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(pixel(image, x, 1), kRed);  // bottom row
  // Pixels skipped by the move stay black, not palette index 0, which is red.
  EXPECT_EQ(pixel(image, 0, 0), kBlack);
  EXPECT_EQ(pixel(image, 1, 0), kBlack);
  EXPECT_EQ(pixel(image, 2, 0), kGreen);
  EXPECT_EQ(pixel(image, 3, 0), kBlack);
}

// ---- Icons -----------------------------------------------------------------------------

TEST(Icons, AlphaIsDrawnOverWhite) {
  IconImage icon;
  icon.width = 8;
  icon.height = 4;
  icon.colour = [](int, int) { return kBlue; };
  // Alpha is 0 in columns 0 to 1, 128 in columns 2 to 3 and 255 in columns 4 to 7.
  icon.alpha = [](int x, int) -> std::uint8_t { return x < 2 ? 0 : x < 4 ? 128 : 255; };
  // The same icon is stored once as a plain bitmap entry and once as an embedded PNG. SCOPED_TRACE
  // labels which one failed.
  for (bool png : {false, true}) {
    SCOPED_TRACE(png ? "PNG" : "bitmap");
    icon.png = png;
    const RgbImage image = decodeIco(makeIco({icon}));
    ASSERT_EQ(image.width, 8u);
    ASSERT_EQ(image.height, 4u);
    EXPECT_EQ(pixel(image, 0, 0), kWhite);
    // Half covered: between white and blue (libpng blends in linear light,
    // so its half is lighter than the arithmetic mean).
    const Rgb half = pixel(image, 2, 3);
    // White and blue both have a full blue channel, so any blend of the two keeps blue at 0xFF.
    EXPECT_EQ(half & 0xFF, 0xFFu);
    EXPECT_GE(half >> 16, 0x70u) << std::hex << half;
    EXPECT_LE(half >> 16, 0xC0u) << std::hex << half;
    // Red and green both fall from 0xFF toward 0 in the same way, so they must stay equal.
    EXPECT_EQ(half >> 16, (half >> 8) & 0xFF);
    EXPECT_EQ(pixel(image, 7, 3), kBlue);
  }
}

TEST(Icons, MaskShowsTheBackground) {
  IconImage icon;
  icon.width = 16;
  icon.height = 16;
  // A 24-bit icon has no alpha channel, so only the AND mask decides transparency.
  icon.bitCount = 24;
  // Transparent where masked and black; inverted where masked and coloured.
  icon.colour = [](int x, int) { return x < 4 ? kBlack : x < 8 ? kRed : kGreen; };
  icon.masked = [](int x, int) { return x < 8; };
  const RgbImage image = decodeIco(makeIco({icon}));
  EXPECT_EQ(pixel(image, 0, 5), kWhite);
  // Masked red is inverted against the white background: 0xFFFFFF XOR 0xFF0000 = 0x00FFFF.
  EXPECT_EQ(pixel(image, 5, 5), 0x00FFFF);
  // Columns 8 and up are unmasked and shown exactly as coloured.
  EXPECT_EQ(pixel(image, 12, 5), kGreen);
}

TEST(Icons, TheLargestImageIsTaken) {
  IconImage small;
  small.width = small.height = 16;
  small.colour = [](int, int) { return kRed; };
  IconImage large = small;
  large.width = large.height = 48;
  large.colour = [](int, int) { return kBlue; };
  IconImage huge = small;
  huge.width = huge.height = 256;
  huge.png = true;
  huge.colour = [](int, int) { return kGreen; };
  RgbImage image = decodeIco(makeIco({small, large}));
  EXPECT_EQ(image.width, 48u);
  EXPECT_EQ(pixel(image, 20, 20), kBlue);
  // The 256-pixel PNG entry sits in the middle of the directory, so the choice must go by size,
  // not by position, and must include PNG entries.
  image = decodeIco(makeIco({small, huge, large}));
  EXPECT_EQ(image.width, 256u);
  EXPECT_EQ(pixel(image, 100, 100), kGreen);
}

// ---- JPEG ------------------------------------------------------------------------------

TEST(Jpeg, ColourGreyAndCmykPictures) {
  // Red on the left 16 columns, blue on the right 16.
  auto halves = [](int x, int) { return x < 16 ? kRed : kBlue; };
  RgbImage image = decodeJpeg(makeJpeg(32, 16, JpegKind::Colour, halves));
  ASSERT_EQ(image.width, 32u);
  ASSERT_EQ(image.height, 16u);
  // The sample points sit 12 columns from the colour edge at x = 16, away from the blending near
  // the edge.
  EXPECT_TRUE(near(pixel(image, 4, 8), kRed)) << std::hex << pixel(image, 4, 8);
  EXPECT_TRUE(near(pixel(image, 28, 8), kBlue)) << std::hex << pixel(image, 28, 8);
  image = decodeJpeg(makeJpeg(32, 16, JpegKind::Grey, halves));
  EXPECT_TRUE(near(pixel(image, 4, 8), 0x555555)) << std::hex << pixel(image, 4, 8);
  // A CMYK file must convert back to the same RGB colours as the colour one.
  image = decodeJpeg(makeJpeg(32, 16, JpegKind::Cmyk, halves));
  EXPECT_TRUE(near(pixel(image, 4, 8), kRed)) << std::hex << pixel(image, 4, 8);
  EXPECT_TRUE(near(pixel(image, 28, 8), kBlue)) << std::hex << pixel(image, 28, 8);
}

TEST(Jpeg, EncoderWritesBaselineColourPictures) {
  const RgbImage source = decodeBmp(makeBmp(quadrantBmp(40, 24, 24)));
  const std::string jpeg = encodeJpeg(source, 90);
  ASSERT_GT(jpeg.size(), 4u);
  // A JPEG stream begins with the start-of-image marker FF D8.
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  // A baseline frame with three components; no progressive frame.
  const auto sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // After the marker (2 bytes), length (2), precision (1), height (2) and width (2), byte 9 is the
  // component count.
  EXPECT_EQ(static_cast<unsigned char>(jpeg.at(sof + 9)), 3u);
  EXPECT_EQ(jpeg.find("\xFF\xC2"), std::string::npos);
  // A tolerance of 40 absorbs the loss of a quality-90 round trip.
  expectQuadrants(decodeJpeg(jpeg), 40, 24, 40);
  // Quality counts: the worst is smaller than the best.
  EXPECT_LT(encodeJpeg(source, 1).size(), encodeJpeg(source, 100).size());
}

// ---- Metafiles -------------------------------------------------------------------------

TEST(Metafiles, TheWindowFillsThePicture) {
  WmfBuilder w;
  // The window is 200 x 100 units, the pen is null and the red fill covers window units 0..100 x
  // 0..50.
  w.windowOrg(0, 0).windowExt(200, 100).nullPen().brush(kRed).rectangle(0, 0, 100, 50);
  // 200 x 100 units at 96 an inch: 200 x 100 pixels; the rectangle is the
  // top left quarter.
  RgbImage image = decodeWmf(w.placeable(0, 0, 200, 100, 96));
  ASSERT_EQ(image.width, 200u);
  ASSERT_EQ(image.height, 100u);
  EXPECT_TRUE(near(pixel(image, 50, 25), kRed)) << std::hex << pixel(image, 50, 25);
  EXPECT_TRUE(near(pixel(image, 150, 75), kWhite)) << std::hex << pixel(image, 150, 75);
  // A frame twice as large in the same window: the picture grows, the
  // drawing with it.
  image = decodeWmf(w.placeable(0, 0, 400, 200, 96));
  // The window is unchanged, so each unit now maps to 2 pixels. The rectangle covers pixels 0..200
  // x 0..100: (180, 90) is red and (300, 150) is white.
  ASSERT_EQ(image.width, 400u);
  EXPECT_TRUE(near(pixel(image, 100, 50), kRed));
  EXPECT_TRUE(near(pixel(image, 180, 90), kRed));
  EXPECT_TRUE(near(pixel(image, 300, 150), kWhite));
  // 1440 units an inch: two inches by one are 192 x 96 pixels.
  WmfBuilder twips;
  // The rectangle covers window units 1440..2880 x 720..1440, the bottom-right quarter. At 192 x
  // 96 that is pixels 96..192 x 48..96, which contains (150, 75) and not (40, 20).
  twips.windowOrg(0, 0).windowExt(2880, 1440).nullPen().brush(kBlue).rectangle(1440, 720, 2880, 1440);
  image = decodeWmf(twips.placeable(0, 0, 2880, 1440, 1440));
  ASSERT_EQ(image.width, 192u);
  ASSERT_EQ(image.height, 96u);
  EXPECT_TRUE(near(pixel(image, 150, 75), kBlue));
  EXPECT_TRUE(near(pixel(image, 40, 20), kWhite));
}

TEST(Metafiles, ShapesTextAndFilesWithoutThePlaceableHeader) {
  WmfBuilder w;
  // A filled triangle (a polygon of three points), a circle, a word.
  w.windowOrg(0, 0).windowExt(300, 100).brush(kGreen);
  // A count of 3, then the points (0, 0), (100, 0) and (0, 100). (20, 20) is inside because 20 +
  // 20 < 100; (80, 80) is outside.
  w.record(0x0324, {3, 0, 0, 100, 0, 0, 100});
  // The circle sits in the square 100..200 x 0..100 with centre (150, 50) and radius 50. The word
  // starts at (200, 70).
  w.ellipse(100, 0, 200, 100).text(200, 70, "VEXO");
  const RgbImage image = decodeWmf(w.placeable(0, 0, 300, 100, 96));
  ASSERT_EQ(image.width, 300u);
  EXPECT_TRUE(near(pixel(image, 20, 20), kGreen)) << std::hex << pixel(image, 20, 20);
  EXPECT_TRUE(near(pixel(image, 80, 80), kWhite)) << std::hex << pixel(image, 80, 80);
  // Counts pixels within 100 of black in the half-open box [x0, x1) x [y0, y1). Each near result
  // adds 0 or 1.
  auto darkIn = [&](std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1) {
    int dark = 0;
    for (std::uint32_t y = y0; y < y1; ++y) {
      for (std::uint32_t x = x0; x < x1; ++x) dark += near(pixel(image, x, y), kBlack, 100);
    }
    return dark;
  };
  // No null pen is set here, so the circle has an outline around (100, 50).
  EXPECT_GT(darkIn(99, 104, 45, 55), 0);  // the circle's left edge
  // Its inside takes the brush, as a rectangle's and a polygon's do; the
  // corners of its square stay white.
  for (const auto& [x, y] : {std::pair{150u, 50u}, std::pair{110u, 50u}, std::pair{150u, 8u}, std::pair{170u, 80u}}) {
    // All four points lie within 50 of (150, 50); for example (170, 80) is sqrt(20 * 20 + 30 *
    // 30), about 36, away.
    EXPECT_TRUE(near(pixel(image, x, y), kGreen)) << x << "," << y << " " << std::hex << pixel(image, x, y);
  }
  // The corners of the circle's square lie about 66 from the centre, outside the circle.
  EXPECT_TRUE(near(pixel(image, 103, 3), kWhite)) << std::hex << pixel(image, 103, 3);
  EXPECT_TRUE(near(pixel(image, 197, 97), kWhite)) << std::hex << pixel(image, 197, 97);
  EXPECT_GT(darkIn(200, 290, 45, 80), 20);  // the word
  // Without the placeable header there is no frame, so only a non-empty size is required.
  const RgbImage plain = decodeWmf(w.plain());
  EXPECT_GT(plain.width, 0u);
  EXPECT_GT(plain.height, 0u);
}

TEST(ImageSizes, LimitsOfEveryDecoder) {
  EXPECT_NO_THROW(checkImageSize(1, 1, "x"));
  // A 65500-pixel side passes and 65501 fails, so the limit on one side lies between them. The
  // area 65500 * 600 = 39.3 million pixels passes.
  EXPECT_NO_THROW(checkImageSize(65500, 600, "x"));
  EXPECT_THROW(checkImageSize(0, 5, "x"), ImageError);
  EXPECT_THROW(checkImageSize(5, -1, "x"), ImageError);
  EXPECT_THROW(checkImageSize(65501, 1, "x"), ImageError);
  // Both sides are under the side limit, but 10000 * 10000 = 100 million pixels is refused for its
  // area.
  EXPECT_THROW(checkImageSize(10000, 10000, "x"), ImageError);
}

}  // namespace
}  // namespace vellum
