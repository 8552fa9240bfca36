// Damaged image files: every decoder refuses them with a clear reason and
// never reads outside the bytes - truncated and corrupt headers, absurd
// sizes, offsets past the end, and deterministic runs of random damage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <functional>

#include "tests/vellumpress/image_fixtures.h"
#include "vellumpress/image_codecs.h"

namespace vellum {
namespace {

using namespace vellum::testing;

using Decoder = RgbImage (*)(std::string_view);

// Writes v little-endian into bytes that already exist. at() throws if the offset falls past the
// end, so a wrong offset fails the test instead of growing or overrunning the string.
void patch16(std::string& s, std::size_t at, unsigned v) {
  s.at(at) = static_cast<char>(v & 0xFF);
  s.at(at + 1) = static_cast<char>((v >> 8) & 0xFF);
}
// Two 16-bit halves, low half first, give the 32-bit little-endian layout the bitmap and icon
// headers use.
void patch32(std::string& s, std::size_t at, std::uint32_t v) {
  patch16(s, at, v & 0xFFFF);
  patch16(s, at + 2, v >> 16);
}

// A decoded picture must be whole: as many pixels as its size says.
void expectWhole(const RgbImage& image) {
  EXPECT_GE(image.width, 1u);
  EXPECT_GE(image.height, 1u);
  // The buffer must hold exactly three bytes per pixel, no more and no fewer.
  EXPECT_EQ(image.rgb.size(), static_cast<std::size_t>(image.width) * image.height * 3);
}

struct Refusal {
  const char* name;
  // A plain function pointer, so one parameter type serves all four decoders.
  Decoder decode;
  // Called inside the test body, so the damaged file is built when the case runs.
  std::function<std::string()> file;
  const char* reason;  // a part of the message
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

// Returning normally is a failure. Any exception other than ImageError escapes and fails the test.
// An ImageError must carry the reason as a substring of its message.
TEST_P(Refusals, SayWhy) {
  const Refusal& r = GetParam();
  // Owns the bytes for the whole call, because decode only takes a view of them.
  const std::string bytes = r.file();
  try {
    r.decode(bytes);
    ADD_FAILURE() << "decoded";
  } catch (const ImageError& e) {
    EXPECT_NE(std::string(e.what()).find(r.reason), std::string::npos) << e.what();
  }
}

// ---- Bitmaps ---------------------------------------------------------------------------
// File header: 0 "BM", 10 pixel offset. Info header at 14: 18 width,
// 22 height, 28 bits, 30 compression, 46 colours used.

std::string goodBmp(int bits = 24) { return makeBmp(quadrantBmp(9, 7, bits)); }
// Starts from a sound 9 x 7 file and lets the lambda patch it at the offsets listed above.
std::string bmpWith(const std::function<void(std::string&)>& change, int bits = 24) {
  std::string b = goodBmp(bits);
  change(b);
  return b;
}
// An 8-bit RLE8 file, used where a case needs compressed runs to damage or to flip upside down.
std::string rleBmp() {
  BmpSpec b = quadrantBmp(9, 7, 8);
  b.compression = BmpCompression::Rle8;
  return makeBmp(b);
}

INSTANTIATE_TEST_SUITE_P(
    Bitmaps, Refusals,
    ::testing::Values(
        Refusal{"Empty", decodeBmp, [] { return std::string(); }, "ends before"},
        Refusal{"NoMark", decodeBmp, [] { return bmpWith([](std::string& b) { b[0] = 'X'; }); }, "no BM mark"},
        Refusal{"FileHeaderCut", decodeBmp, [] { return goodBmp().substr(0, 10); }, "ends before"},
        Refusal{"InfoHeaderCut", decodeBmp, [] { return goodBmp().substr(0, 34); }, "ends before"},
        Refusal{"UnknownHeaderSize", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 14, 41); }); }, "unknown size"},
        Refusal{"SevenBits", decodeBmp, [] { return bmpWith([](std::string& b) { patch16(b, 28, 7); }); }, "bits per pixel"},
        Refusal{"UnknownCompression", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 30, 9); }); }, "unknown compression"},
        Refusal{"EmbeddedJpeg", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 30, 4); }); }, "JPEG or PNG"},
        Refusal{"Rle8WithTwentyFourBits", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 30, 1); }); }, "RLE8"},
        Refusal{"TopDownRle", decodeBmp, [] { std::string b = rleBmp(); patch32(b, 22, static_cast<std::uint32_t>(-7)); return b; }, "top row first"},
        Refusal{"ZeroWidth", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 18, 0); }); }, "no pixels"},
        Refusal{"NegativeWidth", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 18, static_cast<std::uint32_t>(-5)); }); }, "no pixels"},
        Refusal{"ZeroHeight", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 22, 0); }); }, "no pixels"},
        Refusal{"LongSide", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 18, 100000); patch32(b, 22, 1); }); }, "too large"},
        Refusal{"HugeArea", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 18, 20000); patch32(b, 22, 20000); }); }, "too large"},
        Refusal{"MostNegativeHeight", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 22, 0x80000000u); }); }, "too large"},
        Refusal{"OffsetPastTheEnd", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 10, static_cast<std::uint32_t>(b.size() + 100)); }); }, "outside the file"},
        Refusal{"OffsetInTheHeader", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 10, 20); }); }, "outside the file"},
        Refusal{"LargestOffset", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 10, 0xFFFFFFFFu); }); }, "outside the file"},
        Refusal{"ColourTablePastTheEnd", decodeBmp, [] { return bmpWith([](std::string& b) { patch32(b, 46, 0x40000000u); }, 8); }, "colour table"},
        Refusal{"PixelsCut", decodeBmp, [] { std::string b = goodBmp(); b.resize(b.size() - 5); return b; }, "before the last row"},
        Refusal{"RunsWithoutEnd", decodeBmp, [] { std::string b = rleBmp(); b.resize(b.size() - 4); return b; }, "end-of-bitmap"},
        Refusal{"MaskOfTwoRuns", decodeBmp, [] {
                  BmpSpec s = quadrantBmp(9, 7, 16);
                  s.compression = BmpCompression::BitFields;
                  // The red mask 0xF0F0 has two separate groups of set bits, which is what the
                  // "one run" reason names.
                  s.masks[0] = 0xF0F0; s.masks[1] = 0x0F00; s.masks[2] = 0x000F;
                  return makeBmp(s); }, "one run"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Icons -----------------------------------------------------------------------------
// Directory: 0 reserved, 2 type, 4 count; entries of 16 bytes from 6
// (8 size, 12 offset); the first image's bitmap header follows them.

IconImage plainIcon(int bits = 32) {
  IconImage i;
  i.bitCount = bits;
  // Red in columns 0 to 7, blue from column 8.
  i.colour = [](int x, int) { return x < 8 ? kRed : kBlue; };
  return i;
}
// The icon holds a single image, so its directory entry starts at 6; the offsets 14, 18 and 22 + n
// in the cases follow from that layout.
std::string icoWith(const std::function<void(std::string&)>& change, bool png = false) {
  IconImage i = plainIcon();
  i.png = png;
  std::string b = makeIco({i});
  change(b);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Icons, Refusals,
    ::testing::Values(
        Refusal{"Short", decodeIco, [] { return std::string("\0\0\1", 3); }, "ends before"},
        Refusal{"Cursor", decodeIco, [] { return icoWith([](std::string& b) { patch16(b, 2, 2); }); }, "not an icon"},
        Refusal{"NoImages", decodeIco, [] { return icoWith([](std::string& b) { patch16(b, 4, 0); }); }, "no images"},
        Refusal{"DirectoryCut", decodeIco, [] { return icoWith([](std::string& b) { patch16(b, 4, 4000); }); }, "ends before"},
        Refusal{"ImagePastTheEnd", decodeIco, [] { return icoWith([](std::string& b) { patch32(b, 18, 0xFFFFFFF0u); }); }, "outside the file"},
        Refusal{"ImageTooLong", decodeIco, [] { return icoWith([](std::string& b) { patch32(b, 14, static_cast<std::uint32_t>(b.size())); }); }, "outside the file"},
        Refusal{"EmptyImage", decodeIco, [] { return icoWith([](std::string& b) { patch32(b, 14, 0); }); }, "outside the file"},
        Refusal{"OddHeight", decodeIco, [] { return icoWith([](std::string& b) { patch32(b, 22 + 8, 33); }); }, "twice"},
        Refusal{"Compressed", decodeIco, [] { return icoWith([](std::string& b) { patch16(b, 22 + 14, 8); patch32(b, 22 + 16, 1); }); }, "compressed"},
        Refusal{"ImageTooLarge", decodeIco, [] { return icoWith([](std::string& b) { patch32(b, 22 + 4, 70000); }); }, "too large"},
        Refusal{"DamagedPng", decodeIco, [] { return icoWith([](std::string& b) { b[b.size() - 20] ^= 0x55; b[40] ^= 0x55; }, true); }, "PNG"},
        Refusal{"PixelsCut", decodeIco, [] { std::string b = makeIco({plainIcon()}); b.resize(b.size() - 100); patch32(b, 14, static_cast<std::uint32_t>(b.size() - 22)); return b; }, "before the last row"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- JPEG ------------------------------------------------------------------------------

std::string goodJpeg() {
  // Mostly red, with green wherever (x + y) is a multiple of 7. The diagonal detail gives the scan
  // real content to cut.
  return makeJpeg(32, 24, JpegKind::Colour, [](int x, int y) { return (x + y) % 7 ? kRed : kGreen; });
}

// The frame header's height and width (after FF C0, length and precision).
std::string jpegSized(unsigned width, unsigned height) {
  std::string j = goodJpeg();
  // Finds the first FF C0 frame marker. The patches below are big-endian, unlike the little-endian
  // ones for bitmaps and icons.
  const auto sof = j.find("\xFF\xC0");
  j.at(sof + 5) = static_cast<char>(height >> 8);
  j.at(sof + 6) = static_cast<char>(height & 255);
  j.at(sof + 7) = static_cast<char>(width >> 8);
  j.at(sof + 8) = static_cast<char>(width & 255);
  return j;
}

INSTANTIATE_TEST_SUITE_P(
    Jpeg, Refusals,
    ::testing::Values(
        Refusal{"Empty", decodeJpeg, [] { return std::string(); }, "empty"},
        Refusal{"NotJpeg", decodeJpeg, [] { return std::string("GIF89a and more"); }, "damaged"},
        Refusal{"HeaderCut", decodeJpeg, [] { return goodJpeg().substr(0, 100); }, "damaged"},
        Refusal{"ScanCut", decodeJpeg, [] { const std::string j = goodJpeg(); return j.substr(0, j.size() - 40); }, "incomplete"},
        Refusal{"TooLarge", decodeJpeg, [] { return jpegSized(65000, 65000); }, "too large"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegEnd, APictureWithoutItsEndMarkIsStillWhole) {
  const std::string j = goodJpeg();
  // Drops the last two bytes, the end marker, and still requires a whole picture.
  expectWhole(decodeJpeg(j.substr(0, j.size() - 2)));
}

// The encoder's output buffer grows as it fills; when it cannot grow (no
// memory, here a bound) after it already grew, the failure is clean - no
// buffer freed twice, nothing left behind - and the encoder works on after it.
TEST(JpegEncoder, ABufferThatCannotGrowFailsCleanly) {
  RgbImage noise;
  noise.width = 256;
  noise.height = 256;
  // 256 * 256 * 3 bytes, filled below with noise so quality 100 compresses poorly and the output
  // is large.
  noise.rgb.resize(256 * 256 * 3);
  std::uint32_t state = 7;
  for (auto& b : noise.rgb) {
    // A 32-bit linear congruential step. The cast keeps bits 16 to 23 of the state as each byte.
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 16);
  }
  const std::string whole = encodeJpeg(noise, 100);
  ASSERT_GT(whole.size(), 100000u);  // the buffer grew several times
  const struct {
    const char* name;
    std::size_t bound;
  } bounds[] = {{"FirstBuffer", 10000}, {"AfterOneGrowth", 20000}, {"AfterSeveral", 90000}};
  for (const auto& b : bounds) {
    SCOPED_TRACE(b.name);
    try {
      // The third argument bounds the size of the output in bytes.
      encodeJpeg(noise, 100, b.bound);
      ADD_FAILURE() << "encoded within " << b.bound << " bytes";
    } catch (const ImageError& e) {
      EXPECT_NE(std::string(e.what()).find("JPEG encoder failed (the JPEG data would be larger"),
                std::string::npos)
          << e.what();
    }
  }
  // libjpeg asks for more room as soon as the buffer is full: one byte more
  // than the picture is enough.
  EXPECT_EQ(encodeJpeg(noise, 100, whole.size() + 1), whole);
  // After the failed attempts, the unbounded result still decodes to a whole picture.
  expectWhole(decodeJpeg(whole));
}

// ---- Metafiles -------------------------------------------------------------------------
// Placeable header: 6-12 frame, 14 units an inch, 20 checksum; the metafile
// header follows at 22 (26 its version, 34 the largest record); records at 40.

WmfBuilder plainDrawing() {
  WmfBuilder w;
  // A 200 x 100 window with a red rectangle in its top-left quarter and no pen.
  w.windowOrg(0, 0).windowExt(200, 100).nullPen().brush(kRed).rectangle(0, 0, 100, 50);
  return w;
}
// Appends the extra records after the rectangle, then wraps everything in a 200 x 100 frame at 96
// units an inch.
std::string wmfWith(const std::function<void(WmfBuilder&)>& add) {
  WmfBuilder w = plainDrawing();
  add(w);
  return w.placeable(0, 0, 200, 100, 96);
}
// Builds the plain drawing's file and lets the lambda patch it at the offsets listed above.
std::string wmfPatched(const std::function<void(std::string&)>& change) {
  std::string f = plainDrawing().placeable(0, 0, 200, 100, 96);
  change(f);
  return f;
}
// A bitmap stretched onto the picture (STRETCHDIB) from a bitmap file's bytes.
std::vector<std::uint16_t> stretchDib(const std::string& bmpFile) {
  // Drops the 14-byte file header, keeping the info header, palette and pixels.
  const std::string dib = bmpFile.substr(14);
  // Eleven leading parameter words come before the bitmap bytes.
  std::vector<std::uint16_t> p = {0x0020, 0x00CC, 0, 4, 4, 0, 0, 50, 100, 0, 0};
  // Packs the bytes into little-endian 16-bit words. An odd last byte gets a zero high byte.
  for (std::size_t i = 0; i < dib.size(); i += 2) {
    const unsigned hi = i + 1 < dib.size() ? static_cast<std::uint8_t>(dib[i + 1]) : 0;
    p.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(dib[i]) | hi << 8));
  }
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Metafiles, Refusals,
    ::testing::Values(
        Refusal{"Empty", decodeWmf, [] { return std::string(); }, "ends before"},
        Refusal{"BadChecksum", decodeWmf, [] { return wmfPatched([](std::string& f) { f[20] ^= 1; }); }, "checksum"},
        Refusal{"NoFrame", decodeWmf, [] { return plainDrawing().placeable(50, 0, 10, 100, 96); }, "no picture size"},
        Refusal{"NoInch", decodeWmf, [] { return plainDrawing().placeable(0, 0, 200, 100, 0); }, "no picture size"},
        Refusal{"TooLarge", decodeWmf, [] { return plainDrawing().placeable(0, 0, 30000, 30000, 1); }, "too large"},
        Refusal{"NotAMetafile", decodeWmf, [] { return wmfPatched([](std::string& f) { patch16(f, 26, 0x0200); }); }, "not a Windows metafile"},
        Refusal{"LargestRecordTooLarge", decodeWmf, [] { return wmfPatched([](std::string& f) { patch32(f, 34, 0x7FFFFFFF); }); }, "largest record"},
        Refusal{"RecordOfNoSize", decodeWmf, [] { return wmfPatched([](std::string& f) { patch32(f, 40, 0); }); }, "wrong size"},
        Refusal{"RecordPastTheEnd", decodeWmf, [] { return wmfPatched([](std::string& f) { patch32(f, 40, 20); }); }, "wrong size"},
        Refusal{"NoEndRecord", decodeWmf, [] { std::string f = plainDrawing().placeable(0, 0, 200, 100, 96); f.resize(f.size() - 6); return f; }, "end record"},
        Refusal{"PolygonPastItsRecord", decodeWmf, [] { return wmfWith([](WmfBuilder& w) { w.record(0x0324, {50, 0, 0, 10, 10}); }); }, "shorter than its contents"},
        Refusal{"PolypolygonPastItsRecord", decodeWmf, [] { return wmfWith([](WmfBuilder& w) { w.record(0x0538, {2, 3, 300, 0, 0, 1, 1, 2, 2}); }); }, "shorter than its contents"},
        Refusal{"TextPastItsRecord", decodeWmf, [] { return wmfWith([](WmfBuilder& w) { w.record(0x0521, {200, 0x4241, 0, 0}); }); }, "shorter than its contents"},
        Refusal{"ShortFont", decodeWmf, [] { return wmfWith([](WmfBuilder& w) { w.record(0x02FB, {1, 2}); }); }, "shorter than its contents"},
        Refusal{"ShortRectangle", decodeWmf, [] { return wmfWith([](WmfBuilder& w) { w.record(0x041B, {1, 2}); }); }, "shorter than its contents"},
        Refusal{"DamagedBitmap", decodeWmf, [] { return wmfWith([](WmfBuilder& w) {
                  auto p = stretchDib(makeBmp(quadrantBmp(4, 4, 24)));
                  // Removes the last 8 words, 16 bytes, of the bitmap, so the record is shorter
                  // than the bitmap its header describes.
                  p.resize(p.size() - 8);
                  w.record(0x0F43, p); }); }, "bitmap in record"},
        Refusal{"CompressedBitmap", decodeWmf, [] { return wmfWith([](WmfBuilder& w) {
                  BmpSpec s = quadrantBmp(4, 4, 8);
                  // A run-length bitmap inside the record, refused with "does not take".
                  s.compression = BmpCompression::Rle8;
                  w.record(0x0F43, stretchDib(makeBmp(s))); }); }, "does not take"},
        Refusal{"DeviceBitmap", decodeWmf, [] { return wmfWith([](WmfBuilder& w) {
                  w.record(0x0922, {0x20, 0xCC, 0, 0, 4, 4, 0, 0, 1, 2, 3, 4}); }); }, "device-dependent"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MetafileBitmaps, APlainBitmapIsDrawn) {
  const RgbImage image =
      decodeWmf(wmfWith([](WmfBuilder& w) { w.record(0x0F43, stretchDib(makeBmp(quadrantBmp(4, 4, 24)))); }));
  expectWhole(image);
  // Pixel (10, 10) lies inside the bitmap's red quadrant once it is stretched onto the picture.
  // Red must be high and green low.
  const std::size_t i = (10 * image.width + 10) * 3;
  EXPECT_GT(image.rgb.at(i), 200);  // the red quadrant, scaled up
  EXPECT_LT(image.rgb.at(i + 1), 60);
}

// A font far wider than it is high makes the renderer itself fail (it reads
// through a null pointer).
std::string fontTooWide() {
  WmfBuilder w;
  w.windowOrg(0, 0).windowExt(200, 100).text(10, 60, "Hello");
  std::string f = w.placeable(0, 0, 200, 100, 96);
  // Locates the first FB 02 pair, the little-endian font record word also used in the ShortFont
  // case. Adding 2 points at the record's first parameter.
  const std::size_t font = f.find(std::string("\xFB\x02", 2)) + 2;
  patch16(f, font + 2, 25000);  // the font's width
  return f;
}

// That must cost the picture, never the program.
TEST(MetafileRenderer, ItsOwnFailuresAreContained) {
  try {
    // Either the picture comes out whole, or an ImageError names the renderer. A crash of the test
    // process itself fails the run.
    expectWhole(decodeWmf(fontTooWide()));
  } catch (const ImageError& e) {
    EXPECT_NE(std::string(e.what()).find("renderer"), std::string::npos) << e.what();
  }
}

// The crash handler of a program (a sanitizer's or a fuzzer's would report
// the crash as the program's own, and take a second over it): it notes that
// it ran, then lets the crash end the process.
int g_crashNotes = -1;
// Records a byte in the pipe, restores the default action and raises the signal again, so the
// crash still ends the process.
extern "C" void noteCrash(int signal) {
  // The result is ignored. The pipe is non-blocking, so this write cannot hang even if the pipe is
  // full.
  [[maybe_unused]] const ssize_t written = ::write(g_crashNotes, "!", 1);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// The renderer's crash ends its own process at once: the program's crash
// handlers do not run there.
TEST(MetafileRenderer, ItsCrashReachesNoCrashHandlerOfTheProgram) {
  int notes[2];
  // O_NONBLOCK makes the later read return -1 at once when nothing was written. O_CLOEXEC closes
  // both ends across exec.
  ASSERT_EQ(::pipe2(notes, O_NONBLOCK | O_CLOEXEC), 0);
  g_crashNotes = notes[1];
  struct sigaction handler {};
  handler.sa_handler = noteCrash;
  struct sigaction previous {};
  // Installs the handler for SIGSEGV in this process and saves the old one, which is restored
  // right after the decode.
  ASSERT_EQ(::sigaction(SIGSEGV, &handler, &previous), 0);
  EXPECT_THROW(decodeWmf(fontTooWide()), ImageError);
  ::sigaction(SIGSEGV, &previous, nullptr);
  char note = 0;
  // A read of -1 means the pipe is empty, so the handler ran neither here nor in the renderer.
  EXPECT_EQ(::read(notes[0], &note, 1), -1) << "a crash handler of the program ran in the renderer";
  ::close(notes[0]);
  ::close(notes[1]);
}

// ---- Truncation and random damage -------------------------------------------------------

struct Seed {
  const char* name;
  Decoder decode;
  // Each seed owns its bytes, and every damage test copies them before changing anything.
  std::string bytes;
};

// Seeds cover every bitmap depth plus RLE8, RLE4 and the 12-byte header, two icons (bitmap with
// alpha and mask, and PNG), the three JPEG kinds and one metafile.
std::vector<Seed> seeds() {
  std::vector<Seed> s;
  for (int bits : {1, 4, 8, 16, 24, 32}) s.push_back({"bmp", decodeBmp, makeBmp(quadrantBmp(9, 7, bits))});
  BmpSpec rle8 = quadrantBmp(9, 7, 8);
  rle8.compression = BmpCompression::Rle8;
  BmpSpec rle4 = quadrantBmp(9, 7, 4);
  rle4.compression = BmpCompression::Rle4;
  BmpSpec core = quadrantBmp(9, 7, 8);
  core.headerSize = 12;
  for (const BmpSpec& b : {rle8, rle4, core}) s.push_back({"bmp", decodeBmp, makeBmp(b)});
  IconImage alpha = plainIcon(32);
  // Alpha varies with x * y, so damage reaches many different blend values.
  alpha.alpha = [](int x, int y) -> std::uint8_t { return static_cast<std::uint8_t>((x * y) & 255); };
  IconImage masked = plainIcon(24);
  // Every third column is masked.
  masked.masked = [](int x, int) { return x % 3 == 0; };
  IconImage png = plainIcon(32);
  png.png = true;
  // Two images give the directory more than one entry to damage.
  s.push_back({"ico", decodeIco, makeIco({alpha, masked})});
  s.push_back({"ico", decodeIco, makeIco({png})});
  for (JpegKind k : {JpegKind::Colour, JpegKind::Grey, JpegKind::Cmyk}) {
    // 17 x 9 is not a multiple of 8, so the scan has partial blocks at the right and bottom.
    s.push_back({"jpg", decodeJpeg, makeJpeg(17, 9, k, [](int x, int) { return x < 8 ? kRed : kBlue; })});
  }
  WmfBuilder w = plainDrawing();
  // An ellipse, text and a polygon follow the rectangle, so damage also reaches those record
  // kinds.
  w.ellipse(100, 50, 200, 100).text(10, 60, "Hi");
  w.record(0x0324, {3, 0, 0, 50, 0, 0, 50});
  // A small frame: damage to one of its numbers still gives a picture that
  // is quick to draw.
  s.push_back({"wmf", decodeWmf, w.placeable(0, 0, 20, 10, 96)});
  return s;
}

TEST(Damage, EveryTruncationIsRefusedOrWhole) {
  for (const Seed& seed : seeds()) {
    SCOPED_TRACE(seed.name);
    // Every prefix shorter than the whole seed, starting from zero bytes.
    for (std::size_t n = 0; n < seed.bytes.size(); ++n) {
      // A copy of exactly n bytes, so that a read past them is a read
      // outside the buffer (and caught by the sanitizers).
      const std::string cut(seed.bytes.data(), n);
      try {
        // The only accepted outcomes are a whole picture or an ImageError. Any other exception or
        // crash fails the test.
        expectWhole(seed.decode(cut));
      } catch (const ImageError&) {
      }
    }
  }
}

TEST(Damage, RandomDamageIsRefusedOrWhole) {
  // A fixed starting state makes every run damage the same bytes, so a failure can be repeated.
  std::uint64_t state = 20240611;
  auto next = [&state] {
    // A 64-bit linear congruential step. The shift returns the top 31 bits of the state.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  };
  for (const Seed& seed : seeds()) {
    SCOPED_TRACE(seed.name);
    // Each metafile that passes the checks costs a renderer process.
    const int rounds = std::string(seed.name) == "wmf" ? 40 : 600;
    for (int round = 0; round < rounds; ++round) {
      std::string bytes = seed.bytes;
      // Each round damages between 1 and 6 bytes.
      const int hits = 1 + static_cast<int>(next() % 6);
      for (int h = 0; h < hits; ++h) {
        // No seed is empty, so the modulo never divides by zero.
        char& c = bytes[next() % bytes.size()];
        // Four kinds of damage: a random byte, 0xFF, 0x00 or one flipped bit.
        switch (next() % 4) {
          case 0: c = static_cast<char>(next()); break;
          case 1: c = '\xFF'; break;
          case 2: c = '\0'; break;
          default: c = static_cast<char>(c ^ (1 << (next() % 8))); break;
        }
      }
      try {
        // The same rule as for truncation: a whole picture or an ImageError.
        expectWhole(seed.decode(bytes));
      } catch (const ImageError&) {
      }
    }
  }
}

}  // namespace
}  // namespace vellum
