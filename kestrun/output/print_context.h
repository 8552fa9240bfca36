// The print engine's state for one run: the row tables, the page and line
// layout, the column headings, the totals and the chosen output sink. It
// references the run state of set-up; several contexts may live side by side.
// Where the output stands on the page is no part of it: the page cursor
// (page_cursor.h) beside it holds that, and every call that prints takes both.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/delphi_format.h"
#include "kestrun/output/engine_hooks.h"
#include "kestrun/output/output_sink.h"
#include "kestrun/output/page_cursor.h"
#include "kestrun/setup/run_state.h"
#include "platform/com/com.h"
#include "vellumpress/ipdf_document.h"

namespace platform::printer {
class PrinterDevice;
struct DeviceCaps;
class QtPrinterDevice;
}  // namespace platform::printer

namespace kestrun::output {

// The printer layer's device, as the print engine names it.
using platform::printer::DeviceCaps;
using platform::printer::PrinterDevice;
using platform::printer::QtPrinterDevice;

inline constexpr int kRowColumns = 27;      // print columns 0-26 (0 holds hidden cells)
inline constexpr int kNotesLines = 36;      // lines of a record with a notes column
inline constexpr int kHeadingLines = 18;    // lines of the column-heading grid
inline constexpr int kSubtotalLevels = 5;
inline constexpr char kHeldMarker = '\x04';  // marks a raw amount held in PreviousRow

// Text cells of one report row, [column 0..26][line 0..lines]. Every access is
// checked; a cell outside the table raises std::out_of_range naming it.
class RowTable {
 public:
  RowTable() { resize(kNotesLines + 1); }
  // Lines 0..lines-1 exist afterwards (kept texts stay).
  void resize(int lines);
  int lineCount() const { return m_lines; }
  // Inline: the record loops reach every cell of the row for each record.
  std::string& at(int column, int line) {
    std::string& cell = m_cells[index(column, line)];
    if (line >= m_usedLines) m_usedLines = line + 1;
    m_usedColumns |= std::uint32_t{1} << column;  // 0-26, checked by index()
    return cell;
  }
  const std::string& at(int column, int line) const { return m_cells[index(column, line)]; }
  // The cells of `column`, lines 0..lines-1 (lines <= lineCount()), one after
  // the other, handed out for writing.
  std::string* columnCells(int column, int lines) {
    std::string* cells = &at(column, 0);
    if (lines > 0) at(column, lines - 1);
    return cells;
  }
  // The cells of `column`, lines 0..lineCount()-1, for reading.
  const std::string* columnCells(int column) const { return &at(column, 0); }
  // 1 + the last line whose cells were ever handed out for writing: the
  // cells of the lines after it are all empty (a row of many lines mostly
  // uses a few).
  int usedLines() const { return m_usedLines; }
  // Whether a cell of `column` was ever handed out for writing: the cells of
  // a column that never was are all empty (a report uses a few columns).
  bool columnUsed(int column) const {
    return column >= 0 && column < kRowColumns && ((m_usedColumns >> column) & 1U) != 0;
  }
  // The same for every column at once: bit n for column n.
  std::uint32_t usedColumnBits() const { return m_usedColumns; }
  // Empties every cell of columns 1-26, lines 1..lastLine.
  void clearCells(int lastLine);

 private:
  std::size_t index(int column, int line) const {
    if (column < 0 || column >= kRowColumns || line < 0 || line >= m_lines) outOfRange(column, line);
    return static_cast<std::size_t>(column * m_lines + line);
  }
  [[noreturn]] void outOfRange(int column, int line) const;
  int m_lines = 0;
  int m_usedLines = 0;
  std::uint32_t m_usedColumns = 0;   // bit n: column n
  std::vector<std::string> m_cells;  // column-major
};

// The column-heading grid: print columns 1-26 by heading lines 1-18.
class HeadingGridTable {
 public:
  std::string& at(int column, int line);
  const std::string& at(int column, int line) const;
  // The first line from the top that holds more than blanks, 0 when none.
  int firstTextLine(int column) const;
  // A stamp taken each time a cell is handed out for writing, unique in the
  // process: while a grid's stamp stands still, none of its cells changed.
  std::uint64_t writeStamp() const { return m_writeStamp; }

