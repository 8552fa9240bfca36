// Small tests on a field slot that the designer's editors share: whether
// its code is one of a list, and whether it carries a range designation.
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

}  // namespace vexo::designer
