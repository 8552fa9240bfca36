// Builds the index of the report's financial columns and their groups.
#include "kestrun/setup/financial_index.h"

#include <algorithm>

#include "kestrun/setup/range_tests.h"

namespace kestrun::setup {

namespace {

// Positions start at 1, so First == 0 marks an empty group, and Last keeps the largest position
// seen.
void extend(ColumnGroup& group, int k) {
  if (group.First == 0) group.First = k;
  group.Last = std::max(group.Last, k);
}

// Grows the array with zeros so that position k exists; position 0 is never written.
void setAt(std::vector<int>& index, int k, int value) {
  if (k >= static_cast<int>(index.size())) index.resize(static_cast<std::size_t>(k) + 1, 0);
  index.at(static_cast<std::size_t>(k)) = value;
}

}  // namespace

void ParseFFields(RunState& state) {
  FinancialColumnIndex& fi = state.Financial;
  fi = FinancialColumnIndex{};
  const UsedCodeList& list = state.UsedCodes;
  const int count = static_cast<int>(list.size());
  int fFirst = -1, fStart = 0, xFirst = -1, xStart = 0;

  for (int i = 0; i < count; ++i) {
    const std::string& code = list[static_cast<std::size_t>(i)];
    // Codes shorter than three characters take no position.
    if (code.size() < 3) continue;
    const char group = code[1];
    const char third = code[2];
    if (code[0] == 'F') {
      // fStart begins at the first F code and rises by one for each unprinted F code, so k is 1
      // for the first printed one. For example, with the first F at 4, 5 unprinted and 6 printed,
      // k = 6 - 5 + 1 = 2.
      if (fFirst < 0) fFirst = fStart = i;
      if (FieldNotPrinted(state.Setup, i)) {
        ++fStart;
        continue;
      }
      const int k = i - fStart + 1;
      setAt(fi.FIndex, k, i);
      switch (group) {
        case '1': extend(fi.F1, k); break;
        case '2': extend(fi.F2, k); break;
        case '3': extend(fi.F3, k); break;
        // F4 codes whose third character is 9 form their own group; other F4 codes join F4.
        case '4': extend(third == '9' ? fi.F49 : fi.F4, k); break;
        case '7': extend(fi.F7, k); break;
        default: break;
      }
    } else if (code[0] == 'X') {
      if (xFirst < 0) xFirst = xStart = i;
      if (FieldNotPrinted(state.Setup, i)) {
        ++xStart;
        continue;
      }
      const int k = i - xStart + 1;
      setAt(fi.XIndex, k, i);
      switch (group) {
        case '1': extend(fi.X1, k); break;
        // Several tens digits share groups: X2, X5 and X7 extend X2, and X6 and X8 below extend
        // both X4 and X3.
        case '2': case '5': case '7': extend(fi.X2, k); break;
        case '3': extend(fi.X3, k); break;
        case '4': extend(fi.X4, k); break;
        case '6': case '8': extend(fi.X4, k); extend(fi.X3, k); break;
        // Only a third character of 9 (X99) joins X1 and X3; other X9 codes join X2.
        case '9':
          if (third == '9') {
            extend(fi.X1, k);
            extend(fi.X3, k);
          } else {
            extend(fi.X2, k);
          }
          break;
        default: break;
      }
    }
  }
  // Each array holds one place per list entry from its first code on, plus one.
  if (fFirst >= 0) fi.FIndex.resize(static_cast<std::size_t>(count - fFirst + 1), 0);
  if (xFirst >= 0) fi.XIndex.resize(static_cast<std::size_t>(count - xFirst + 1), 0);
}

}  // namespace kestrun::setup
