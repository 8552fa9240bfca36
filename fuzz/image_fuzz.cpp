// The image decoders of the PDF writer's image import: the first byte of the
// input picks the decoder (bitmap, icon, JPEG, PNG), the rest is the file.
// Damaged data gives an ImageError, never a read outside the bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "vellumpress/image_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view file = vexo::fuzz::AsText(data + 1, size - 1);
  try {
    switch (data[0] % 4) {
      case 0: vellum::decodeBmp(file); break;
      case 1: vellum::decodeIco(file); break;
      case 2: vellum::decodeJpeg(file); break;
      default: vellum::decodePng(file); break;
    }
  } catch (const vellum::ImageError&) {
  }
  return 0;
}
