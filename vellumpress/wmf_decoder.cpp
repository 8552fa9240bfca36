// Windows metafiles through libwmf: the file is checked here first (the
// placeable header, the metafile header and every record's size and
// parameters, so that the player never reads past a record), then played
// onto libwmf's in-memory raster, which hands it back as PNG. The picture is
// the metafile's window at the size its placeable header gives (96 pixels
// to the inch), as Windows draws it.
//
// libwmf does not survive every damaged file that passes these checks (some
// font records make its text drawing read through a null pointer), so it
// plays the file in a child process of its own, forked for the one picture
// and given a deadline: a crash or a hang there is a failed import, not a
// lost program. The child dies of such a crash at once: crash handlers it
// inherited (a sanitizer's, a fuzzer's) would report it as the program's
// own and take their time over it, and no core is dumped.
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/paths/files.h"
#include "vellumpress/byte_reader.h"
#include "vellumpress/image_codecs.h"

namespace vellum {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;
constexpr double kScreenPixelsPerInch = 96;
constexpr double kPointsPerInch = 72;
// How long the player may take over one picture.
constexpr std::chrono::seconds kPlayDeadline{30};

// Record functions whose parameters the checks below look into.
constexpr std::uint16_t kEof = 0x0000;
constexpr std::uint16_t kSetWindowExt = 0x020C;

// What the checks learnt of the file.
struct Layout {
  bool placeable = false;
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint16_t inch = 0;
  std::int32_t windowWidth = 0;  // the first window extent set, if any
  std::int32_t windowHeight = 0;
};

// The smallest parameter count (in 16-bit words) of the records whose
// parameters the player reads; a record with fewer would make it read into
// the next one.
int minimumParameters(std::uint16_t function) {
  switch (function) {
    // one word: modes, object and palette indexes, text alignment
    case 0x0102: case 0x0103: case 0x0104: case 0x0105: case 0x0106: case 0x0107:
    case 0x0108: case 0x0127: case 0x012A: case 0x012B: case 0x012C: case 0x012D:
    case 0x012E: case 0x01F0: case 0x0234: case 0x0139:
      return 1;
    // two words: colours, points, origins and extents
    case 0x0201: case 0x0209: case 0x020A: case 0x020B: case 0x020C: case 0x020D:
    case 0x020E: case 0x020F: case 0x0211: case 0x0213: case 0x0214: case 0x0220:
    case 0x0228: case 0x0231: case 0x0626:
      return 2;
    // rectangles, scalings, flood fills and pixels
    case 0x0410: case 0x0412: case 0x0415: case 0x0416: case 0x0418: case 0x0419:
    case 0x041B: case 0x041F: case 0x0429:
      return 4;
    case 0x0548: return 5;                        // extended flood fill
    case 0x061C: case 0x061D: return 6;           // rounded rectangle, pattern fill
    case 0x0817: case 0x0830: case 0x081A: return 8;  // arc, chord, pie
    case 0x02FA: return 5;                        // pen
    case 0x02FC: return 4;                        // brush
    case 0x02FB: return 9;                        // font (the face name may be short)
    case 0x0324: case 0x0325: return 1;           // polygon, polyline: the point count
    case 0x0538: return 1;                        // polypolygon: the polygon count
    case 0x0521: return 1;                        // text: its length
    case 0x0A32: return 4;                        // extended text
    case 0x0037: case 0x00F7: return 2;           // palette entries: start and count
    case 0x0142: return 2;                        // pattern brush from a bitmap
    case 0x0940: return 8;                        // bitmap copies
    case 0x0B41: return 10;
    case 0x0F43: return 11;
    case 0x0D33: return 9;
    default: return 0;
  }
}

// Where a bitmap record's device-independent bitmap starts (in words after
// the record's parameters start), or -1 when the record holds none.
int bitmapStart(std::uint16_t function, std::size_t paramWords, const ByteReader& r,
                std::size_t params) {
  switch (function) {
    case 0x0940: return paramWords == 9 ? -1 : 8;   // without a bitmap it has 9 words
    case 0x0B41: return paramWords == 11 ? -1 : 10;  // likewise 11
    case 0x0F43: return 11;
    case 0x0D33: return 9;
    case 0x0142: return r.u16(params) == 3 ? -2 : 2;  // style 3: an old device bitmap
    case 0x0922: return paramWords == 9 ? -1 : -2;   // old device bitmaps
    case 0x0B23: return paramWords == 11 ? -1 : -2;
    case 0x01F9: return -2;
    default: return -1;
  }
}

// A bitmap inside a record: only plain, uncompressed bitmaps whose pixels
// are all there reach the player.
void checkRecordBitmap(std::string_view dib, std::size_t index) {
  auto refuse = [&](const std::string& why) {
    throw ImageError("the bitmap in record " + std::to_string(index) + " of the metafile " + why);
  };
  DibHeader h;
  try {
    h = readDibHeader(dib);
  } catch (const ImageError& e) {
    refuse(std::string("is damaged (") + e.what() + ")");
  }
  if (h.headerSize != 40 || h.height <= 0 || h.compression != 0 ||
      (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24)) {
    refuse("has a form this reader does not take (compressed, top-down or 16/32 bits)");
  }
  const std::uint64_t needed = dibRowStride(h) * static_cast<std::uint64_t>(h.height);
  if (h.dataOffset > dib.size() || needed > dib.size() - h.dataOffset) {
    refuse("ends before its last row");
  }
}

// Parameters that give counts: the record must hold everything they count.
void checkCounts(const ByteReader& r, std::size_t params, std::size_t words, std::uint16_t function,
                 std::size_t index) {
  auto fail = [&] {
    throw ImageError("record " + std::to_string(index) + " of the metafile is shorter than its contents");
  };
  auto word = [&](std::size_t i) -> std::uint64_t { return r.u16(params + 2 * i); };
  switch (function) {
    case 0x0324:
    case 0x0325:  // points: count, then x and y each
      if (1 + 2 * word(0) > words) fail();
      break;
    case 0x0538: {  // polygons: count, point counts, then the points
      const std::uint64_t polygons = word(0);
      if (1 + polygons > words) fail();
      std::uint64_t points = 0;
      for (std::uint64_t i = 0; i < polygons; ++i) points += word(1 + i);
      if (1 + polygons + 2 * points > words) fail();
      break;
    }
    case 0x0521:  // text out: length, the characters (padded), y, x
      if (1 + (word(0) + 1) / 2 + 2 > words) fail();
      break;
    case 0x0A32: {  // extended: y, x, length, options, [rectangle], characters, [widths]
      const std::uint64_t length = word(2);
      const std::uint64_t options = word(3);
      const std::uint64_t rect = (options & 0x0006) ? 4 : 0;
      if (4 + rect + (length + 1) / 2 > words) fail();
      break;
    }
    default:
      break;
  }
}

Layout checkStructure(std::string_view file) {
  const ByteReader r(file, "metafile");
  Layout layout;
  std::size_t at = 0;
  if (r.has(0, 4) && r.u32(0) == kPlaceableKey) {
    r.need(0, kPlaceableSize);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 10; ++i) sum ^= r.u16(2 * i);
    if (sum != r.u16(20)) throw ImageError("the placeable header's checksum is wrong");
    layout.placeable = true;
    layout.left = r.i16(6);
    layout.top = r.i16(8);
    layout.right = r.i16(10);
    layout.bottom = r.i16(12);
    layout.inch = r.u16(14);
    if (layout.right <= layout.left || layout.bottom <= layout.top || layout.inch == 0) {
      throw ImageError("the placeable header gives no picture size");
    }
    at = kPlaceableSize;
  }
  r.need(at, kHeaderSize);
  const std::uint16_t type = r.u16(at);
  const std::uint16_t headerWords = r.u16(at + 2);
  const std::uint16_t version = r.u16(at + 4);
  const std::uint32_t maxRecord = r.u32(at + 12);
  if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300)) {
    throw ImageError("it is not a Windows metafile (its header is not one)");
  }
  // The player makes room for the largest record first.
  if (maxRecord < 3 || maxRecord > file.size() / 2) {
    throw ImageError("the metafile header gives a largest record the file cannot hold");
  }
  at += kHeaderSize;
  for (std::size_t index = 1;; ++index) {
    if (!r.has(at, 6)) throw ImageError("the metafile ends before its end record");
    const std::uint32_t words = r.u32(at);
    const std::uint16_t function = r.u16(at + 4);
    if (words < 3 || words > maxRecord || !r.has(at, 2ull * words)) {
      throw ImageError("record " + std::to_string(index) + " of the metafile has a wrong size");
    }
    if (function == kEof) break;
    const std::size_t params = at + 6;
    const std::size_t paramWords = words - 3;
    if (static_cast<int>(paramWords) < minimumParameters(function)) {
      throw ImageError("record " + std::to_string(index) + " of the metafile is shorter than its contents");
    }
    checkCounts(r, params, paramWords, function, index);
    const int bitmap = bitmapStart(function, paramWords, r, params);
    if (bitmap == -2) {
      throw ImageError("record " + std::to_string(index) +
                       " of the metafile holds a device-dependent bitmap, which this reader does not take");
    }
    if (bitmap >= 0) {
      if (paramWords <= static_cast<std::size_t>(bitmap)) {
        throw ImageError("record " + std::to_string(index) + " of the metafile is shorter than its contents");
      }
      checkRecordBitmap(r.bytes(params + 2ull * bitmap, 2ull * (paramWords - bitmap)), index);
    }
    if (function == kSetWindowExt && layout.windowWidth == 0) {
      layout.windowHeight = r.i16(params);
      layout.windowWidth = r.i16(params + 2);
    }
    at += 2ull * words;
  }
  return layout;
}

