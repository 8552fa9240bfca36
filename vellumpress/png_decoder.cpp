// PNG pictures (the large images of modern icons, and the metafile
// renderer's output) through libpng's simplified reader, composed over white.
#include <png.h>

#include "vellumpress/image_codecs.h"

namespace vellum {

RgbImage decodePng(std::string_view data) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) {
    throw ImageError(std::string("the PNG data is damaged (") + png.message + ")");
  }
  struct Release {
    png_image& png;
    ~Release() { png_image_free(&png); }
  } release{png};
  checkImageSize(png.width, png.height, "PNG picture");
  png.format = PNG_FORMAT_RGB;
  RgbImage image;
  image.width = png.width;
  image.height = png.height;
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&png, &white, image.rgb.data(), 0, nullptr)) {
    throw ImageError(std::string("the PNG data is damaged (") + png.message + ")");
  }
  if (image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    throw ImageError("the PNG picture does not have the size it gives");
  }
  return image;
}

}  // namespace vellum
