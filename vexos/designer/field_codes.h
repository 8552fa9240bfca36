// Small tests on a field slot that the designer's editors share (whether
// its code is one of a list, whether it carries a range designation) and
// the hand-over of a field or its range from one slot to another.
#pragma once

#include <initializer_list>
#include <string>

#include "vexos/store/record_text.h"
#include "vexos/store/report_definition.h"

namespace vexo::designer {

inline bool CodeIn(const std::string& code, std::initializer_list<const char*> codes) {
  for (const char* c : codes)
    if (code == c) return true;
  return false;
}

inline bool CodeStartsWith(const std::string& code, const char* head) { return code.rfind(head, 0) == 0; }

// A designation other than blank and "N" (none): "I", "E", "X", "Y".
inline bool HasDesignation(const store::TFld& field) {
  const std::string d = store::Trim(field.RangeType);
  return !d.empty() && d != "N";
}

// The range a slot carries: designation, data kind, display width, from and to.
inline void TakeRange(store::TFld& to, const store::TFld& from) {
  to.RangeType = from.RangeType;
  to.Kind = from.Kind;
  to.DisplayWidth = from.DisplayWidth;
  to.RangeFrom = from.RangeFrom;
  to.RangeTo = from.RangeTo;
}

// What names the field: its code, catalogue entry and case manager codes.
inline void TakeIdentity(store::TFld& to, const store::TFld& from) {
  to.Code = from.Code;
  to.CatalogueIndex = from.CatalogueIndex;
  to.CmFileCode = from.CmFileCode;
  to.CmFieldCode = from.CmFieldCode;
  to.RightAligned = from.RightAligned;
}

}  // namespace vexo::designer
