// The benchmark's VELLUMPRESS object, made directly from the writer's core.
#include "tools/bench/vellum_instance.h"

#include "vellumpress/pdf_document.h"

namespace bench {
platform::com::ComPtr<vellum::IPDFDocument> createVellum() {
  return platform::com::ComPtr<vellum::IPDFDocument>::adopt(new vellum::TPDFDocument());
}
}  // namespace bench
