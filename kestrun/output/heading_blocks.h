// The Sorts and Ranges blocks of the report heading: how the report was
// ordered (sort fields and their break kinds) and selected (each range with
// its sense and limits, then the description-term filters).
#pragma once

#include <string>

#include "kestrun/output/print_context.h"

namespace kestrun::output {

void PrintSortsBlock(PrintContext& ctx, PageCursor& cursor);
void PrintRangesBlock(PrintContext& ctx, PageCursor& cursor);

// The line of one sort slot: the caption padded to `width` and its break kind,
// shortened by runs of three blanks while longer than the line width.
void FormatSortLine(const PrintContext& ctx, std::string& text, const setup::SortSlot& slot, int width);
// The break kind of a slot's letter ("(Subtotal)" ...), "" for none.
void BreakCodeText(const setup::SortSlot& slot, std::string& text);
// "(column n" becomes "(column m)" with m counting printed columns only.
void RenumberColumn(const PrintContext& ctx, std::string& text);

}  // namespace kestrun::output
