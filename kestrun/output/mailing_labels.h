// Mailing labels: the labels the line builder collected (LabelBuffer,
// positions 1..NextLabel-1) printed side by side, one label row of five
// lines and a blank line, up to three labels across.
#pragma once

#include "kestrun/output/print_context.h"

namespace kestrun::output {

struct LabelPrintState {
  // The label columns of PDF output have been turned from characters into
  // millimetres (done once, at the first label row).
  bool PdfTabsMeasured = false;
};

// PrintPendingLabels: prints the collected labels and empties the buffer.
// Text output: each label line through LabelFormat (a margin, then one
// field per label; a label line that would reach the next label is cut, so
// that the labels beside it keep their places). Printer and PDF output: each label at
// its column (LabelTabs), and a new page first when the row would not fit.
// Nothing is printed when no label was collected.
void PrintPendingLabels(PrintContext& ctx, LabelPrintState& labels, PageCursor& cursor);

// LabelLineWidth: the characters a row of labels takes on a printer or PDF
// page, from the left edge to the end of the last label column (a lone
// column is as wide as text output makes it). The page set-up fits the
// report font to it, so that every label lands on the page.
int LabelLineWidth(const setup::CommFileResults& comm);

}  // namespace kestrun::output
