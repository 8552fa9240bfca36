// JPEG through libjpeg: decoding any JPEG file into RGB and encoding RGB
// as a baseline colour JPEG. libjpeg reports fatal errors by a jump out of
// the library, so the parts between setjmp and the jump hold only plain
// data; C++ objects live in the callers.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "vellumpress/image_codecs.h"

namespace vellum {

namespace {

// A progressive file with more scans than this is made to burn time.
constexpr int kMaxScans = 500;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;  // the data ended before the last row (libjpeg carries on with grey)
};

extern "C" void onError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

extern "C" void onMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level >= 0) return;  // trace messages
  const int code = cinfo->err->msg_code;
  // Data that ends after the last row has only lost its end mark: the
  // picture is whole.
  if (cinfo->is_decompressor) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->global_state != 0 && d->output_height != 0 && d->output_scanline >= d->output_height) return;
  }
  if (!err->truncated && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
    err->truncated = true;
    (*cinfo->err->format_message)(cinfo, err->message);
  }
}

extern "C" void onProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "the file has more than %d scans", kMaxScans);
    std::longjmp(err->jump, 2);
  }
}

void initErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = onError;
  err.pub.emit_message = onMessage;
  err.message[0] = '\0';
  err.truncated = false;
}

// The decoded picture in malloc'd memory, so that a jump leaves nothing to destroy.
struct RawPicture {
  unsigned char* pixels;  // width * height * 3
  unsigned char* row;     // one decoded row
  JDIMENSION width;
  JDIMENSION height;
  int sizeError;          // 1 when the picture is too large to decode
};

// 0 on success; otherwise `err.message` says why.
int decodeRaw(const unsigned char* data, unsigned long size, ErrorManager& err, RawPicture& out) {
  jpeg_decompress_struct cinfo;
  jpeg_progress_mgr progress;
  out.pixels = nullptr;
  out.row = nullptr;
  out.sizeError = 0;
  cinfo.err = &err.pub;
  initErrors(err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(out.pixels);
    out.pixels = nullptr;
    std::free(out.row);
    out.row = nullptr;
    return 1;
  }
  jpeg_create_decompress(&cinfo);
  progress.progress_monitor = onProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  const bool adobe = cinfo.saw_Adobe_marker;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  const std::uint64_t w = cinfo.image_width;
  const std::uint64_t h = cinfo.image_height;
  if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide || w * h > kMaxImagePixels) {
    out.width = cinfo.image_width;
    out.height = cinfo.image_height;
    out.sizeError = 1;
    jpeg_destroy_decompress(&cinfo);
    return 1;
  }
  jpeg_start_decompress(&cinfo);
  const int components = cinfo.output_components;
  out.width = cinfo.output_width;
  out.height = cinfo.output_height;
  out.pixels = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(out.width) * out.height * 3));
  out.row = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(out.width) * components));
  if (!out.pixels || !out.row) {
    std::snprintf(err.message, sizeof err.message, "there is not enough memory for the picture");
    std::longjmp(err.jump, 3);
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION y = cinfo.output_scanline;
    unsigned char* row = out.row;
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&cinfo, rows, 1);
    unsigned char* dst = out.pixels + static_cast<std::size_t>(y) * out.width * 3;
    if (!cmyk) {
      std::memcpy(dst, row, static_cast<std::size_t>(out.width) * 3);
      continue;
    }
    for (JDIMENSION x = 0; x < out.width; ++x) {
      // Adobe writes CMYK inverted (the values are 255 - ink).
      unsigned c = row[x * 4], m = row[x * 4 + 1], ye = row[x * 4 + 2], k = row[x * 4 + 3];
      if (!adobe) {
        c = 255 - c;
        m = 255 - m;
        ye = 255 - ye;
        k = 255 - k;
      }
      dst[x * 3] = static_cast<unsigned char>(c * k / 255);
      dst[x * 3 + 1] = static_cast<unsigned char>(m * k / 255);
      dst[x * 3 + 2] = static_cast<unsigned char>(ye * k / 255);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(out.row);
  out.row = nullptr;
  return 0;
}

// The encoder's output: one buffer that grows as libjpeg fills it. Plain
// data, so that a jump out of the library leaves nothing to destroy, and
// `data` is always the one live buffer, whatever grew before the jump
// (libjpeg's own memory destination keeps a stale pointer for its caller
// until the end, which an error path would free a second time).
struct GrowingDestination {
  jpeg_destination_mgr pub;  // first: libjpeg sees only this
  unsigned char* data;       // malloc'd
  std::size_t size;          // bytes allocated
  std::size_t limit;         // the most bytes it may hold
};