const char* wmfErrorText(wmf_error_t e) {
  switch (e) {
    case wmf_E_InsMem: return "there is not enough memory to draw it";
    case wmf_E_BadFile: return "the renderer cannot read it";
    case wmf_E_BadFormat: return "it is not in a form the renderer knows";
    case wmf_E_EOF: return "it ends too early";
    case wmf_E_DeviceError: return "the renderer could not draw it";
    default: return "the renderer failed on it";
  }
}

// The renderer's PNG output, taken as it is written.
extern "C" int collectPng(void* context, char* buffer, int length) {
  auto* out = static_cast<std::string*>(context);
  if (length <= 0) return length;
  try {
    out->append(buffer, static_cast<std::size_t>(length));
  } catch (...) {
    return 0;
  }
  return length;
}

// libwmf's raster device strokes an ellipse's outline but leaves its inside
// unfilled, while it fills rectangles and polygons with the brush. An
// ellipse is drawn as a polygon of many sides instead: filled with the brush
// and outlined with the pen, as Windows draws it.
extern "C" void drawEllipseAsPolygon(wmfAPI* api, wmfDrawArc_t* arc) {
  constexpr int kSides = 256;
  constexpr double kPi = 3.14159265358979323846;
  auto* device = static_cast<wmfFunctionReference*>(api->function_reference);
  if (!device || !device->draw_polygon || !arc) return;
  const double cx = (static_cast<double>(arc->TL.x) + arc->BR.x) / 2;
  const double cy = (static_cast<double>(arc->TL.y) + arc->BR.y) / 2;
  const double rx = std::fabs(static_cast<double>(arc->BR.x) - arc->TL.x) / 2;
  const double ry = std::fabs(static_cast<double>(arc->BR.y) - arc->TL.y) / 2;
  std::array<wmfD_Coord, kSides> points{};
  for (int i = 0; i < kSides; ++i) {
    const double angle = 2 * kPi * i / kSides;
    points.at(static_cast<std::size_t>(i)) = {static_cast<float>(cx + rx * std::cos(angle)),
                                              static_cast<float>(cy + ry * std::sin(angle))};
  }
  wmfPolyLine_t polygon{};
  polygon.dc = arc->dc;
  polygon.pt = points.data();
  polygon.count = kSides;
  device->draw_polygon(api, &polygon);
}

