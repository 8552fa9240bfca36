// A small report built directly in the run state, as set-up would leave it,
// with a print context on it: fields, sorts and breaks, rows fed to the print
// engine, and the text output read back.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/run_files/kept_main_report.h"
#include "kestrun/output/addendum_main_report.h"
#include "kestrun/output/column_headings.h"
#include "kestrun/output/print_context.h"
#include "kestrun/output/print_record.h"
#include "kestrun/output/report_start.h"
#include "kestrun/output/text_sink.h"
#include "kestrun/setup/run_state.h"
#include "tests/platform/temp_folder.h"

namespace kestrun::output::testing {

// Ends the report file as the end of a run does (a text file is put in
// place) and drops the sink.
inline void CloseReportFile(PrintContext& ctx) {
  if (auto* text = dynamic_cast<TextSink*>(ctx.Sink.get())) text->Close();
  ctx.Sink.reset();
}

inline constexpr const char* kMask15 = "###,###,##0.00 ;###,###,##0.00-";
inline constexpr const char* kMask13 = "#,###,##0.00 ;#,###,##0.00-";

struct FieldDef {
  std::string Code;
  std::string Caption;
  int Column = 0;
  int Width = 0;
  std::uint8_t Kind = setup::kValueText;
  bool Totalled = false;
  std::string Mask;
  std::string Heading;
  int Line = 1;
};

// A text field of `width` characters in `column`.
inline FieldDef Text(const std::string& code, const std::string& caption, int column, int width, int line = 1) {
  FieldDef def;
  def.Code = code;
  def.Caption = caption;
  def.Column = column;
  def.Width = width;
  def.Line = line;
  return def;
}

// An amount field (whole cents in its cell) with its mask.
inline FieldDef Amount(const std::string& code, const std::string& caption, int column, int width,
                        const std::string& mask = kMask15, bool totalled = true, const std::string& heading = "") {
  FieldDef def = Text(code, caption, column, width);
  def.Kind = setup::kValueAmount;
  def.Totalled = totalled;
  def.Mask = mask;
  def.Heading = heading;
  return def;
}

// The financial date range of a cases amount field.
inline constexpr const char* kYearFrom = "440101";  // 1 January 2024
inline constexpr const char* kYearTo = "441231";

class ReportFixture {
 public:
  explicit ReportFixture(ReportFamily family = ReportFamily::Cases) {
    run.Line.FamilyLetter = family;
    run.Line.RunDate = vexo::common::Date{2024, 1, 15};
    run.Line.OrientationCode = 'R';
    // Where a run puts a print file: a folder of its own (the fixture's
    // folder may stand as the data folder, where no report goes).
    std::filesystem::create_directories(folder / "reports");
    run.Line.OutputFileName = folder / "reports/report.txt";
    run.Line.DestinationText = "Printing to file " + run.Line.OutputFileName;
    // A Communication file's name of this report's own, which names what a
    // first run keeps for the second.
    run.Line.CommFileName = folder / ("VC" + folder.path().substr(folder.path().size() - 4) + ".txt");
    run.Page.LinesPerPage = 66;
    run.Page.PageLength = 66;
    run.Comm.ReportTitle = "Fee Summary";
    run.Comm.HeaderComment = "Year end";
    run.Control.MonthPosition = 1;
    run.Format.shortDateFormat = "MM/dd/yy";
    run.Setup.LinesPerRecord = 1;
    run.Setup.MaxLines = 1;
    run.Setup.RowBufferLines = 2;
    ctx = std::make_unique<PrintContext>(run);
  }

  // The main report a first run kept for this run (the second of its
  // print), taken as the run's set-up takes it.
  void keptMainReport(const std::string& bytes) {
    const vexo::common::KeptMainReportPlace place = MainReportPlace(run);
    vexo::common::KeepMainReport(place, bytes);
    run.Control.KeptMainReport = vexo::common::KeptMainReport::Take(place);
  }

