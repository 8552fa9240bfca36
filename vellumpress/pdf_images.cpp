// Images: loading a file under the import lock, re-encoding it as JPEG,
// drawing it on a page and its object text.
#include "vellumpress/pdf_images.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "vellumpress/image_codecs.h"
#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_format.h"

namespace vellum {

namespace {

std::string systemReason(int error) { return std::strerror(error); }

// The whole file, read before anything is decoded. PdfError with the
// system's reason when it cannot be read.
std::string readImageFile(const std::string& fileName) {
  // O_CLOEXEC keeps the descriptor out of any program this process starts with exec.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // errno is saved before the message is built, because building the string may run library
    // calls that change errno.
    const int error = errno;
    throw PdfError("Cannot open file \"" + fileName + "\". " + systemReason(error));
  }
  // Closes the descriptor on every way out of this function, including each throw below and the
  // normal return.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // fstat on the open descriptor checks the same file that is then read, not whatever the name
  // points to later.
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    throw PdfError("Cannot read file \"" + fileName + "\". " + systemReason(error));
  }
  // Folders, pipes and devices are turned away here, since their st_size is not a byte count the
  // loop below could fill.
  if (!S_ISREG(st.st_mode)) throw PdfError("Cannot read file \"" + fileName + "\". It is not a file.");
  // The size is checked before any allocation. The message gives the limit in whole megabytes,
  // rounded down: a limit of 10485760 bytes reads "10 MB".
  if (static_cast<std::uint64_t>(st.st_size) > kMaxImageFileBytes) {
    throw PdfError("The image file \"" + fileName + "\" is too large (more than " +
                   std::to_string(kMaxImageFileBytes / (1024 * 1024)) + " MB).");
  }
  std::string bytes;
  // The buffer is sized once from fstat. A file that grows while being read is cut at that size.
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  // read may return fewer bytes than asked, so it repeats until the buffer is full or the file
  // ends.
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      throw PdfError("Cannot read file \"" + fileName + "\". " + systemReason(error));
    }
    if (n == 0) break;  // the file shrank while being read
    done += static_cast<std::size_t>(n);
  }
  // Drops the unfilled tail, so a file that shrank yields only the bytes actually read.
  bytes.resize(done);
  return bytes;
}

// Decodes the file with `decode` and keeps the JPEG of the result.
template <typename Decode>
void loadImage(TPDFImage& image, const std::string& fileName, int quality, const char* kind,
               Decode&& decode) {
  // Reading stays outside the try, so file errors keep their own PdfError text. Only ImageError
  // from decoding or encoding is reworded with the kind and the file name.
  const std::string bytes = readImageFile(fileName);
  std::string jpeg;
  RgbImage pixels;
  // Results go into locals first; the image's members change only after both steps succeed.
  try {
    pixels = decode(std::string_view(bytes));
    jpeg = encodeJpeg(pixels, quality);
  } catch (const ImageError& e) {
    throw PdfError(std::string("The ") + kind + " \"" + fileName + "\" cannot be read: " + e.what());
  }
  image.JpegData = std::move(jpeg);
  image.Width = static_cast<int32_t>(pixels.width);
  image.Height = static_cast<int32_t>(pixels.height);
}

}  // namespace

std::mutex& imageImportLock() {
  // Made when the library is loaded and gone when it is unloaded.
  static std::mutex lock;
  return lock;
}

// A dot before the last slash belongs to a folder name, so "a.b/photo" is Unknown. Only the last
// extension counts: "x.jpg.bmp" is Bmp, "X.JPG" is Jpg, and ".jpeg" is Unknown.
ImageKind imageKindOf(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  const auto slash = fileName.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return ImageKind::Unknown;
  std::string ext = fileName.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".bmp") return ImageKind::Bmp;
  if (ext == ".wmf") return ImageKind::Wmf;
  if (ext == ".ico") return ImageKind::Ico;
  if (ext == ".jpg") return ImageKind::Jpg;
  return ImageKind::Unknown;
}

int jpegQuality(int32_t requested) {
  // The unsigned cast makes the mask well defined for negative input. For example, 300 keeps 44,
  // -1 keeps 255 and becomes 100, and 256 keeps 0 and becomes 1.
  const int low = static_cast<int>(static_cast<std::uint32_t>(requested) & 0xFF);
  return low < 1 ? 1 : (low > 100 ? 100 : low);
}

