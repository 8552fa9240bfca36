// Work records turned back into printable rows, the subtotal-only pending
// row, and the row operations of the record loops.
#include <algorithm>
#include <stdexcept>

#include "common/delphi_format.h"
#include "common/file_date.h"
#include "common/qc_file_structure.h"
#include "kestrun/output/exact_math.h"
#include "kestrun/output/line_format.h"
#include "kestrun/output/print_pass.h"
#include "kestrun/output/value_format.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/text_lookups.h"
#include "kestrun/setup/work_file_layout.h"

namespace kestrun::output {

namespace {

using setup::TVEXODat;
using vexo::common::padLeft;

std::string rightTrimmed(const std::string& text) { return setup::TrimmedRight(text); }

bool isBlank(const std::string& text) { return setup::IsBlank(text); }

// The text is trimmed and an empty string reads as 0. Any '.' is rejected, as is anything
// ParseScaled refuses at 0 decimals; either case throws std::runtime_error naming `what`.
std::int64_t wholeNumber(const std::string& text, const char* what) {
  const std::string value = setup::Trimmed(text);
  auto number = vexo::common::ParseScaled(value.empty() ? "0" : value, 0, '.');
  if (!number || value.find('.') != std::string::npos) {
    throw std::runtime_error("'" + value + "' is not a valid integer value (" + what + ").");
  }
  return *number;
}

// The work field's tag is the RunFields index itself.
const TVEXODat& entryOf(const PrintContext& ctx, int tag) {
  return ctx.Setup().RunFields.at(static_cast<std::size_t>(tag));
}

int lineOf(const TVEXODat& e) { return std::max(e.PrintLine, 1); }
int lineCount(const TVEXODat& e) { return std::max(e.Lines, 1); }

// The last line of the row tables a field may fill.
int lastLineOf(const PrintContext& ctx, const TVEXODat& e) {
  return std::min(lineOf(e) + lineCount(e) - 1, ctx.RowBuffer.lineCount() - 1);
}

std::shared_ptr<vexo::common::TQCFileStructure> workStructure(const PrintContext& ctx) {
  auto work = ctx.Run.Files.Structure(setup::kSortWorkSlot);
  if (!work) throw std::runtime_error("The sort work file has no record structure.");
  return work;
}

// The work columns of the run, with their descriptors.
template <typename Visit>
void forEachWorkField(const PrintContext& ctx, Visit visit) {
  // Fields are visited in structure order, and each is paired with the layout column at the same
  // position. Null fields are skipped, and the column is null when the layout has fewer columns.
  auto work = workStructure(ctx);
  const auto& columns = ctx.Run.Work.Layout.Columns;
  for (int k = 0; k < work->GetFieldCount(); ++k) {
    auto field = work->GetField(k);
    if (!field) continue;
    const setup::WorkColumn* column =
        k < static_cast<int>(columns.size()) ? &columns.at(static_cast<std::size_t>(k)) : nullptr;
    visit(*field, column);
  }
}

void clearColumn(PrintContext& ctx, RowTable& row, const TVEXODat& e) {
  for (int line = lineOf(e); line <= lastLineOf(ctx, e); ++line) row.at(e.PrintColumn, line).clear();
}

// A negative width leaves the text whole.
std::string cutTo(const std::string& text, int width) {
  return width >= 0 && static_cast<int>(text.size()) > width ? text.substr(0, static_cast<std::size_t>(width)) : text;
}

// The value of the calculated field a report sorts on, from its stored text.
void loadCalcValue(PrintContext& ctx, RowTable& row, int n, const std::string& stored, bool valueColumn) {
  const auto& fields = ctx.Run.Calc.Fields;
  // A field number or column out of range leaves the row unchanged.
  if (n < 1 || n > static_cast<int>(fields.size())) return;
  const setup::TCalcFld& field = fields.at(static_cast<std::size_t>(n - 1));
  if (field.Column < 1 || field.Column > setup::kColumnCount) return;
  if (valueColumn) {
    // The value as the first pass printed it, exactly.
    row.at(field.Column, 1) = rightTrimmed(stored);
    return;
  }
  // A key: 10^(w-2) - 1 - the value in units of 10^-decimals.
  const int exponent = std::clamp(field.Width - 2, 0, 36);
  const Int128 units = Power10(exponent) - 1 - wholeNumber(stored, "calculated sort key");
  const ExactNumber value = ExactNumber::FromUnits(units, std::clamp(field.Decimals, 0, ExactNumber::kMaxScale));
  row.at(field.Column, 1) = FormatTexts(field.FormatShort, {value.Format(field.Mask, ctx.Run.Format)});
}

bool codeListField(const TVEXODat& e) { return e.FieldNumber == 20; }

// The description terms select transactions by their own description (F06,
// X06) in every mode, as the record loops do when they print directly; a
// group description (F05, X05) is never tested against them.
bool failsDescriptionTerms(const PrintContext& ctx, const TVEXODat& e, const std::string& description) {
  // Only transactions F06/X06 fields are tested, and only when GlobalTermFilter is set. The result
  // is true when the description does not match the terms.
  const bool transactionDescription =
      ctx.Family() == ReportFamily::Transactions && (e.Code == "F06" || e.Code == "X06");
  return transactionDescription && ctx.Run.Terms.GlobalTermFilter &&
         !setup::MatchesDescriptionTerms(ctx.Run.Terms, description);
}

// One text field of several lines (no subtotal-only merging).
void loadManyLines(PrintContext& ctx, RowTable& row, const TVEXODat& e, const std::string& stored, bool& skip,
                   int& field21Column, int& field21Lines) {
  const ReportFamily family = ctx.Family();
  const int n = e.FieldNumber;
  auto& lookups = setup::SourceLookups(ctx.Run);
  const bool omit = ctx.Setup().OmitSlashText;
  // Transaction codes starting with "C" are wrapped as stored, without first clearing the column.
  if (family == ReportFamily::Transactions && setup::StartsWith(e.Code, "C")) {
    WrapTextIntoColumn(ctx, row, stored, e.PrintColumn, lineOf(e), lineCount(e));
  } else if (n == 5 || n == 6) {
    std::string text;
    if (!setup::Trimmed(stored).empty()) {
      text = n == 5 ? LookupGroupDescription(ctx, stored) : LookupTransactionDescription(ctx, stored);
    }
    text = setup::ExpandNarrativeCodes(text, lookups.NarrativeCodes, omit);
    // A failing description sets `skip` and returns before the row is touched.
    if (failsDescriptionTerms(ctx, e, text)) {
      skip = true;
      return;
    }
    clearColumn(ctx, row, e);
    WrapTextIntoColumn(ctx, row, text, e.PrintColumn, lineOf(e), lineCount(e));
  } else if (n == 4 || n == 30 || n == 32 || n == 33) {
    WrapTextIntoColumn(ctx, row, stored, e.PrintColumn, lineOf(e), lineCount(e));
  } else if (n == 31) {
    clearColumn(ctx, row, e);
    WrapTextIntoColumn(ctx, row, setup::ExpandNarrativeCodes(stored, lookups.NarrativeCodes, omit), e.PrintColumn,
                       lineOf(e), lineCount(e));
  } else if (codeListField(e)) {
    const int perLine = std::max(ctx.Setup().AttendeeCodesPerLine, 1);
    for (int k = 0; lineOf(e) + k <= lastLineOf(ctx, e); ++k) {
      std::string& cell = row.at(e.PrintColumn, lineOf(e) + k);
      cell.clear();
      for (int j = 1; j <= perLine; ++j) {
        const int from = (k * perLine + j) * 4 - 3;
        cell += setup::FitLeft(setup::CopyOf(stored, from, 4), 4) + " ";
      }
    }
  } else if (n == 21) {
    // Field 21 keeps its text on its first line. Its column and line count are recorded so the F20
    // pass can write looked-up names there.
    row.at(e.PrintColumn, lineOf(e)) = stored;
    field21Column = e.PrintColumn;
    field21Lines = lineCount(e);
  } else if (family == ReportFamily::Cases || family == ReportFamily::RevenueAllocation) {
    // Other fields of several lines keep their text on their first line.
    row.at(e.PrintColumn, lineOf(e)) = stored;
  }
}

// A text field of one line, written over `cell` (a plain copy reuses the
// cell's storage); `skip` is set when the record fails the description terms.
void putOneLineText(PrintContext& ctx, const TVEXODat& e, const std::string& stored, bool& skip, std::string& cell) {
  const char group = e.Code.empty() ? '\0' : e.Code.front();
  // Outside the transactions family, and for codes not starting with F or X, the stored text is
  // copied as it is.
  if (ctx.Family() != ReportFamily::Transactions || (group != 'F' && group != 'X')) {
    cell = stored;
    return;
  }
  auto& lookups = setup::SourceLookups(ctx.Run);
  const bool omit = ctx.Setup().OmitSlashText;
  const int width = ctx.ColumnWidth(e.PrintColumn);
  if (e.FieldNumber == 5) {
    // The stored key is a group key (type letter and group code), never a
    // transaction's sequence: the column shows the group's description.
    if (setup::Trimmed(stored).empty()) {
      cell.clear();
      return;
    }
    const std::string text = LookupGroupDescription(ctx, stored);
    cell = cutTo(setup::ExpandNarrativeCodes(text, lookups.NarrativeCodes, omit), width);
    return;
  }
  if (e.FieldNumber == 6) {
    const std::string text = setup::Trimmed(stored).empty() ? "" : LookupTransactionDescription(ctx, stored);
    const std::string description = setup::ExpandNarrativeCodes(text, lookups.NarrativeCodes, omit);
    // The description is still written even when `skip` is set.
    skip = failsDescriptionTerms(ctx, e, description);
    cell = cutTo(description, width);
    return;
  }
  // A blank F09 shows "F".
  if (e.FieldNumber == 9 && e.Code == "F09" && setup::Trimmed(stored).empty()) {
    cell = "F";
    return;
  }
  cell = stored;
}

// A date cell written over `cell` (its storage reused: every record has one).
void putDateText(const PrintContext& ctx, const std::string& stored, std::string& cell) {
  if (isBlank(stored)) {
    cell.clear();
  } else if (ctx.SecondPass) {
    cell = stored;  // the first pass keeps file dates, which sort
  } else {
    vexo::common::FileDateToDisplayInto(cell, stored, /*quiet=*/true, ctx.Run.Format);
  }
}

std::string timeText(const PrintContext& ctx, const std::string& stored) {
  if (isBlank(stored)) return "";
  return setup::FormatTimeValue(stored, ctx.Run.Format);
}

// True when an amount of a work record is stored in the form the print
// engine reads; else it is kept as its complement (descending sorts).
bool amountAsStored(const PrintContext& ctx, const TVEXODat& e, bool subtotalOnly) {
  // Outside subtotal-only, an amount is read as stored unless it is a complement: always in the
  // printing second pass, otherwise when StoredAsComplement says so. In subtotal-only, the first
  // pass keeps non-complemented amounts, non-plain amounts and revenue-allocation amounts as
  // stored. Everything else is undone, apart from transactions F99.
  const bool complement = ctx.PrintingSecondPass || StoredAsComplement(e);
  if (!subtotalOnly) return !complement;
  if (!ctx.PrintingSecondPass) {
    if (!StoredAsComplement(e)) return true;
    if (!e.PlainAmount) return true;
    if (ctx.Family() == ReportFamily::RevenueAllocation) return true;
  }
  return ctx.Family() == ReportFamily::Transactions && e.Code == "F99";
}

// A text field of a subtotal-only report; `skip` is set when the record
// fails the description terms.
std::string summaryText(PrintContext& ctx, const TVEXODat& e, const std::string& stored, bool& skip) {
  const ReportFamily family = ctx.Family();
  auto& lookups = setup::SourceLookups(ctx.Run);
  const bool omit = ctx.Setup().OmitSlashText;
  const int width = ctx.ColumnWidth(e.PrintColumn);
  if (family == ReportFamily::Transactions && e.FieldNumber == 6) {
    // With SecondPass set, the stored text is returned unchanged.
    if (ctx.SecondPass) return stored;
    const std::string text = setup::Trimmed(stored).empty() ? "" : LookupTransactionDescription(ctx, stored);
    const std::string description = setup::ExpandNarrativeCodes(text, lookups.NarrativeCodes, omit);
    skip = failsDescriptionTerms(ctx, e, description);
    return cutTo(description, width);
  }
  if ((family == ReportFamily::RevenueAllocation || family == ReportFamily::Transactions) &&
      (e.Code == "F05" || e.Code == "X05")) {
    if (ctx.SecondPass) return stored;
    std::string text;
    if (!setup::Trimmed(stored).empty()) {
      text = LookupGroupDescription(ctx, stored);
      if (!text.empty()) text = setup::ExpandNarrativeCodes(text, lookups.NarrativeCodes, omit);
    }
    // A group description longer than the column is cut to width-3 characters plus "...". At width
    // 10, a 14-character text becomes 7 characters and "...".
    if (width >= 3 && static_cast<int>(text.size()) > width) {
      text = text.substr(0, static_cast<std::size_t>(width - 3)) + "...";
    }
    return cutTo(text, width);
  }
  return stored;
}

bool isAmount(const TVEXODat& e) { return e.ValueKind == setup::kValueAmount; }

}  // namespace

std::string UndoDescendingValue(const std::string& stored) {
  // A 45-character value is the revenue-allocation form. Only its first 15 characters are
  // complemented back; the remaining text is re-padded to 30.
  if (stored.size() == 45) {
    const std::int64_t number = wholeNumber(stored.substr(0, 15), "sort value");
    return padLeft(std::to_string(setup::kDescendingAmountBase - number), 15) + padLeft(stored.substr(15), 30);
  }
  const std::int64_t number = wholeNumber(stored, "sort value");
  // Any other value is one complemented number, padded back to its stored length. Text that is not
  // a number throws.
  return padLeft(std::to_string(setup::kDescendingAmountBase - number), stored.size());
}

void LoadSortRecordIntoRow(PrintContext& ctx, bool& skip, int loadMode) {
  skip = false;
  // Summary mode (loadMode 1) fills LoadedRow; every other mode fills RowBuffer. The fold count
  // starts at 1 for each record.
  ctx.LoadedFoldCount = 1;
  const bool summary = loadMode == 1;
  RowTable& row = summary ? ctx.LoadedRow : ctx.RowBuffer;
  const ReportFamily family = ctx.Family();
  int field21Column = 0;
  int field21Lines = 0;
  auto work = workStructure(ctx);
  const auto& columns = ctx.Run.Work.Layout.Columns;
  // A calculated sort field's value column, when the record has one, is
  // read in place of its key.
  auto hasValueColumn = [&](int tag) {
    return std::any_of(columns.begin(), columns.end(), [tag](const setup::WorkColumn& c) {
      return c.Tag == tag && c.Kind == setup::WorkColumnKind::TotalSortValue;
    });
  };

  // The descriptors are read in place (not shared): this runs for every
  // field of every record.
  for (int k = 0; k < work->GetFieldCount() && !skip; ++k) {
    const vexo::common::TFieldInfo* descriptor = work->Fields.at(static_cast<std::size_t>(k)).get();
    if (!descriptor) continue;
    const setup::WorkColumn* column =
        k < static_cast<int>(columns.size()) ? &columns.at(static_cast<std::size_t>(k)) : nullptr;
    const int tag = descriptor->GetTag();
    const std::string& stored = descriptor->GetRawValue();
    if (tag == setup::kTagFoldedCount) {
      // A blank folded count reads as 1; counts are clamped to the range 1 to 999999999.
      const std::int64_t count = isBlank(stored) ? 1 : wholeNumber(stored, "folded record count");
      ctx.LoadedFoldCount = static_cast<int>(std::clamp<std::int64_t>(count, 1, 999999999));
      continue;
    }
    if (tag == setup::kTagRecordCount) {
      // The record count is kept only in the printing second pass, in cell (0,0) of LoadedRow;
      // TakeLoadedRow copies it on.
      if (ctx.PrintingSecondPass) ctx.LoadedRow.at(0, 0) = stored;
      continue;
    }
    if (setup::IsCalcFieldTag(tag)) {
      if (!ctx.PrintingSecondPass) continue;
      const bool valueColumn = column && column->Kind == setup::WorkColumnKind::TotalSortValue;
      // A calculated key is ignored when the record also has that field's value column, which
      // holds the exact printed text.
      if (!valueColumn && hasValueColumn(tag)) continue;
      loadCalcValue(ctx, row, setup::CalcFieldOfTag(tag), stored, valueColumn);
      continue;
    }
    if (!setup::IsRunFieldTag(tag)) continue;
    const TVEXODat& e = entryOf(ctx, tag);
    // Entries whose print column is outside 1 to kColumnCount are skipped.
    if (e.PrintColumn < 1 || e.PrintColumn > setup::kColumnCount) continue;
    std::string& cell = row.at(e.PrintColumn, lineOf(e));
    switch (e.ValueKind) {
      case setup::kValueAmount:
        if (amountAsStored(ctx, e, summary)) {
          cell = stored;
        } else {
          cell = UndoDescendingValue(stored);
        }
        break;
      case setup::kValueText:
        if (summary) {
          const bool ownRule = (family == ReportFamily::Transactions && e.FieldNumber == 6) ||
                               ((family == ReportFamily::RevenueAllocation || family == ReportFamily::Transactions) &&
                                (e.Code == "F05" || e.Code == "X05"));
          // F06 and F05/X05 always take summaryText. Other texts of several lines are spread over
          // their lines, except when SecondPass is set.
          if (lineCount(e) > 1 && !ownRule && !ctx.SecondPass) {
            // Every line of a text of several lines prints in the merged row too.
            loadManyLines(ctx, row, e, stored, skip, field21Column, field21Lines);
          } else {
            cell = summaryText(ctx, e, stored, skip);
          }
        } else if ((lineCount(e) > 1 || (family == ReportFamily::DocketCalendar && codeListField(e))) &&
                   !ctx.SecondPass) {
          // A docket code list is spread out even on one line.
          loadManyLines(ctx, row, e, stored, skip, field21Column, field21Lines);
        } else {
          putOneLineText(ctx, e, stored, skip, cell);
        }
        break;
      case setup::kValueDate:
        putDateText(ctx, stored, cell);
        break;
      case setup::kValueTime:
        cell = timeText(ctx, stored);
        break;
      default:
        cell = stored;
        break;
    }
  }
  // A skipped record returns here, before the name split, the F20 lookups, the width cuts and the
  // line trimming.
  if (skip) return;

  if (ctx.ClientNameJoined) SplitNameCells(ctx, row);
  // The first-name column is exempt from the width cut below.
  const int firstNameColumn = ctx.ClientNameJoined ? ctx.LabelFields.Field(2).Column : -1;
  for (int k = 0; k < work->GetFieldCount(); ++k) {
    const vexo::common::TFieldInfo* descriptor = work->Fields.at(static_cast<std::size_t>(k)).get();
    if (!descriptor || !setup::IsRunFieldTag(descriptor->GetTag())) continue;
    const TVEXODat& e = entryOf(ctx, descriptor->GetTag());
    if (isAmount(e) || e.PrintColumn < 1 || e.PrintColumn > setup::kColumnCount) continue;
    if (e.PrintColumn == firstNameColumn) continue;
    if (!summary && field21Column > 0 && e.Code == "F20") {
      auto& lookups = setup::SourceLookups(ctx.Run);
      for (int n = 1; n <= field21Lines && lineOf(e) + n - 1 < row.lineCount() && n < row.lineCount(); ++n) {
        // An empty slot looks up the code "none", which no employee has: blanks.
        std::string name = setup::CopyOf(row.at(e.PrintColumn, lineOf(e) + n - 1), 1, 4);
        if (isBlank(name)) name = "none";
        lookups.LookupPerson(21, name);
        row.at(field21Column, n) = name;
      }
    }
    const int width = ctx.ColumnWidth(e.PrintColumn);
    std::string& cell = row.at(e.PrintColumn, lineOf(e));
    const auto end = cell.find_last_not_of(' ');
    const std::size_t shown = end == std::string::npos ? 0 : end + 1;
    // Only the first line is cut, and only when its visible text exceeds the column width; a cell
    // longer only by trailing blanks stays as it is.
    if (width >= 0 && static_cast<int>(shown) > width) cell.resize(static_cast<std::size_t>(width));
  }
  // Docket rows trim RowBuffer; transactions trim LoadedRow in summary mode and RowBuffer
  // otherwise.
  if (family == ReportFamily::DocketCalendar) TrimRowLines(ctx, 0);
  if (family == ReportFamily::Transactions) TrimRowLines(ctx, summary ? 1 : 0);
}

void TakeLoadedRow(PrintContext& ctx) {
  forEachWorkField(ctx, [&](vexo::common::TFieldInfo& field, const setup::WorkColumn*) {
    const int tag = field.GetTag();
    if (setup::IsRunFieldTag(tag)) {
      const TVEXODat& e = entryOf(ctx, tag);
      if (e.PrintColumn < 1 || e.PrintColumn > setup::kColumnCount) return;
      for (int line = lineOf(e); line <= lastLineOf(ctx, e); ++line) {
        // Every line of the field's column is copied, so blank lines in LoadedRow clear the
        // matching lines of RowBuffer.
        ctx.RowBuffer.at(e.PrintColumn, line) = ctx.LoadedRow.at(e.PrintColumn, line);
      }
    } else if (setup::IsCalcFieldTag(tag) && ctx.Family() == ReportFamily::RevenueAllocation) {
      const int n = setup::CalcFieldOfTag(tag);
      const auto& fields = ctx.Run.Calc.Fields;
      if (n < 1 || n > static_cast<int>(fields.size())) return;
      const int column = fields.at(static_cast<std::size_t>(n - 1)).Column;
      if (column >= 1 && column <= setup::kColumnCount) ctx.RowBuffer.at(column, 1) = ctx.LoadedRow.at(column, 1);
    }
  });
  if (ctx.PrintingSecondPass) ctx.RowBuffer.at(0, 0) = ctx.LoadedRow.at(0, 0);
}

bool RowDiffersFromPending(PrintContext& ctx) {
  // Docket rows always count as different and are never merged. Otherwise only text columns are
  // compared, line by line, so rows that differ only in amounts count as the same.
  bool differs = ctx.Family() == ReportFamily::DocketCalendar;
  if (!differs) {
    forEachWorkField(ctx, [&](vexo::common::TFieldInfo& field, const setup::WorkColumn*) {
      if (differs || !setup::IsRunFieldTag(field.GetTag())) return;
      const TVEXODat& e = entryOf(ctx, field.GetTag());
      if (isAmount(e) || e.PrintColumn < 1 || e.PrintColumn > setup::kColumnCount) return;
      for (int line = lineOf(e); line <= lastLineOf(ctx, e) && !differs; ++line) {
        differs = ctx.LoadedRow.at(e.PrintColumn, line) != ctx.RowBuffer.at(e.PrintColumn, line);
      }
    });
  }
  if (differs && ctx.Setup().RateLookupWanted) SetRateKeyFromRow(ctx);
  return differs;
}

void SetRateKeyFromRow(PrintContext& ctx) {
  const int wanted = ctx.Run.Sources.RateFieldNumber;
  bool done = false;
  forEachWorkField(ctx, [&](vexo::common::TFieldInfo& field, const setup::WorkColumn*) {
    if (done || !setup::IsRunFieldTag(field.GetTag())) return;
    const TVEXODat& e = entryOf(ctx, field.GetTag());
    // Only the first work field whose FieldNumber equals RateFieldNumber is used.
    if (e.FieldNumber != wanted || e.PrintColumn < 1 || e.PrintColumn > setup::kColumnCount) return;
    done = true;
    std::string& cell = ctx.RowBuffer.at(e.PrintColumn, lineOf(e));
    if (wanted == 20) {
      ctx.RateKey = vexo::common::padRight(cell, 4) + "+ ";
    } else {
      // The key is the cell's first 4 characters plus "+ ". The cell then keeps only the text from
      // position 5, up to 36 characters.
      ctx.RateKey = vexo::common::padRight(setup::CopyOf(cell, 1, 4), 4) + "+ ";
      cell = setup::CopyOf(cell, 5, 36);
    }
  });
}

void ClearRowBuffer(PrintContext& ctx) {
  if (!ctx.Prepared()) ctx.PrepareForRun();
  const setup::ReportSetup& s = ctx.Setup();
  const bool notes = s.NotesColumn > 0 || s.CaseDescriptionColumn > 0;
  // With a notes or case-description column, kNotesLines are cleared; otherwise the larger of the
  // two lines-per-record counts.
  ctx.RowBuffer.clearCells(notes ? kNotesLines : std::max(ctx.LinesPerRecord, s.LinesPerRecord));
}

void StartDirectRow(PrintContext& ctx) {
  // A run that sorts to the work file leaves the buffer as it is here.
  if (!ctx.Run.Work.SortToWorkFile) ClearRowBuffer(ctx);
}

void TrimRowLines(PrintContext& ctx, int which) {
  const RowTable& row = which == 1 ? ctx.LoadedRow : ctx.RowBuffer;
  const int most = std::min(std::max(ctx.Setup().MaxLines, 1), row.lineCount() - 1);
  ctx.LinesPerRecord = most;
  for (int line = 1; line <= most; ++line) {
    bool blank = true;
    for (int column = 1; column <= setup::kColumnCount && blank; ++column) blank = isBlank(row.at(column, line));
    if (blank) {
      ctx.LinesPerRecord = std::max(line - 1, 1);
      return;
    }
  }
}

void WrapTextIntoColumn(PrintContext& ctx, RowTable& row, const std::string& text, int column, int firstLine,
                        int lines) {
  // The usable width is one less than the column's. A width of 0, or lines below 1, leaves the row
  // unchanged.
  const std::size_t w = static_cast<std::size_t>(std::max(ctx.ColumnWidth(column) - 1, 0));
  if (w == 0 || lines < 1) return;
  const int last = std::min(firstLine + lines - 1, row.lineCount() - 1);
  // Views of the text: only the cells are written.
  const std::string_view all(text);
  std::size_t p = 0;
  for (int line = firstLine; line <= last; ++line) {
    const std::string_view piece = p < all.size() ? all.substr(p, w) : std::string_view();
    std::string& cell = row.at(column, line);
    // A blank piece clears the cell without advancing, so every later line is cleared too.
    if (setup::IsBlank(piece)) {
      cell.clear();
    } else if (piece.size() < w) {
      cell.assign(piece);
      p += piece.size();
    } else if (const auto space = piece.find_last_of(' '); space != std::string_view::npos) {
      cell.assign(piece.substr(0, space));
      p += space + 1;
    } else {
      cell.assign(piece);
      p += piece.size();
    }
  }
  const std::string_view rest = p < all.size() ? all.substr(p) : std::string_view();
  // Text left over after the last line is appended to the last cell after a blank, and the result
  // is cut back to w.
  if (!setup::IsBlank(rest) && last >= firstLine) {
    std::string& cell = row.at(column, last);
    cell = (cell + " " + std::string(rest.substr(0, w))).substr(0, w);
  }
}

}  // namespace kestrun::output
