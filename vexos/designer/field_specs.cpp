#include "vexos/designer/field_specs.h"

#include "common/delphi_format.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::ReportFamily;

// "%2s" of a number, blank when it is 0.
std::string twoColumns(int value) { return common::padLeft(value == 0 ? "" : std::to_string(value), 2); }

}  // namespace

bool IsRangeSlot(const store::TFld& slot) {
  const std::string designation = store::Trim(slot.RangeType);
  if (designation == "Y") return true;
  // A field with multiple ranges holds its values in the range pairs.
  return !designation.empty() && designation != "N" && designation != "X" && !store::IsBlank(slot.Kind) &&
         (!store::IsBlank(slot.RangeTo) || slot.MultiRange);
}

std::string FieldSpec(const store::TFld& slot, ReportFamily family) {
  std::string code = slot.Code;
  if (family == ReportFamily::DocketCalendar) {
    // The docket calendar file keeps its own codes for client and case.
    if (code == "A01") code = "F03";
    if (code == "B01") code = "F04";
  }
  std::string spec = IsRangeSlot(slot) ? "R" : " ";
  spec += common::padRight(code, 3);
  spec += twoColumns(slot.Column);
  if (store::FamilyHasRowLayout(family)) {
    spec += twoColumns(slot.Line);
  } else {
    const bool narrower = slot.DisplayWidth != 0 && slot.DisplayWidth != 20 && slot.DisplayWidth < slot.Width;
    spec += twoColumns(narrower ? slot.DisplayWidth : slot.Width);
  }
  return spec + store::Trim(slot.Caption);
}

FieldSpecTable FieldSpecs(const store::ReportDefinition& definition, ReportFamily family) {
  FieldSpecTable specs;
  for (int s = 1; s <= store::ReportDefinition::kSlots; ++s) specs[s] = FieldSpec(definition.ReportFields[s], family);
  return specs;
}

}  // namespace vexo::designer