constexpr std::size_t kFirstOutputBytes = 16384;

GrowingDestination* destinationOf(j_compress_ptr cinfo) {
  return reinterpret_cast<GrowingDestination*>(cinfo->dest);
}

[[noreturn]] void failEncoding(j_compress_ptr cinfo, const char* why) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::snprintf(err->message, sizeof err->message, "%s", why);
  std::longjmp(err->jump, 3);
}

extern "C" void startDestination(j_compress_ptr cinfo) {
  GrowingDestination* d = destinationOf(cinfo);
  d->size = d->limit < kFirstOutputBytes ? d->limit : kFirstOutputBytes;
  d->data = static_cast<unsigned char*>(std::malloc(d->size));
  if (!d->data) failEncoding(cinfo, "there is not enough memory for the JPEG data");
  d->pub.next_output_byte = d->data;
  d->pub.free_in_buffer = d->size;
}

// Called when the buffer is full: twice the room, up to the limit.
extern "C" boolean growDestination(j_compress_ptr cinfo) {
  GrowingDestination* d = destinationOf(cinfo);
  const std::size_t used = d->size;
  const std::size_t next = d->size > d->limit / 2 ? d->limit : d->size * 2;
  if (next <= used) failEncoding(cinfo, "the JPEG data would be larger than allowed");
  auto* grown = static_cast<unsigned char*>(std::realloc(d->data, next));
  if (!grown) failEncoding(cinfo, "there is not enough memory for the JPEG data");
  d->data = grown;
  d->size = next;
  d->pub.next_output_byte = grown + used;
  d->pub.free_in_buffer = next - used;
  return TRUE;
}

extern "C" void endDestination(j_compress_ptr) {}

int encodeRaw(const unsigned char* rgb, JDIMENSION width, JDIMENSION height, int quality,
              ErrorManager& err, GrowingDestination& out) {
  jpeg_compress_struct cinfo;
  out.pub.init_destination = startDestination;
  out.pub.empty_output_buffer = growDestination;
  out.pub.term_destination = endDestination;
  out.data = nullptr;
  out.size = 0;
  cinfo.err = &err.pub;
  initErrors(err);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(out.data);
    out.data = nullptr;
    return 1;
  }
  jpeg_create_compress(&cinfo);
  cinfo.dest = &out.pub;
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);  // baseline tables
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {const_cast<unsigned char*>(rgb) +
                        static_cast<std::size_t>(cinfo.next_scanline) * width * 3};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return 0;
}

}  // namespace

RgbImage decodeJpeg(std::string_view file) {
  if (file.empty()) throw ImageError("the file is empty");
  ErrorManager err;
  RawPicture raw{};
  if (decodeRaw(reinterpret_cast<const unsigned char*>(file.data()), file.size(), err, raw) != 0) {
    if (raw.sizeError) checkImageSize(raw.width, raw.height, "JPEG picture");
    throw ImageError(std::string("the JPEG data is damaged (") + err.message + ")");
  }
  struct Free {
    unsigned char* p;
    ~Free() { std::free(p); }
  } release{raw.pixels};
  if (err.truncated) throw ImageError(std::string("the JPEG data is incomplete (") + err.message + ")");
  RgbImage image;
  image.width = raw.width;
  image.height = raw.height;
  image.rgb.assign(raw.pixels, raw.pixels + static_cast<std::size_t>(raw.width) * raw.height * 3);
  return image;
}

std::string encodeJpeg(const RgbImage& image, int quality, std::size_t maxBytes) {
  checkImageSize(image.width, image.height, "picture");
  if (image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    throw ImageError("the picture's pixels do not match its size");
  }
  if (quality < 1) quality = 1;
  if (quality > 100) quality = 100;
  ErrorManager err;
  GrowingDestination out{};
  out.limit = maxBytes;
  if (encodeRaw(image.rgb.data(), image.width, image.height, quality, err, out) != 0) {
    throw ImageError(std::string("the JPEG encoder failed (") + err.message + ")");
  }
  struct Free {
    unsigned char* p;
    ~Free() { std::free(p); }
  } release{out.data};
  return std::string(reinterpret_cast<const char*>(out.data), out.size - out.pub.free_in_buffer);
}

}  // namespace vellum
