// The start of a report's output: the line format, the output opened on the
// sink the run line asks for (printer, PDF document, report text file), the
// report heading (page header, header comment, annotation, Sorts and Ranges
// blocks) and the first column headings.
#pragma once

#include <string>

#include "kestrun/output/print_context.h"

namespace kestrun::output {

// PrintReportHeading: before the first printed record.
void PrintReportHeading(PrintContext& ctx, PageCursor& cursor);
void StartDeviceReport(PrintContext& ctx, PageCursor& cursor);
void StartTextReport(PrintContext& ctx, PageCursor& cursor, bool& opened);

// SelectPrinterByName: the printer named on the run line, else the default.
void SelectPrinterByName(PrintContext& ctx);

// SplitHeaderComment: text before "!@#" is the comment, after it the
// annotation (its "`" marks become line breaks).
void SplitHeaderComment(std::string& comment, std::string& annotation);
// PrintWrapped: paragraphs of a text at the line width ("//" remark cut out).
void PrintWrapped(PrintContext& ctx, const std::string& text, PageCursor& cursor);

// The report's header comment and annotation (from the Communication file).
struct HeaderTexts {
  std::string Comment;
  std::string Annotation;
};
HeaderTexts ReportHeaderTexts(const PrintContext& ctx);

}  // namespace kestrun::output