  // Adds a report field (the next RunFields entry); returns its index.
  int field(const FieldDef& def) {
    setup::ReportSetup& s = run.Setup;
    const int index = m_fields++;
    setup::TVEXODat& f = s.RunFields.at(static_cast<std::size_t>(index));
    f.Code = def.Code;
    f.Caption = def.Caption;
    f.Heading = def.Heading.empty() ? def.Caption : def.Heading;
    f.ValueKind = def.Kind;
    f.Width = def.Width;
    f.FieldNumber = std::stoi(def.Code.substr(1, 2));
    f.PrintColumn = def.Column;
    f.PrintLine = def.Line;
    f.Totalled = def.Totalled;
    f.DisplayMask = def.Mask;
    f.PlainAmount = def.Kind == setup::kValueAmount;
    f.InvoiceBasis = 3;
    if (def.Kind == setup::kValueAmount) {
      f.FinDateFrom = kYearFrom;
      f.FinDateTo = kYearTo;
    }
    s.LastFieldIndex = index;
    if (def.Column > 0) {
      s.ColumnWidths.at(static_cast<std::size_t>(def.Column - 1)) = def.Width;
      s.ColumnLines.at(static_cast<std::size_t>(def.Column - 1)) = 1;
      s.MaxColumn = std::max(s.MaxColumn, def.Column);
      s.LinesPerRecord = std::max(s.LinesPerRecord, def.Line);
      if (def.Totalled) {
        s.TotalledColumns.at(static_cast<std::size_t>(def.Column - 1)) = true;
        s.AnyTotals = true;
      }
    }
    return index;
  }

  // The next sort slot on a field, with its break letter (as set-up registers it).
  void sortOn(int index, char letter = ' ') {
    setup::ReportSetup& s = run.Setup;
    setup::TVEXODat& f = s.RunFields.at(static_cast<std::size_t>(index));
    f.SortOrder = ++s.SortFieldCount;
    f.SortLetter = letter;
    s.SortSlots.at(static_cast<std::size_t>(s.SortFieldCount - 1)) = {f.Caption, index, f.FieldNumber, letter};
    if (letter == ' ') return;
    s.AnySortOption = true;
    if (std::string("MmonQquaYyer").find(letter) != std::string::npos) {
      f.DateGrouping = true;
      s.DateGroupEntry = index;
      s.HideDetailGrouping = std::string("mqynar").find(letter) != std::string::npos;
      s.GroupPeriod = std::string("Mmon").find(letter) != std::string::npos   ? 0
                      : std::string("Qqua").find(letter) != std::string::npos ? 1
                                                                              : 2;
    }
    if (std::string("Pounear").find(letter) != std::string::npos) {
      s.PaginateOnBreak = true;
      s.PaginateCell = {f.PrintColumn, f.PrintLine};
      s.CurrentGroupValue = std::string(1, '\0');
    }
    if (letter == 'O' || std::string("mqynar").find(letter) != std::string::npos) {
      s.SubtotalOnly = true;
    } else {
      ++s.SubtotalLevelCount;
    }
  }

  // Set-up is complete: the headings are built (as FormSow's stage does).
  void start() {
    ctx->PrepareForRun();
    BuildColumnHeadings(*ctx);
  }

  // One record: the cells of line 1 by column (amounts as whole cents).
  void row(std::initializer_list<std::pair<int, std::string>> cells) {
    ctx->RowBuffer.clearCells(ctx->RowBuffer.lineCount() - 1);
    for (const auto& [column, text] : cells) ctx->RowBuffer.at(column, 1) = text;
    if (!ctx->HeadingPrinted) PrintReportHeading(*ctx, cursor);
    PrintRecord(*ctx, cursor, run.Setup.PaginateOnBreak);
  }

  // The end-of-report call and the count line, as a finisher makes them.
  void finish(bool countLine = true) {
    PrintReportEnd(*ctx, cursor, 0, run.Setup.PaginateOnBreak);
    if (countLine && !cursor.Ending()) {
      EmitLine(*ctx, cursor, std::to_string(ctx->RecordsPrinted) + " records printed.", 0);
    }
    CloseReportFile(*ctx);
  }

  // The report text file with its line ends as LF.
  std::string text() const {
    std::ifstream in(run.Line.OutputFileName, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string bytes = buffer.str();
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
      out += bytes[i];
    }
    return out;
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::stringstream in(text());
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }

  testing_support::TempFolder folder;
  setup::RunState run;
  std::unique_ptr<PrintContext> ctx;
  PageCursor cursor;

 private:
  int m_fields = 0;
};

}  // namespace kestrun::output::testing
