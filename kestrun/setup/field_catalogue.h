// The processor's report field catalogue: every field code a report can show
// or range on, with its short column heading and where its value lies, and
// what each code registers in the product files' record structures.
#pragma once

#include <string_view>
#include <vector>

#include "common/product_layouts.h"
#include "common/report_family.h"

namespace kestrun::setup {

// One catalogue entry.
struct TCode {
  const char* Code;     // "A01"; docket and transaction codes carry d, t or r in front
  const char* Heading;  // short column heading; "*" breaks it into two lines
  int Offset;           // position (from 1) of the value in its record; 0 computed
  int Width;            // printed width of the column
  int Unused;           // 0 in every entry
};

inline constexpr int kCatalogueSize = 257;

// `FieldCatalogue`[index], index 1-257; any other index raises
// std::out_of_range naming it.
const TCode& FieldCatalogue(int index);
// The index (1-257) of the first entry whose code is `code` (exact), or 0.
int FindCatalogueIndex(std::string_view code);

// --- Registrations -------------------------------------------------------------------

// One field a registration adds to a product file's record structure.
struct FieldSource {
  int ProductFile;  // product file code (1 client, 2 case, 3 employee, ...)
  const char* Name;
  int Position;     // from 1
  int Width;
  vexo::common::FieldClass Class;
  int Decimals;     // packed fields: 0 (hundredths as whole numbers) except the split percentages
  int FixedIndex;   // the field's index in the structure, or -1 for the file's next free index
};

// What registering one catalogue entry adds, and which field the run-time
// entry reads its value from.
struct Registration {
  std::vector<FieldSource> Fields;
  int Bound = -1;             // index into Fields, -1 when the entry is left unbound
  bool DisplayWidth8 = false; // the entry's display width becomes 8 (dates)
};

// The run's family and the flag that takes the client code from the case
// record.
struct RegistrationContext {
  vexo::common::ReportFamily Family = vexo::common::ReportFamily::Cases;
  bool CaseBasedReport = false;
};

// Catalogue entries 128-150 (payments, adjustments, retainer transfers) read
// the billing fields of 120-127: the index they register as.
int FoldedCatalogueIndex(int index);

// The registration of catalogue entry `index` (1-257; entries 128-150 fold
// onto 120-127). Entries that register nothing give no fields. A bad index
// raises std::out_of_range.
Registration RegistrationFor(int index, const RegistrationContext& context);

}  // namespace kestrun::setup
