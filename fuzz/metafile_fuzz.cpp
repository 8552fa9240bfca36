// The Windows metafile decoder of the PDF writer's image import: the input
// is the file, with or without its placeable header. Damaged data gives an
// ImageError, never a read outside the bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "vellumpress/image_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    vellum::decodeWmf(vexo::fuzz::AsText(data, size));
  } catch (const vellum::ImageError&) {
  }
  return 0;
}
