// Column captions of the designer: the long form of a catalogue caption
// (ExpandFieldCaption) and its layout in the caption rows of a column box
// (FitCaptionToColumn), measured with the box's caption font.
#pragma once

#include <string>
#include <vector>

#include "vexos/designer/text_measure.h"
#include "vexos/store/report_family.h"

namespace vexo::designer {

// Every row of a column box holds this many characters.
inline constexpr std::size_t kBoxRowWidth = 50;

// The long form of a caption (" " + label text) of catalogue entry `index`
// as the column shows it ("atty" -> "attorney", " Client" in front ...).
// Only entries 0-292 have long forms; other captions come back unchanged.
std::string ExpandFieldCaption(store::ReportFamily family, int index, const std::string& caption);

// The caption rows of a column box for `caption` of catalogue entry `index`
// (-1 for a calculated field): the expanded caption on row 0 when it is
// narrower than `textWidth`, else laid out word by word, greedily, on up to
// three rows (two for a calculated field, whose third and fourth rows
// describe its components); the last row takes whatever is left. Every row
// is padded to kBoxRowWidth; the unused rows are blank.
std::vector<std::string> FitCaptionToColumn(store::ReportFamily family, int index, const std::string& caption,
                                            const TextMeasure& measure, int textWidth);

// The caption a slot keeps of its rows: row 0 trimmed, then row 1 without
// its trailing blanks (row 1 begins with the blank between them).
std::string SlotCaptionOfRows(const std::string& row0, const std::string& row1);

}  // namespace vexo::designer
