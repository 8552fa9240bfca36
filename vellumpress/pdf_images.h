// Images of a document: files loaded once (bitmaps, icons, JPEG pictures and
// Windows metafiles), always re-encoded as a baseline JPEG, kept under a
// small id and drawn as the image XObject /Im<id> on any page at any size.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace vellum {

// The one lock of the process around image import: the decoders and the
// encoder behind it are not used on two threads at once.
std::mutex& imageImportLock();

struct TPDFImage {
  int32_t id = 0;  // 0 for the first image; named /Im<id>
  std::string JpegData;
  int32_t ObjectNumber = 0;
  int32_t Width = 0;  // pixels of the encoded image
  int32_t Height = 0;

  // Fill the image from one kind of file at `quality` (1..100). PdfError
  // naming the file when it cannot be read or decoded; the image is then
  // unchanged.
  void LoadFromBMPFile(const std::string& fileName, int quality);
  void LoadFromJPGFile(const std::string& fileName, int quality);
  void LoadFromWMFFile(const std::string& fileName, int quality);
  void LoadFromICOFile(const std::string& fileName, int quality);

  // The image's complete object text, the JPEG bytes included: the head
  // (up to the stream's first byte), the bytes, then the tail.
  std::string PDF_Binary() const;
  std::string objectHead() const;
  static constexpr std::string_view kObjectTail = "\r\nendstream\r\nendobj\r\n";
};

// The kind of image file a name stands for, by its extension in any case:
// only ".bmp", ".wmf", ".ico" and ".jpg" are known.
enum class ImageKind { Unknown, Bmp, Wmf, Ico, Jpg };
ImageKind imageKindOf(const std::string& fileName);

// The caller's JPEG quality as the encoder takes it: its low byte, limited
// to 1..100.
int jpegQuality(int32_t requested);

}  // namespace vellum
