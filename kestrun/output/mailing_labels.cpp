// Mailing labels side by side.
#include "kestrun/output/mailing_labels.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "kestrun/output/device_sinks.h"
#include "kestrun/output/line_format.h"
#include "kestrun/output/page_layout.h"
#include "platform/com/bstr.h"
#include "platform/text/cp1252.h"

namespace kestrun::output {
namespace {

constexpr int kLabelLines = 5;
constexpr int kLabelRowLines = kLabelLines + 1;
constexpr int kLoneLabelWidth = 72;  // the one label column of text output

// The line of label `label` (1-based), "" when the label was not collected.
std::string labelLine(const PrintContext& ctx, int label, int line) {
  const auto at = static_cast<std::size_t>(label);
  if (label >= ctx.NextLabel || at >= ctx.LabelBuffer.size()) return "";
  return ctx.LabelBuffer.at(at).at(static_cast<std::size_t>(line));
}

// A label line that would reach the next label is cut one character before
// it, so that a blank always parts two labels (width 0: no limit).
std::string cut(const std::string& text, int width) {
  const auto room = static_cast<std::size_t>(std::max(width - 1, 1));
  return width > 0 && text.size() > room ? text.substr(0, room) : text;
}

// The characters label `label` has before the next label's column starts (0:
// no limit), from the label columns of the system options.
int deviceLabelWidth(const PrintContext& ctx, int label, int columns) {
  if (label >= columns) return 0;
  const auto& tabs = ctx.Run.Comm.LabelTabs;
  return tabs.at(static_cast<std::size_t>(label)) - tabs.at(static_cast<std::size_t>(label - 1));
}

// PDF output places text in millimetres: the label columns, held in
// characters, become millimetres by the width of one character of the
// report font (as the printer's become pixels at its page set-up).
void measurePdfTabs(PrintContext& ctx, LabelPrintState& labels) {
  if (labels.PdfTabsMeasured) return;
  if (!ctx.PdfDocument) throw std::runtime_error("The PDF document of the report has not been created.");
  double width = 0;
  platform::com::Bstr a(platform::text::cp1252ToUtf16("A"));
  CheckPdf(ctx.PdfDocument->GetTextBoxWidth(a.in(), &width));
  for (double& tab : ctx.LabelTabs) tab *= width;
  labels.PdfTabsMeasured = true;
}

void printTextRow(PrintContext& ctx, int columns, PageCursor& cursor) {
  const setup::CommFileResults& comm = ctx.Run.Comm;
  if (comm.LabelFormat.empty()) throw std::runtime_error("The label columns of this run are not set.");
  for (int line = 1; line <= kLabelLines; ++line) {
    std::vector<std::string> texts{""};  // the margin
    for (int label = 1; label <= columns; ++label) {
      const bool last = label == columns;
      const auto at = static_cast<std::size_t>(label);
      const int width = !last && at < comm.LabelFieldWidths.size() ? comm.LabelFieldWidths.at(at) : 0;
      texts.push_back(cut(labelLine(ctx, label, line), width));
    }
    EmitLine(ctx, cursor, FormatTexts(comm.LabelFormat, texts), 0);
  }
}

void printDeviceRow(PrintContext& ctx, int columns, PageCursor& cursor) {
  for (int line = 1; line <= kLabelLines; ++line) {
    for (int label = 1; label <= columns; ++label) {
      cursor.SetX(ctx.LabelTabs.at(static_cast<std::size_t>(label - 1)));
      const bool last = label == columns;
      EmitLine(ctx, cursor, cut(labelLine(ctx, label, line), deviceLabelWidth(ctx, label, columns)), last ? 0 : -1);
    }
  }
}

}  // namespace

int LabelLineWidth(const setup::CommFileResults& comm) {
  const int columns = std::clamp(comm.LabelColumns, 1, 3);
  const int last = comm.LabelTabs.at(static_cast<std::size_t>(columns - 1));
  const int width =
      columns == 1 ? kLoneLabelWidth : last - comm.LabelTabs.at(static_cast<std::size_t>(columns - 2));
  return std::max(last, 0) + std::max(width, 1);
}

void PrintPendingLabels(PrintContext& ctx, LabelPrintState& labels, PageCursor& cursor) {
  if (ctx.NextLabel <= 1) {
    ctx.NextLabel = 1;
    return;
  }
  const int columns = std::clamp(ctx.Run.Comm.LabelColumns, 1, 3);
  const bool device = ctx.Sink ? ctx.Sink->Kind() != SinkKind::Text : ctx.Run.Line.DeviceOutput;
  const double savedX = cursor.X();
  if (device) {
    if (ctx.Sink && ctx.Sink->Kind() == SinkKind::Pdf) measurePdfTabs(ctx, labels);
    // A row of labels is never split over two pages.
    EnsureRoom(ctx, cursor, kLabelRowLines);
    printDeviceRow(ctx, columns, cursor);
  } else {
    printTextRow(ctx, columns, cursor);
  }
  for (LabelLines& label : ctx.LabelBuffer) label.fill(std::string());
  // The line after the row, and what follows, start at the margin again.
  cursor.SetX(savedX);
  EmitLine(ctx, cursor, "", 0);
  ctx.NextLabel = 1;
}

}  // namespace kestrun::output
