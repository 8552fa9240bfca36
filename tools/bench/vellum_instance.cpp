// The benchmark's VELLUMPRESS object: the shared library beside the
// benchmark program, loaded as the report programs load it.
#include "tools/bench/vellum_instance.h"

#include <unistd.h>

#include <climits>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/error_info.h"

namespace bench {

platform::com::ComPtr<vellum::IPDFDocument> createVellum() {
  char self[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string folder = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string("./x");
  folder.erase(folder.rfind('/') + 1);
  platform::com::ComPtr<vellum::IPDFDocument> doc;
  platform::com::checkResult(platform::com::createInstanceFromServer(
      folder + "libvellumpress.so", vellum::CLSID_PDFDocument, vellum::IID_IPDFDocument, doc.put()));
  return doc;
}

}  // namespace bench
