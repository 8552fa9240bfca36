/*
 * For each in-use printed slot marked per-cent, finds the first other in-use printed slot whose
 * match column and line equal its column and line. That base slot takes the per-cent slot's range
 * when its own tied value is blank. The tie is then appended to the base's range-to, and the two
 * slots are given one sort. Slots are numbered from 1 to kPrintedSlots.
 */
#include "vexos/store/per_cent_ties.h"

#include "vexos/store/range_text.h"
#include "vexos/store/record_text.h"

namespace vexo::store {

void ApplyPerCentTies(ReportDefinition& definition) {
  constexpr int kPrinted = ReportDefinition::kPrintedSlots;
  for (int a = 1; a <= kPrinted; ++a) {
    TFld& perCent = definition.ReportFields[a];
    if (!perCent.inUse() || !perCent.PerCent) continue;
    int b = 0;
    for (int n = 1; n <= kPrinted && !b; ++n) {
      const TFld& f = definition.ReportFields[n];
      if (n != a && f.inUse() && f.MatchColumn == perCent.Column && f.MatchLine == perCent.Line) b = n;
    }
    if (!b) continue;
    TFld& base = definition.ReportFields[b];
    if (!IsBlank(perCent.RangeTo) && IsBlank(TiedRangeValue(base.RangeTo))) {
      base.RangeType = " ";
      base.Kind = perCent.Kind;
      base.DisplayWidth = perCent.DisplayWidth;
      base.RangeFrom = perCent.RangeFrom;
      base.RangeTo = perCent.RangeTo;
    }
    const std::string designation = Trim(perCent.RangeType);
    const char kind = designation.empty() ? ' ' : designation[0];
    base.RangeTo = WithPerCentTie(base.RangeTo, PerCentTie{kind, perCent.Column, perCent.Line});
    // The base's sort wins when both slots have one; otherwise the per-cent slot's sort is copied
    // to the base.
    if (base.SortOrder > 0) {
      perCent.SortOrder = base.SortOrder;
      perCent.SortType = base.SortType;
    } else if (perCent.SortOrder > 0) {
      base.SortOrder = perCent.SortOrder;
      base.SortType = perCent.SortType;
    }
  }
}

}  // namespace vexo::store
