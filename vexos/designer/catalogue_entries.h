// The 303 built-in entries of the field catalogue as data: code text,
// caption, label place (at 120 dots per inch), field width and data kind,
// with the page and label width that each index range takes.
#pragma once

#include <array>

#include "vexos/designer/field_catalogue.h"

namespace vexo::designer {

struct BuiltInEntry {
  const char* code;
  const char* caption;
  int left;
  int top;
  int width;  // characters on the report
  char kind;  // 'C', 'N', 'D', 'T' or ' ' (text)
};

inline constexpr int kBuiltInCount = FieldCatalogue::kBuiltInLast + 1;
extern const std::array<BuiltInEntry, kBuiltInCount> kBuiltInEntries;

// The page an entry's label is made on, and the label's width.
CataloguePage BuiltInPage(int index);
int BuiltInLabelWidth(int index);

}  // namespace vexo::designer
