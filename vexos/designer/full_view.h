// View All: the whole layout as a grid of 21 columns and six rows per line,
// each field shortened to fit (FillFullView, AbbreviateViewCaption).
#pragma once

#include <functional>
#include <string>

#include "vexos/designer/design_dialogs.h"
#include "vexos/designer/design_document.h"

namespace vexo::designer {

// The caption with the grid's abbreviations ("attorney" -> "atty" ...), each
// replaced once, in their order.
std::string AbbreviateViewCaption(std::string caption);

// The grid of `document`: `caption` is the window's, `columnWidth` and
// `rowHeight` the cell size in pixels, `textWidth` the width of a text in
// the grid's font (captions wrap into the column width minus 3).
FullViewContent FillFullView(const DesignDocument& document, store::ReportFamily family, const std::string& caption,
                             int columnWidth, int rowHeight, const std::function<int(const std::string&)>& textWidth);

}  // namespace vexo::designer