 private:
  static void check(int column, int line);
  std::array<std::array<std::string, kHeadingLines>, setup::kColumnCount> m_cells;
  std::uint64_t m_writeStamp = 0;
};

// The part of the page state that the device set-up adds to the run's
// (page number, lines per page and page length live in RunState::Page).
struct PageMetrics {
  double LineHeight = 1.0;  // lines for text output, pixels or millimetres for devices
  double TopMargin = 0.0;   // Y of a page's first line on a device
  // PDF output: the page width and the width of one character of the report
  // font as fitted (millimetres), so the sink can tell a line that would not
  // fit beside the report line.
  double PdfPageWidth = 0.0;
  double PdfCharWidth = 0.0;
  // PDF output: the font height (points) and character width (millimetres)
  // of the report's grid lines (column headings, detail, subtotal and total
  // lines), chosen once so that the widest of them ends inside the page: the
  // report font's where it does, else a smaller one. 0 while not chosen.
  double PdfGridFontHeight = 0.0;
  double PdfGridCharWidth = 0.0;
};

// The detail-line layout built once per run by BuildLineFormat.
struct LineLayout {
  std::string LineFormat;  // empty until the report heading has been printed
  int LineWidth = 0;
  int LineWidthAtFirstHeader = 0;
  std::string ColumnRuler;
  bool RulerNumbered = false;  // the ruler's numbers are in parentheses already
  int PaginateColumnStart = 0;  // 1-based
  int PaginateColumnWidth = 0;
  std::string PaginateUnderline;
  // The heading lines last printed and the format and grid they came from:
  // each page prints them again while both are unchanged.
  std::string HeadingFormat;
  std::vector<std::string> HeadingCells;
  std::vector<std::string> HeadingLines;
  std::uint64_t HeadingStamp = 0;  // the grid's write stamp when last compared
};

// One pair of a two-part column (A, B).
struct AmountPair {
  std::int64_t A = 0;
  std::int64_t B = 0;
};

// The accumulators behind subtotal and total lines. Levels 1-5 and columns
// 1-26 index these tables directly (index 0 unused).
struct TotalsState {
  std::array<std::array<std::int64_t, kRowColumns>, kSubtotalLevels + 1> GroupTotals{};
  std::array<std::array<AmountPair, kRowColumns>, kSubtotalLevels + 1> GroupPairTotals{};
  std::array<std::array<std::int64_t, kRowColumns>, kSubtotalLevels + 1> GroupRangeTotals{};
  std::array<std::int64_t, kRowColumns> GrandTotals{};
  std::array<std::int64_t, kRowColumns> PercentBases{};
  std::array<AmountPair, kRowColumns> GrandPairTotals{};
  // The cells of the line being built (row 0) and of its underline (row 1),
  // columns 0..HighestColumn.
  std::array<std::vector<std::string>, 2> TotalCells;
  int IncludedRowsInGroup = 0;
  bool SubtotalsPending = false;
  std::string PendingUnderline;
  int GroupRecordCount = 0;
  int PreparedGroupRecordCount = 0;  // the new group's count, taken after its subtotal lines
};

// A label being collected: its lines 1-9 (index 0 unused).
using LabelLines = std::array<std::string, 10>;

// Print cells of the client fields that mailing labels and the name join read
// (A01-A10 at 1-10, B01 at 11, T01 at 12); column -1 when not printed.
struct LabelFieldPositions {
  std::array<setup::CellPosition, 13> Cells{};
  const setup::CellPosition& Field(int n) const { return Cells.at(static_cast<std::size_t>(n)); }
};

struct PrintContext {
  explicit PrintContext(setup::RunState& run);
  ~PrintContext();
  PrintContext(const PrintContext&) = delete;
  PrintContext& operator=(const PrintContext&) = delete;

  setup::RunState& Run;
  EngineHooks Hooks;

  // --- Rows -------------------------------------------------------------------------------
  RowTable RowBuffer;
  RowTable PreviousRow;
  RowTable LoadedRow;
  int LinesPerRecord = 1;
  // The record comes from the sort work file (the print pass sets it).
  bool RowsFromWorkFile = false;
  bool SecondPass = false;          // first pass of a report sorted on totals
  bool PrintingSecondPass = false;  // the print pass reads the second sort file
  int MergedRowCount = 1;           // work-file records merged into the row
  int LoadedFoldCount = 1;          // the records the loaded work record stands for (folded files)
  std::string RateKey;              // the employee rate key the print pass set for the row
  std::string DetailLine;           // the line being printed; kept for its storage

