// Column headings and widths at set-up: each field's place in the field
// catalogue (which depends on the family and the transaction subtype), its
// heading with the family's variants, its value width and the width and
// line count of its print column.
#pragma once

#include <string>

#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

// The field's catalogue place (1-257) for this run, or 0 when the catalogue
// has no entry for it.
int CataloguePlace(const RunState& state, const std::string& code);
// The catalogue code of a place ("" for 0).
std::string PlaceCode(int place);

// The heading of the field at `index` whose catalogue place is `place`.
std::string ColumnHeadingFor(const RunState& state, int index, int place);

// Sets the entry's Heading and Width and its column's width and line count.
// `maskWidth` is the amount mask width (0 for other fields).
void ApplyHeadingAndWidth(RunState& state, int index, int place, int maskWidth);

// Docket reports: the attendee slots of the attorney code field (F20) and
// the lines of the attorney name field (F21), once both are placed.
void SizeDocketAttendees(RunState& state);

}  // namespace kestrun::setup
