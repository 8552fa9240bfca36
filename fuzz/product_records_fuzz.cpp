// Records of the product's data files: the first byte of the input picks
// the file kind, the rest is one record as a damaged file may hold it
// (shorter or longer than its layout). Unpacking refuses a record its
// fields do not fit with a silent abort; every field then reads as text,
// number, date and value, each conversion failing, if at all, with
// std::runtime_error.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "common/product_structures.h"
#include "fuzz/fuzz_support.h"

namespace {

template <typename Read>
void quietly(Read read) {
  try {
    read();
  } catch (const std::runtime_error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexo::common;
  static const bool ready = (vexo::fuzz::InstallQuietUi(), true);
  (void)ready;
  if (size < 1) return 0;
  static ProductLayouts layouts;
  const int kind = data[0] % static_cast<int>(FileKindTags().size());
  auto structure = layouts.CreateFileStructure(kind);
  if (!structure) return 0;
  structure->GetBuffer().assign(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    structure->UnpackRecord();
  } catch (const platform::ui::SilentAbort&) {
    return 0;
  }
  for (int index = 0; index < structure->GetFieldCount(); ++index) {
    auto field = structure->GetField(index);
    if (!field) continue;
    quietly([&] { (void)field->GetAsString(); });
    quietly([&] { (void)field->GetAsFloat(); });
    quietly([&] { (void)field->GetAsInt64(); });
    quietly([&] { (void)field->GetAsDate(); });
    quietly([&] { (void)field->GetAsVariant(); });
  }
  // Packing back refuses values that do not fit the buffer with a silent abort.
  quietly([&] { structure->PackFields(); });
  return 0;
}