  // --- Counters and flags ---------------------------------------------------------------
  int RecordsPrinted = 0;
  bool RowPrintable = false;
  bool GroupValueShown = false;
  std::string LastDayText;
  std::int32_t LastDayDate = 0;  // day number, 0 when none
  int GroupRecordMark = 1;
  std::optional<CaseAddressRecord> CurrentAddress;  // the case address of the row (kinds S, A, H)
  bool AddressIsClient = true;                      // the row shows the client's own address

  // --- Layout and headings ---------------------------------------------------------------
  setup::TPageState& Page;  // the run's page number, lines per page and page length
  PageMetrics Metrics;
  LineLayout Layout;
  HeadingGridTable HeadingGrid;
  std::string BillingRangeLine;
  std::string WorkRangeLine;
  std::string WindowCaption;  // the processor window's caption (the family title)
  // Client first and last name printed side by side as one name (data sources).
  bool ClientNameJoined = false;
  LabelFieldPositions LabelFields;

  // --- Totals ----------------------------------------------------------------------------
  TotalsState Totals;
  // Products of the record's product fields (calculated action 4) as
  // (column, hundredths), added to the totals once the record is known to be
  // printed and the old group's subtotal lines are out.
  std::vector<std::pair<int, std::int64_t>> PendingProducts;
  // The display masks of the amount fields taken apart, by RunFields index
  // (every money cell of every record is formatted with one): a mask is
  // taken apart again whenever its field's mask text is not the one kept.
  std::vector<std::optional<vexo::common::DecimalMask>> AmountMasks;

  // --- Labels ----------------------------------------------------------------------------
  std::vector<LabelLines> LabelBuffer;
  int NextLabel = 1;
  std::array<double, 3> LabelTabs{};  // characters, or device units for the printer

  // --- Output ----------------------------------------------------------------------------
  bool HeadingPrinted = false;
  bool TextOutputOpen = false;
  bool OutputFailed = false;  // writing or finishing the report failed: its file is not kept
  bool DeviceOutputOpen = false;
  std::string ReportTextPath;   // the report text file
  std::string ViewerArgument;   // the viewer's argument for screen output
  std::string ReportFontFile;   // the TrueType file made available to the printer
  std::unique_ptr<OutputSink> Sink;  // where EmitLine goes; chosen when the output opens
  PrinterDevice* Device = nullptr;   // the printer (and the page size of PDF output)
  PreviewTarget* Preview = nullptr;  // the window's preview of text output
  platform::com::ComPtr<vellum::IPDFDocument> PdfDocument;  // the run's PDF document
  // Creates the PDF writer object (default: class activation by its class id).
  std::function<platform::com::ComPtr<vellum::IPDFDocument>()> CreatePdfDocument;

  // --- Set-up results the engine reads ------------------------------------------------
  ReportFamily Family() const { return Run.Line.FamilyLetter; }
  setup::ReportSetup& Setup() { return Run.Setup; }
  const setup::ReportSetup& Setup() const { return Run.Setup; }
  int HighestColumn() const { return Run.Setup.MaxColumn; }
  int ColumnWidth(int column) const;
  bool HiddenColumn(int column) const;  // an operand marked "N": used, not shown

  // Sizes the row tables and the working line count from the finished set-up.
  // Called once before the first record (PrintRecord and the heading builder
  // call it when nobody did).
  void PrepareForRun();
  bool Prepared() const { return m_prepared; }

 private:
  bool m_prepared = false;
};

// The caption of the processor window for a family.
std::string ProcessorCaption(ReportFamily family);

// The line writer of the run: `text` through the sink chosen when the output
// opened, at the cursor, which moves down past it and `blankLines` blank
// lines. Raises std::runtime_error while no output is open.
void EmitLine(PrintContext& ctx, PageCursor& cursor, const std::string& text, int blankLines);
// The same for a line of the report's grid: the column ruler and headings, a
// detail line, a subtotal or total line or its rule.
void EmitGridLine(PrintContext& ctx, PageCursor& cursor, const std::string& text, int blankLines);

}  // namespace kestrun::output