class Player {
 public:
  Player() {
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR |
                                WMF_OPT_NO_DEBUG;
    const wmf_error_t e = wmf_api_create(&m_api, flags, &options);
    if (e != wmf_E_None || !m_api) {
      if (m_api) wmf_api_destroy(m_api);
      m_api = nullptr;
      throw ImageError(
          "the metafile renderer (libwmf) cannot start; its fonts (Debian package "
          "fonts-urw-base35) may be missing");
    }
    if (auto* device = static_cast<wmfFunctionReference*>(m_api->function_reference)) {
      device->draw_ellipse = drawEllipseAsPolygon;
    }
  }
  ~Player() {
    if (m_api) wmf_api_destroy(m_api);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  wmfAPI* api() { return m_api; }
  void check(wmf_error_t e) {
    // Running out of memory here means the file asks for absurd sizes.
    if (e != wmf_E_None) throw ImageError(wmfErrorText(e));
  }

 private:
  wmfAPI* m_api = nullptr;
};

// Plays the checked file and returns its picture (run in the child).
RgbImage playWmf(std::string_view file, const Layout& layout) {
  // libwmf reads from a buffer it may not change, but takes it unconst.
  std::string bytes(file);
  Player player;
  wmfAPI* api = player.api();
  player.check(wmf_mem_open(api, reinterpret_cast<unsigned char*>(bytes.data()),
                            static_cast<long>(bytes.size())));
  wmfD_Rect drawn{};
  player.check(wmf_scan(api, 0, &drawn));

  // The player's coordinates are points from the window origin. The picture
  // is the window (or, without one, the placeable frame) at the frame's size.
  wmfD_Rect frame{};
  double width = 0;
  double height = 0;
  if (layout.placeable) {
    const double spanX = layout.right - layout.left;
    const double spanY = layout.bottom - layout.top;
    width = std::round(spanX * kScreenPixelsPerInch / layout.inch);
    height = std::round(spanY * kScreenPixelsPerInch / layout.inch);
    const double windowX = layout.windowWidth > 0 ? layout.windowWidth : spanX;
    const double windowY = layout.windowHeight > 0 ? layout.windowHeight : spanY;
    frame.TL = {0, 0};
    frame.BR = {static_cast<float>(windowX * kPointsPerInch / layout.inch),
                static_cast<float>(windowY * kPointsPerInch / layout.inch)};
  } else {
    unsigned int w = 0;
    unsigned int h = 0;
    player.check(wmf_display_size(api, &w, &h, kScreenPixelsPerInch, kScreenPixelsPerInch));
    width = w;
    height = h;
    frame = drawn;
  }
  if (!(frame.BR.x > frame.TL.x) || !(frame.BR.y > frame.TL.y)) {
    throw ImageError("the metafile draws nothing that has a size");
  }
  checkImageSize(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height), "metafile picture");

