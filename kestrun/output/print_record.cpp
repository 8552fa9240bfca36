// The print engine's record call.
#include "kestrun/output/print_record.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "common/constants.h"
#include "kestrun/output/group_totals.h"
#include "kestrun/output/output_file.h"
#include "kestrun/output/page_layout.h"
#include "kestrun/output/value_format.h"
#include "platform/ui/ui.h"

namespace kestrun::output {
namespace {

// The failure message engineCall shows, followed by the first-line cells of columns 1 to 3 and,
// for an output write error, that error's text.
const std::string kPrintFailedText =
    std::string("Unable to process report data for printing. ") + vexo::common::kContactWfdLine + "\r";

// True for an empty string as well; only spaces count as blank, so a line holding any other
// character is written.
bool isBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The state of one engine call. Rejected ends the pass loop and stops further case addresses,
// while Dropped only ends the line loop. Both undo the printed count, and CountAdjusted makes the
// group and merged counts drop once.
struct RecordState {
  bool Rejected = false;
  bool RejectedByFinancialRange = false;
  bool Dropped = false;
  bool Printed = false;
  bool AmountNonZero = false;
  int BreakLevel = 0;
  bool SubtotalsFirst = false;
  bool SubtotalsDone = false;
  bool SeparatorWanted = false;
  bool CountAdjusted = false;
  // Indexed by column from 1 and filled by ComputePercentColumns on the record's first row;
  // addPercentTotals never reads index 0.
  std::array<std::int64_t, kRowColumns> Percents{};
};

// Step 3: a record that must show a non-zero amount to be printed.
bool needsNonZero(const PrintContext& ctx) {
  // Rows of a second pass are never dropped for a zero amount.
  if (ctx.SecondPass) return false;
  switch (ctx.Family()) {
    case ReportFamily::RevenueAllocation: return true;
    case ReportFamily::Cases:
    case ReportFamily::Transactions: return ctx.Run.Comm.ExcludeZero;
    default: return false;
  }
}

// The per-cent values of a printed record join the report total and every
// level's running sum (after the old group's subtotal lines are out).
void addPercentTotals(PrintContext& ctx, const RecordState& r) {
  if (!ctx.Setup().HasFinancialRanges) return;
  TotalsState& t = ctx.Totals;
  // Levels are capped at kSubtotalLevels and counted from 1, so each level's running sum from 1 up
  // to the cap gets the same value.
  const int levels = std::min(ctx.Setup().SubtotalLevelCount, kSubtotalLevels);
  for (int column = 1; column <= setup::kColumnCount; ++column) {
    const std::int64_t w = r.Percents.at(static_cast<std::size_t>(column));
    if (w == 0) continue;
    t.GrandTotals.at(static_cast<std::size_t>(column)) += w;
    for (int level = 1; level <= levels; ++level) {
      t.GroupRangeTotals.at(static_cast<std::size_t>(level)).at(static_cast<std::size_t>(column)) += w;
    }
  }
}

// Step 6 (line 1 of the first pass): notes, break level, totals, amounts.
// False when the call ends here (the end of the report).
bool prepareRecord(PrintContext& ctx, RecordState& r, PageCursor& cursor, int recordCount) {
  const setup::ReportSetup& s = ctx.Setup();
  // The cursor is Ending only in a PrintReportEnd call, so notes are loaded for ordinary records
  // and not for the end call.
  const bool endCall = cursor.Ending();
  if (!endCall) {
    if (s.NotesColumn > 0 && ctx.Hooks.LoadDelinquentNotes && ctx.Hooks.LoadDelinquentNotes(ctx)) r.Rejected = true;
    if (s.CaseDescriptionColumn > 0 && ctx.Hooks.LoadCaseNotes && ctx.Hooks.LoadCaseNotes(ctx)) r.Rejected = true;
  }
  // A second pass skips break detection and totals, except in the end call.
  if (!ctx.SecondPass || endCall) {
    // With no record printed yet there is no earlier row to break against. The end call then shows
    // the no-data message and returns false, leaving the cursor Ending.
    if (ctx.RecordsPrinted > 0) {
      if (s.AnySortOption) r.BreakLevel = FindBreakLevel(ctx);
      if (endCall) {
        PrintGroupTotals(ctx, cursor, recordCount, 1);
        return false;
      }
      if (HasTotalledColumns(ctx)) AccumulateTotals(ctx);
    } else if (endCall) {
      platform::ui::showInformation(vexo::common::kNoDataText);
      return false;
    }
  }
  ConvertAmountCells(ctx, r.AmountNonZero, r.Rejected);
  return true;
}

// Step 7b-7d (line 1 of a row, not an export).
void startRow(PrintContext& ctx, RecordState& r, int pass, bool further, AddressState& address,
              PageCursor& cursor) {
  const setup::ReportSetup& s = ctx.Setup();
  // Percent columns and break handling run once per record: on the first pass and the first
  // address only.
  const bool firstRow = pass == 1 && !further;
  if (s.HasFinancialRanges && firstRow && !ctx.SecondPass) {
    bool excluded = false;
    ComputePercentColumns(ctx, excluded, r.Percents);
    if (excluded) {
      r.Rejected = true;
      r.RejectedByFinancialRange = true;
    }
  }
  if (r.BreakLevel > 0 && firstRow) {
    // Subtotal lines of the old group print before this record's first line when the group already
    // holds included rows.
    r.SubtotalsFirst = ctx.Totals.IncludedRowsInGroup != 0 && !ctx.SecondPass;
    if (ctx.LinesPerRecord == 1) cursor.SetRowsSinceSeparator(-1);
    ctx.Totals.PreparedGroupRecordCount = ctx.MergedRowCount;
  } else if (pass == 1 && s.CountColumn) {
    // Without a break, this record's merged count joins the group count. At a break it is kept in
    // PreparedGroupRecordCount instead.
    ctx.Totals.GroupRecordCount += ctx.MergedRowCount;
  }
  // This reads the previous row's RowPrintable, so it must run before the reset below.
  r.SeparatorWanted = ctx.RowPrintable && !ctx.SecondPass && !ctx.Run.Comm.MailLabels && !r.SubtotalsFirst;

  ctx.RowPrintable = false;
  if (!further) {
    // The address is reset only for a pass's first address; later case addresses keep what
    // NextCaseAddress left.
    address = AddressState{};
    if (ctx.Hooks.SelectAddressForPass) {
      ctx.Hooks.SelectAddressForPass(ctx, pass, address);
    } else {
      address.Printable = true;
    }
  }
  ctx.RowPrintable = address.Printable;
  // One count per printable address row; printRecord restores the count if the record is then
  // rejected or dropped.
  if (ctx.RowPrintable) ++ctx.RecordsPrinted;
}

// Step 10 (a line of a printed record).
void writeLine(PrintContext& ctx, RecordState& r, std::string& line, int lineNumber, int countAtEntry,
               PageCursor& cursor, bool paginate) {
  if (ctx.SecondPass) {
    if (lineNumber == 1) ctx.Hooks.WriteSecondPassRecord(ctx);
    return;
  }
  // CheckGroupFits may start a new page. The separator is spaced only while the page is unchanged,
  // so a fresh page does not open with a blank separator.
  const int page = ctx.Page.PageNumber;
  if (lineNumber == 1) {
    if (countAtEntry != 0) CheckGroupFits(ctx, cursor, paginate, ctx.RecordsPrinted);
    if (paginate && ctx.Layout.PaginateColumnWidth > 0) {
      const auto start = static_cast<std::size_t>(std::max(ctx.Layout.PaginateColumnStart - 1, 0));
      const auto width = static_cast<std::size_t>(ctx.Layout.PaginateColumnWidth);
      std::string value = ctx.GroupValueShown ? std::string() : PaginateValue(ctx, ctx.RowBuffer);
      // The value is padded or cut to the column width. The line is grown first so replace stays
      // in range: with start 10, width 5 and an 8-character line, the line becomes 15 characters
      // and characters 10 to 14 are overwritten.
      value.resize(width, ' ');
      if (line.size() < start + width) line.resize(start + width, ' ');
      line.replace(start, width, value);
    }
    if (ctx.Page.PageNumber == page && r.SeparatorWanted && !ctx.Totals.SubtotalsPending) {
      SpaceBetweenRecords(ctx, cursor);
    }
    PrintDaySeparator(ctx, cursor);
  }
  // Pending subtotal lines go out before each line of the record.
  if (ctx.Totals.SubtotalsPending) PrintSubtotalLine(ctx, cursor, 1, false);
  EmitGridLine(ctx, cursor, line, 0);
  if (paginate) ctx.Setup().CurrentGroupValue = PaginateValue(ctx, ctx.RowBuffer);
  r.Printed = true;
}

void printRecord(PrintContext& ctx, PageCursor& cursor, int recordCount, bool paginate) {
  if (ctx.Run.Line.DelimitedExport && cursor.Ending()) {
    // A data file holds records only: the end of the report adds no totals.
    cursor.ReportEnded();
    return;
  }
  const setup::ReportSetup& s = ctx.Setup();
  RecordState r;
  const int countAtEntry = ctx.RecordsPrinted;
  // Kept so that a rejected or dropped record leaves the separator count as it found it.
  const int separatorAtEntry = cursor.RowsSinceSeparator();
  ctx.GroupValueShown = false;
  ctx.PendingProducts.clear();
  const bool notes = s.NotesColumn > 0 || s.CaseDescriptionColumn > 0;
  // Capped at lineCount() - 1 because lines are numbered from 1.
  const int lines = std::min(notes ? kNotesLines : ctx.LinesPerRecord, ctx.RowBuffer.lineCount() - 1);
  const bool export_ = ctx.Run.Line.DelimitedExport;
  const bool labels = ctx.Run.Comm.MailLabels;
  // A hook count below 1 still gives one pass.
  const int passes = ctx.Hooks.AddressPassCount ? std::max(1, ctx.Hooks.AddressPassCount(ctx)) : 1;

  for (int pass = 1; pass <= passes && !r.Rejected; ++pass) {
    AddressState address;
    bool further = false;
    do {
      bool calcNonZero = false;
      for (int lineNumber = 1; lineNumber <= lines && !r.Rejected && !r.Dropped; ++lineNumber) {
        if (lineNumber == 1 && pass == 1 && !further) {
          // The end call returns here, before any line is formatted.
          if (!prepareRecord(ctx, r, cursor, recordCount)) return;
        }
        if (export_) {
          if (lineNumber == 1 && !r.Rejected && !r.Dropped) {
            const ExportOutcome outcome = ctx.Hooks.ExportRecord(ctx, cursor, pass, further, address);
            r.Rejected = r.Rejected || outcome.Rejected;
            r.Dropped = r.Dropped || outcome.Dropped;
            ctx.RowPrintable = outcome.Printable;
            if (outcome.Printable && !r.Rejected && !r.Dropped) {
              ++ctx.RecordsPrinted;
              r.Printed = true;
            }
          }
          break;
        }
        std::string& groupValue = ctx.Setup().CurrentGroupValue;
        // A group value holding a single NUL character is read as unset, and the current row's
        // value fills it.
        if (groupValue == std::string(1, '\0')) groupValue = PaginateValue(ctx, ctx.RowBuffer);
        if (lineNumber == 1) startRow(ctx, r, pass, further, address, cursor);

        std::string& text = ctx.DetailLine;
        text.clear();
        if (ctx.RowPrintable) {
          if (labels && pass == 1 && ctx.AddressIsClient) text = "C";
          bool excluded = false;
          FormatFieldValue(ctx, text, lineNumber, r.BreakLevel, r.SubtotalsFirst, calcNonZero, excluded);
          if (excluded) r.Rejected = true;
          if (lineNumber == 1 && needsNonZero(ctx) && !r.AmountNonZero && !calcNonZero) r.Dropped = true;
        }
        if (lineNumber == 1 && !r.Dropped) {
          if (r.SubtotalsFirst && !r.SubtotalsDone) {
            PrintSubtotalLine(ctx, cursor, r.BreakLevel, true);
            r.SubtotalsDone = true;
          }
          // Labels keep their six-line pitch: no blank line between passes.
          if (ctx.LinesPerRecord == 1 && !notes && !labels && passes > 1 && !further && ctx.RowPrintable &&
              !r.Rejected) {
            EmitLine(ctx, cursor, "", 0);
            cursor.SeparatorPrinted();
          }
        }
        if (ctx.RowPrintable && !isBlank(text) && !r.Rejected && !r.Dropped && !labels) {
          writeLine(ctx, r, text, lineNumber, countAtEntry, cursor, paginate);
        }
        // The group and merged counts drop once, however many lines or addresses see the
        // rejection.
        if ((r.Rejected || r.Dropped) && s.CountColumn && !r.CountAdjusted) {
          --ctx.Totals.GroupRecordCount;
          --ctx.MergedRowCount;
          r.CountAdjusted = true;
        }
      }
      // Labels are flushed once more labels are pending than fit in one row of label columns.
      if (labels && ctx.Hooks.PrintPendingLabels && ctx.NextLabel > std::max(ctx.Run.Comm.LabelColumns, 1)) {
        ctx.Hooks.PrintPendingLabels(ctx, cursor);
      }
      // Further case addresses repeat the line loop within the same pass; a rejection stops them.
      further = !r.Rejected && ctx.Hooks.NextCaseAddress && ctx.Hooks.NextCaseAddress(ctx, address);
    } while (further);
  }

  // Only a record that printed, or was rejected or dropped, is handed over as the previous row;
  // otherwise an export line is flushed.
  if (r.Printed || r.Rejected || r.Dropped) {
    // For example, a count of 5 at entry that reached 7 over two address rows goes back to 5 when
    // the record is rejected.
    if ((r.Rejected || r.Dropped) && ctx.RecordsPrinted > countAtEntry) {
      // A record that is not shown leaves the counts as they were.
      ctx.RecordsPrinted = countAtEntry;
      cursor.SetRowsSinceSeparator(separatorAtEntry);
    }
    const bool accepted = r.Printed && !r.Rejected && !r.Dropped;
    if (accepted) {
      addPercentTotals(ctx, r);
      ApplyPendingProducts(ctx);
    }
    ctx.PendingProducts.clear();
    CarryRowForward(ctx, r.Rejected, r.RejectedByFinancialRange, r.Dropped);
  } else if (export_ && ctx.Hooks.FlushExportLine) {
    ctx.Hooks.FlushExportLine(ctx, cursor);
  }
}

// A call of the engine: a record, or the end of the report (`recordCount`
// is the count its total line shows).
void engineCall(PrintContext& ctx, PageCursor& cursor, int recordCount, bool paginate) {
  // Events are pumped first so that an exit request is seen. A run that is ending returns without
  // printing, and an end call then leaves the cursor Ending.
  if (ctx.Hooks.Pump) ctx.Hooks.Pump();
  if (ctx.Hooks.Terminating && ctx.Hooks.Terminating()) return;
  try {
    if (!ctx.Prepared()) ctx.PrepareForRun();
    printRecord(ctx, cursor, recordCount, paginate);
  } catch (const std::exception& e) {
    std::string cells;
    try {
      // The cells may not exist; a failure here still shows the message, without them.
      cells = ctx.RowBuffer.at(1, 1) + "   " + ctx.RowBuffer.at(2, 1) + "  " + ctx.RowBuffer.at(3, 1);
    } catch (const std::exception&) {
    }
    // The record is not at fault when the output file cannot be written (a
    // full disk): the box says so, as the PDF output's does.
    const auto* written = dynamic_cast<const OutputWriteError*>(&e);
    platform::ui::showError(kPrintFailedText + cells + (written ? std::string("\r\r") + written->what() : ""));
    if (ctx.Hooks.Terminate) ctx.Hooks.Terminate();
  }
}

}  // namespace

// Record calls pass a count of 0, which is read only by the end call's total line.
void PrintRecord(PrintContext& ctx, PageCursor& cursor, bool paginate) { engineCall(ctx, cursor, 0, paginate); }

void PrintReportEnd(PrintContext& ctx, PageCursor& cursor, int recordCount, bool paginate) {
  // Setting Ending makes prepareRecord take the end-of-report path.
  cursor.BeginReportEnd();
  engineCall(ctx, cursor, recordCount, paginate);
}

}  // namespace kestrun::output
