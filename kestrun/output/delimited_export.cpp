// The delimited data export.
#include "kestrun/output/delimited_export.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "kestrun/output/group_totals.h"
#include "kestrun/output/print_record.h"
#include "kestrun/output/value_format.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::output {
namespace {

bool rowFamily(const PrintContext& ctx) {
  return ctx.Family() == ReportFamily::Cases || ctx.Family() == ReportFamily::RevenueAllocation;
}

// The lines of a column the export reads: the notes columns hold their
// whole text on line 1.
int exportLines(const PrintContext& ctx, int column) {
  const setup::ReportSetup& s = ctx.Setup();
  if (column == s.NotesColumn || column == s.CaseDescriptionColumn) return 1;
  const int lines = s.ColumnLines.at(static_cast<std::size_t>(column - 1));
  return std::clamp(lines, 1, ctx.RowBuffer.lineCount() - 1);
}

bool exported(const PrintContext& ctx, int column) { return ctx.ColumnWidth(column) != 0; }

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

// A column's heading: its grid lines from the first with text down to the
// last, trimmed and joined with single blanks; a doubled double quote reads
// as one.
std::string headingOf(const PrintContext& ctx, int column) {
  std::vector<std::string> lines;
  const int first = ctx.HeadingGrid.firstTextLine(column);
  if (first > 0) {
    for (int line = first; line <= kHeadingLines; ++line) lines.push_back(setup::Trimmed(ctx.HeadingGrid.at(column, line)));
  }
  std::string text = joined(lines);
  for (auto at = text.find("\"\""); at != std::string::npos; at = text.find("\"\"", at + 1)) text.erase(at, 1);
  return text;
}

// The caption of the field printed at (column, line) of a row family report.
std::string captionAt(const PrintContext& ctx, int column, int line) {
  for (const setup::TVEXODat& field : ctx.Setup().RunFields) {
    if (!field.InUse() || field.PrintColumn != column || std::max(field.PrintLine, 1) != line) continue;
    std::string caption = setup::Trimmed(field.Caption);
    if (caption.empty()) {
      caption = field.Heading;
      std::replace(caption.begin(), caption.end(), '*', ' ');
      caption = setup::Trimmed(caption);
    }
    return caption;
  }
  return "";
}

const setup::TVEXODat* moneyEntry(const PrintContext& ctx, int index) {
  const setup::TVEXODat& field = ctx.Setup().RunFields.at(static_cast<std::size_t>(index));
  if (!field.InUse() || field.ValueKind != setup::kValueAmount || field.PrintColumn < 1) return nullptr;
  return &field;
}

std::string& moneyCell(PrintContext& ctx, const setup::TVEXODat& field) {
  return ctx.RowBuffer.at(field.PrintColumn, std::max(field.PrintLine, 1));
}

// An amount cell as a plain number: no thousands separators, a blank as
// "0", the sign in front.
void plainNumber(const PrintContext& ctx, std::string& cell) {
  const char separator = ctx.Run.Format.thousandSeparator;
  std::string text = cell;
  text.erase(std::remove(text.begin(), text.end(), separator), text.end());
  text = setup::Trimmed(text);
  if (text.empty()) text.assign(1, '0');
  MoveTrailingMinus(text);
  cell = text;
}

// Every amount cell, and every calculated column's value, as a plain number.
void plainAmounts(PrintContext& ctx) {
  for (int index = 0; index <= ctx.Setup().LastFieldIndex && index < setup::kRunFieldCount; ++index) {
    const setup::TVEXODat* field = moneyEntry(ctx, index);
    if (field) plainNumber(ctx, moneyCell(ctx, *field));
  }
  for (const setup::TCalcFld& calc : ctx.Run.Calc.Fields) {
    if (calc.Column >= 1 && calc.Column <= setup::kColumnCount) plainNumber(ctx, ctx.RowBuffer.at(calc.Column, 1));
  }
}

// A cases record without activity, when zero records are excluded.
bool dropsAsZero(PrintContext& ctx) {
  if (ctx.Family() != ReportFamily::Cases || !ctx.Run.Comm.ExcludeZero) return false;
  bool financialColumns = false;
  for (const setup::TVEXODat& field : ctx.Setup().RunFields) {
    if (field.InUse() && (field.Code[0] == 'F' || field.Code[0] == 'X')) financialColumns = true;
  }
  if (!financialColumns) return false;
  for (int index = 0; index <= ctx.Setup().LastFieldIndex && index < setup::kRunFieldCount; ++index) {
    const setup::TVEXODat* field = moneyEntry(ctx, index);
    if (!field) continue;
    const std::string text = setup::Trimmed(moneyCell(ctx, *field));
    if (HasNonZeroDigit(text) && !ctx.HiddenColumn(field->PrintColumn)) return false;
    if (text != "0.00" && text != "0") return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> ExportFields(const PrintContext& ctx) {
  std::vector<std::string> fields;
  for (int column = 1; column <= kExportColumns; ++column) {
    if (!exported(ctx, column)) continue;
    const int lines = exportLines(ctx, column);
    if (rowFamily(ctx)) {
      for (int line = 1; line <= lines; ++line) fields.push_back(setup::Trimmed(ctx.RowBuffer.at(column, line)));
    } else {
      std::vector<std::string> parts;
      for (int line = 1; line <= lines; ++line) parts.push_back(setup::Trimmed(ctx.RowBuffer.at(column, line)));
      fields.push_back(joined(parts));
    }
  }
  return fields;
}

std::vector<std::string> ExportHeaderFields(const PrintContext& ctx) {
  std::vector<std::string> fields;
  for (int column = 1; column <= kExportColumns; ++column) {
    if (!exported(ctx, column)) continue;
    const int lines = exportLines(ctx, column);
    if (rowFamily(ctx) && lines > 1) {
      for (int line = 1; line <= lines; ++line) fields.push_back(captionAt(ctx, column, line));
    } else {
      fields.push_back(headingOf(ctx, column));
    }
  }
  return fields;
}

ExportOutcome ExportRecord(PrintContext& ctx, CaseAddressState& rows, PageCursor& cursor, int pass, bool further,
                           AddressState& address) {
  const bool firstRow = pass == 1 && !further;
  // The calculated columns are values of the data file, and a report may be
  // sorted on one: they are computed as a printed line computes them.
  bool calcNonZero = false;
  if (ctx.SecondPass) {
    // The first pass of a report sorted on totals only collects records.
    if (!firstRow) return ExportOutcome{};
    EvaluateCalculatedFields(ctx, calcNonZero);
    ctx.Hooks.WriteSecondPassRecord(ctx);
    return ExportOutcome{false, false, true};
  }
  if (firstRow) {
    if (ctx.Setup().HasFinancialRanges) {
      bool excluded = false;
      std::array<std::int64_t, kRowColumns> percents{};
      ComputePercentColumns(ctx, excluded, percents);
      if (excluded) return ExportOutcome{true, false, false};
    }
    if (!EvaluateCalculatedFields(ctx, calcNonZero)) return ExportOutcome{true, false, false};
    plainAmounts(ctx);
    if (dropsAsZero(ctx)) return ExportOutcome{false, true, false};
  }
  if (!further) SelectAddressForPass(ctx, rows, pass, address);
  if (!address.Printable) return ExportOutcome{};

  const int delimiter = ctx.Run.Line.ExportDelimiter;
  const std::string line = DelimitedLine(ExportFields(ctx), delimiter);
  if (!line.empty()) {
    if (ctx.Run.Comm.ExportHeaders) {
      const std::string header = DelimitedLine(ExportHeaderFields(ctx), delimiter);
      EmitLine(ctx, cursor, header, 0);
      ctx.Run.Comm.ExportHeaders = false;
    }
    EmitLine(ctx, cursor, line, 0);
  }
  return ExportOutcome{false, false, true};
}

}  // namespace kestrun::output