// ---- TPDFImage ---------------------------------------------------------------------

void TPDFImage::LoadFromBMPFile(const std::string& fileName, int quality) {
  // The four loaders differ only in the decoder and the word used in the error message.
  loadImage(*this, fileName, quality, "bitmap", decodeBmp);
}

void TPDFImage::LoadFromJPGFile(const std::string& fileName, int quality) {
  loadImage(*this, fileName, quality, "JPEG image", decodeJpeg);
}

void TPDFImage::LoadFromWMFFile(const std::string& fileName, int quality) {
  loadImage(*this, fileName, quality, "metafile", decodeWmf);
}

void TPDFImage::LoadFromICOFile(const std::string& fileName, int quality) {
  loadImage(*this, fileName, quality, "icon", decodeIco);
}

// /Length is the JPEG byte count, which lets a reader find the stream's end. /Name /Im<id> is the
// name that DrawImage uses.
std::string TPDFImage::objectHead() const {
  std::string t;
  appendInt(t, ObjectNumber);
  t += " 0 obj\r\n<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Name /Im";
  appendInt(t, id);
  t += "\r\n/Width ";
  appendInt(t, Width);
  t += "\r\n/Height ";
  appendInt(t, Height);
  t += "\r\n/BitsPerComponent 8\r\n/ColorSpace /DeviceRGB\r\n/Length ";
  appendInt(t, static_cast<long long>(JpegData.size()));
  t += "\r\n/Filter /DCTDecode\r\n>>\r\nstream\r\n";
  return t;
}

std::string TPDFImage::PDF_Binary() const {
  std::string t = objectHead();
  t += JpegData;
  t += kObjectTail;
  return t;
}

// ---- Document and page -------------------------------------------------------------

std::optional<int32_t> TPDFDoc::ImportImage(const std::string& fileName, int32_t quality) {
  // The lock is held to the return, so decoding, id choice and object numbering all happen under
  // it.
  std::lock_guard<std::mutex> hold(imageImportLock());
  const ImageKind kind = imageKindOf(fileName);
  // An unknown extension returns nullopt without touching the file; a known kind whose file fails
  // throws PdfError from its loader.
  if (kind == ImageKind::Unknown) return std::nullopt;
  const int q = jpegQuality(quality);
  TPDFImage image;
  switch (kind) {
    case ImageKind::Bmp: image.LoadFromBMPFile(fileName, q); break;
    case ImageKind::Wmf: image.LoadFromWMFFile(fileName, q); break;
    case ImageKind::Ico: image.LoadFromICOFile(fileName, q); break;
    case ImageKind::Jpg: image.LoadFromJPGFile(fileName, q); break;
    case ImageKind::Unknown: break;
  }
  // Ids follow the list: nothing is ever removed before the document ends.
  image.id = static_cast<int32_t>(Images.size());
  // Room first, so that a failure leaves neither a number nor an image taken.
  if (Images.size() == Images.capacity()) Images.reserve(Images.size() * 2 + 4);
  // The object number is taken only after the reserve, and push_back then cannot reallocate.
  image.ObjectNumber = NextObjectNumber();
  Images.push_back(std::move(image));
  // The id is the image's index: 0 for the first image, 1 for the second.
  return Images.back().id;
}

const TPDFImage* TPDFDoc::findImage(int32_t id) const {
  // Negative ids are rejected before the cast, so the cast cannot wrap to a huge index.
  if (id < 0 || static_cast<std::size_t>(id) >= Images.size()) return nullptr;
  return &Images[static_cast<std::size_t>(id)];
}

void TPage::DrawImage(int32_t number, double x, double y, double width, double height) {
  // An id with no image draws nothing and reports nothing.
  if (!Document->findImage(number)) return;
  const double f = Document->UnitFactor;
  std::string& v = PageValue();
  // q and Q save and restore the graphics state, so the cm scaling stays within this drawing.
  v += "q ";
  appendNumber(v, f * width, 0, 2);
  v += " 0 0 ";
  appendNumber(v, f * height, 0, 2);
  v.push_back(' ');
  appendNumber(v, f * x, 0, 2);
  v.push_back(' ');
  // (x, y) is the top left corner; the matrix places the bottom left one.
  appendNumber(v, (Height / f - y) * f - height * f, 0, 2);
  v += " cm /Im";
  appendInt(v, number);
  v += " Do Q\r\n";
}

}  // namespace vellum