  std::string png;
  wmf_gd_t* device = WMF_GD_GetData(api);
  device->type = wmf_gd_png;
  device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
  device->sink.context = &png;
  device->sink.function = collectPng;
  device->width = static_cast<unsigned int>(width);
  device->height = static_cast<unsigned int>(height);
  device->bbox = frame;
  player.check(wmf_play(api, 0, &frame));
  if (png.empty()) throw ImageError("the renderer made no picture of it");
  RgbImage image = decodePng(png);
  if (image.width != device->width || image.height != device->height) {
    throw ImageError("the renderer made a picture of the wrong size");
  }
  return image;
}


// ---- The child process ------------------------------------------------------------------
// Its answer on the pipe: one status byte (0 picture, 1 error text), then
// for a picture its width and height (4 bytes each) and the pixels, for an
// error the text.

bool sendBytes(int fd, const void* data, std::size_t size) {
  return platform::paths::writeAll(fd, std::string_view(static_cast<const char*>(data), size)) == 0;
}

// The child's crashes end it by the signal alone (see the top of the file).
void dieQuietlyOnCrashes() {
  for (const int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) ::signal(crash, SIG_DFL);
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

[[noreturn]] void childMain(int fd, std::string_view file, const Layout& layout) {
  dieQuietlyOnCrashes();
  int code = 0;
  try {
    const RgbImage image = playWmf(file, layout);
    const char status = 0;
    const std::uint32_t size[2] = {image.width, image.height};
    if (!sendBytes(fd, &status, 1) || !sendBytes(fd, size, sizeof size) ||
        !sendBytes(fd, image.rgb.data(), image.rgb.size())) {
      code = 1;
    }
  } catch (const std::exception& e) {
    const char status = 1;
    sendBytes(fd, &status, 1);
    sendBytes(fd, e.what(), std::strlen(e.what()));
  } catch (...) {
    code = 1;
  }
  ::close(fd);
  // Straight out: the parent's exit handlers and buffers are not the child's.
  ::_exit(code);
}

// Reads the child's answer until it closes the pipe or the deadline passes.
// False on the deadline.
bool readAnswer(int fd, std::string& answer) {
  const auto deadline = std::chrono::steady_clock::now() + kPlayDeadline;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;  // nothing more can be read; the answer decides
    }
    if (ready == 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    if (n == 0) return true;
    if (answer.size() > 16 + 3 * kMaxImagePixels) return true;  // more than any picture
    answer.append(buffer, static_cast<std::size_t>(n));
  }
}

RgbImage playInChild(std::string_view file, const Layout& layout) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw ImageError(std::string("the metafile renderer cannot start (") + std::strerror(errno) + ")");
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    throw ImageError(std::string("the metafile renderer cannot start (") + std::strerror(error) + ")");
  }
  if (pid == 0) {
    ::close(fds[0]);
    childMain(fds[1], file, layout);
  }
  ::close(fds[1]);
  std::string answer;
  bool finished = false;
  try {
    finished = readAnswer(fds[0], answer);
  } catch (...) {
    finished = false;
  }
  ::close(fds[0]);
  if (!finished) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!finished) throw ImageError("the metafile renderer took too long over it");
  if (answer.size() >= 1 && answer[0] == 1) throw ImageError(answer.substr(1));
  if (answer.size() < 9 || answer[0] != 0) {
    throw ImageError("the metafile renderer failed on it (it stopped without a picture)");
  }
  std::uint32_t size[2];
  std::memcpy(size, answer.data() + 1, sizeof size);
  checkImageSize(size[0], size[1], "metafile picture");
  RgbImage image;
  image.width = size[0];
  image.height = size[1];
  if (answer.size() - 9 != static_cast<std::size_t>(image.width) * image.height * 3) {
    throw ImageError("the metafile renderer failed on it (its picture is incomplete)");
  }
  image.rgb.assign(answer.begin() + 9, answer.end());
  return image;
}

}  // namespace

RgbImage decodeWmf(std::string_view file) {
  const Layout layout = checkStructure(file);
  return playInChild(file, layout);
}

}  // namespace vellum
