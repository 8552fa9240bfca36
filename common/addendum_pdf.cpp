#include "common/addendum_pdf.h"

#include <unistd.h>

#include "platform/paths/paths.h"

namespace vexo::common {

std::string AddendumMainReportPath(const std::string& pdfPath) {
  return platform::paths::join(platform::paths::parentFolder(pdfPath),
                               "." + platform::paths::fileName(pdfPath) + ".main");
}

void RemoveAddendumMainReport(const std::string& pdfPath) {
  if (pdfPath.empty()) return;
  ::unlink(AddendumMainReportPath(pdfPath).c_str());
}

}  // namespace vexo::common
