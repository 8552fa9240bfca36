// The print engine's state for one run.
#include "kestrun/output/print_context.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "kestrun/output/output_sink.h"
#include "platform/printer/printer_device.h"
#include "platform/com/activation.h"
#include "platform/com/error_info.h"

namespace kestrun::output {
namespace {

std::string cellName(int column, int line) {
  return "[" + std::to_string(column) + "][" + std::to_string(line) + "]";
}

}  // namespace

// --- RowTable ------------------------------------------------------------------------------

void RowTable::resize(int lines) {
  // At least one line always exists. An unchanged count returns at once, keeping every cell in
  // place.
  if (lines < 1) lines = 1;
  if (lines == m_lines) return;
  // Cells are stored column-major at column × lines + line, so a new line count moves every
  // column. For example, going from 37 to 40 lines moves cell (2,5) from 79 to 85. Lines past the
  // new count are dropped.
  std::vector<std::string> cells(static_cast<std::size_t>(kRowColumns * lines));
  for (int column = 0; column < kRowColumns; ++column) {
    for (int line = 0; line < std::min(lines, m_lines); ++line) {
      cells[static_cast<std::size_t>(column * lines + line)] =
          std::move(m_cells[static_cast<std::size_t>(column * m_lines + line)]);
    }
  }
  m_cells = std::move(cells);
  m_lines = lines;
  // The used-line mark must not point past the table once it has shrunk.
  m_usedLines = std::min(m_usedLines, lines);
}

void RowTable::outOfRange(int column, int line) const {
  throw std::out_of_range("The row has no cell " + cellName(column, line) + " (columns 0-26, lines 0-" +
                          std::to_string(m_lines - 1) + ").");
}

void RowTable::clearCells(int lastLine) {
  // The lines never used are empty already.
  lastLine = std::min({lastLine, m_lines - 1, m_usedLines - 1});
  for (int column = 1; column < kRowColumns; ++column) {
    for (int line = 1; line <= lastLine; ++line) at(column, line).clear();
  }
}

// --- HeadingGridTable ------------------------------------------------------------------------

void HeadingGridTable::check(int column, int line) {
  // Heading cells are 1-based, unlike RowTable.
  if (column < 1 || column > setup::kColumnCount || line < 1 || line > kHeadingLines) {
    throw std::out_of_range("The column headings have no cell " + cellName(column, line) +
                            " (columns 1-26, lines 1-18).");
  }
}

std::string& HeadingGridTable::at(int column, int line) {
  check(column, line);
  // One process-wide atomic counter serves every grid, so no two grids ever share a stamp. Any
  // non-const access advances it, even when the caller only reads.
  static std::atomic<std::uint64_t> lastStamp{0};
  m_writeStamp = ++lastStamp;
  return m_cells[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(line - 1)];
}

const std::string& HeadingGridTable::at(int column, int line) const {
  check(column, line);
  return m_cells[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(line - 1)];
}

int HeadingGridTable::firstTextLine(int column) const {
  for (int line = 1; line <= kHeadingLines; ++line) {
    // A line that is empty or holds only spaces counts as blank.
    if (at(column, line).find_first_not_of(' ') != std::string::npos) return line;
  }
  return 0;
}

// --- PrintContext ----------------------------------------------------------------------------

std::string ProcessorCaption(ReportFamily family) { return "QUILLCASTOR " + vexo::common::FamilyCaption(family); }

// Page refers to the run's own page state, so page numbers written here are visible to the run.
// The PDF factory can be replaced before SetupPageMetrics calls it.
PrintContext::PrintContext(setup::RunState& run) : Run(run), Page(run.Page) {
  CreatePdfDocument = [] {
    platform::com::ComPtr<vellum::IPDFDocument> document;
    platform::com::checkResult(
        platform::com::createInstance(vellum::CLSID_PDFDocument, vellum::IID_IPDFDocument, document.put()));
    return document;
  };
}

PrintContext::~PrintContext() = default;

int PrintContext::ColumnWidth(int column) const {
  // Column numbers outside 1 to kColumnCount give width 0 rather than throwing.
  if (column < 1 || column > setup::kColumnCount) return 0;
  return Run.Setup.ColumnWidths.at(static_cast<std::size_t>(column - 1));
}

bool PrintContext::HiddenColumn(int column) const {
  // Out-of-range columns read as not hidden.
  if (column < 1 || column > setup::kColumnCount) return false;
  return Run.Calc.HiddenOperand.at(static_cast<std::size_t>(column - 1));
}

void PrintContext::PrepareForRun() {
  const setup::ReportSetup& s = Run.Setup;
  // The tables take the largest of these needs; for example MaxLines 40 gives 42 lines when it is
  // the largest.
  const int lines = std::max({kNotesLines + 1, s.RowBufferLines + 1, s.MaxLines + 2, s.LinesPerRecord + 2});
  RowBuffer.resize(lines);
  PreviousRow.resize(lines);
  LoadedRow.resize(lines);
  const ReportFamily family = Run.Line.FamilyLetter;
  // For docket calendar and transaction reports a record spans MaxLines lines; every other family
  // uses LinesPerRecord. Both are at least 1.
  LinesPerRecord = (family == ReportFamily::DocketCalendar || family == ReportFamily::Transactions)
                       ? std::max(1, s.MaxLines)
                       : std::max(1, s.LinesPerRecord);
  if (WindowCaption.empty()) WindowCaption = ProcessorCaption(family);
  // The label tabs are copied in characters; for printer output FitFontToWidth later scales them
  // to pixels.
  for (int i = 0; i < 3; ++i) LabelTabs.at(static_cast<std::size_t>(i)) = Run.Comm.LabelTabs.at(static_cast<std::size_t>(i));
  // Total cells cover columns 0 to MaxColumn; a negative MaxColumn still leaves one cell.
  const std::size_t cells = static_cast<std::size_t>(std::max(s.MaxColumn, 0)) + 1;
  for (auto& row : Totals.TotalCells) row.assign(cells, std::string());
  PendingProducts.clear();
  m_prepared = true;
}

void EmitLine(PrintContext& ctx, PageCursor& cursor, const std::string& text, int blankLines) {
  // Lines can be written only after the output is opened and a sink has been chosen.
  if (!ctx.Sink) throw std::runtime_error("The report output has not been opened.");
  ctx.Sink->EmitLine(text, cursor, blankLines);
}

void EmitGridLine(PrintContext& ctx, PageCursor& cursor, const std::string& text, int blankLines) {
  if (!ctx.Sink) throw std::runtime_error("The report output has not been opened.");
  ctx.Sink->EmitGridLine(text, cursor, blankLines);
}

}  // namespace kestrun::output
