// The field spec strings of a run (`FieldSpecs`): one text per field slot,
// made by the run preparation from the loaded definition, from which the
// launcher writes the Communication file's range and field lines.
#pragma once

#include <string>

#include "vexos/store/report_definition.h"
#include "vexos/store/report_family.h"

namespace vexo::designer {

// Characters: 1 "R" for a range field (else a blank), 2-4 the field code,
// 5-6 the column, 7-8 the line (families c, r, m) or the width (t, d), 9 on
// the slot's caption, trimmed. Empty slots give a text too.
using FieldSpecTable = store::NumberedTable<std::string, 1, store::ReportDefinition::kSlots>;

// True when the slot counts as a range field: a range designation other
// than "X" with a data kind and a "to" value (or multiple ranges), or the
// designation "Y".
bool IsRangeSlot(const store::TFld& slot);

// The spec of one slot and of every slot of `definition`.
std::string FieldSpec(const store::TFld& slot, store::ReportFamily family);
FieldSpecTable FieldSpecs(const store::ReportDefinition& definition, store::ReportFamily family);

}  // namespace vexo::designer
