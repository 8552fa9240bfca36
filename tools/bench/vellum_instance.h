// The benchmark's VELLUMPRESS object.
#pragma once

#include "platform/com/com.h"
#include "vellumpress/ipdf_document.h"

namespace bench {
platform::com::ComPtr<vellum::IPDFDocument> createVellum();
}
