// The ties between per-cent columns and their base columns, made when a
// design is saved: the definition the designer's Save and the demo office's
// sample reports store alike.
#pragma once

#include "vexos/store/report_definition.h"

namespace vexo::store {

// Each per-cent column's base column (the printed slot whose per-cent
// position is the per-cent column's column and line) takes the per-cent
// column's range when it has none, keeps the per-cent column's designation
// and place in its range to (range_text.h), and both columns share one sort.
void ApplyPerCentTies(ReportDefinition& definition);

}  // namespace vexo::store
