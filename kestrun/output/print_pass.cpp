// The print pass over the sort work file, and the description lookups of
// its transaction rows.
#include "kestrun/output/print_pass.h"

#include <algorithm>
#include <stdexcept>

#include "common/constants.h"
#include "common/delphi_format.h"
#include "common/qc_file_structure.h"
#include "kestrun/output/group_totals.h"
#include "kestrun/output/print_record.h"
#include "platform/printer/printer_device.h"
#include "platform/recordengine/btrieve_call.h"
#include "kestrun/output/report_start.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"
#include "platform/ui/ui.h"

namespace kestrun::output {

namespace {

using setup::sources::kCodeTableSlot;
using setup::sources::kTransactionDescriptionSlot;

using vexo::common::find_mode::kEqual;
using vexo::common::find_mode::kGreaterOrEqual;
constexpr int kGroupKey = 1;

// Bytes first..first+count-1 (from 1) of a record padded with blanks to
// `count` (FitLeft of CopyOf), without a copy where the record holds them
// all: a description lookup compares and takes every line this way. The
// view lasts until the next call.
std::string_view fitLeftView(const std::string& record, int first, int count) {
  const auto from = static_cast<std::size_t>(first - 1), size = static_cast<std::size_t>(count);
  if (record.size() >= from + size) return std::string_view(record).substr(from, size);
  thread_local std::string padded;
  padded = setup::FitLeft(setup::CopyOf(record, first, count), count);
  return padded;
}

bool terminating(PrintContext& ctx) { return ctx.Hooks.Terminating && ctx.Hooks.Terminating(); }

void pump(PrintContext& ctx) {
  if (ctx.Hooks.Pump) ctx.Hooks.Pump();
}

// Step 3.4: the loaded record's amounts join the pending row; without a
// loaded row, the pending row's amounts take the form a join gives them (a
// folded work record, which stands for records already joined).
void joinLoadedRow(PrintContext& ctx, const RowTable* loadedRow) {
  const setup::ReportSetup& s = ctx.Setup();
  for (int index = 0; index <= s.LastFieldIndex && index < setup::kRunFieldCount; ++index) {
    const setup::MergedCellRule rule = setup::MergedCellRuleOf(s, index, ctx.PrintingSecondPass);
    if (rule == setup::MergedCellRule::KeepFirst) continue;
    const setup::TVEXODat& e = s.RunFields.at(static_cast<std::size_t>(index));
    const int line = std::max(e.PrintLine, 1);
    std::string& pending = ctx.RowBuffer.at(e.PrintColumn, line);
    const std::string loaded = loadedRow ? loadedRow->at(e.PrintColumn, line) : std::string();
    if (rule == setup::MergedCellRule::Sum) {
      pending = std::to_string(CellInteger(pending, e.PrintColumn, line) + CellInteger(loaded, e.PrintColumn, line));
    } else {
      auto half = [&](const std::string& cell, std::size_t at) {
        return CellInteger(at < cell.size() ? cell.substr(at, 15) : std::string(), e.PrintColumn, line);
      };
      pending = vexo::common::padLeft(std::to_string(half(pending, 0) + half(loaded, 0)), 15) +
                vexo::common::padLeft(std::to_string(half(pending, 15) + half(loaded, 15)), 15);
    }
  }
}

void absorbLoadedRow(PrintContext& ctx) { joinLoadedRow(ctx, &ctx.LoadedRow); }

// The closing steps of a pass (not after a first pass of a report sorted on
// totals, whose output stays open for the second).
void closePass(PrintContext& ctx, Delivery& delivery, PageCursor& cursor) {
  ctx.Run.Work.SortToWorkFile = true;
  ctx.RowsFromWorkFile = false;
  if (!ctx.TextOutputOpen) return;
  try {
    CloseTextOutput(ctx, delivery, cursor);
  } catch (const std::exception& e) {
    throw platform::ui::SilentAbort(e.what());
  }
}

class PassRun {
 public:
  PassRun(PrintContext& ctx, Delivery& delivery, PrintPassOptions& options, PageCursor& cursor)
      : m_ctx(ctx), m_delivery(delivery), m_options(options), m_cursor(cursor) {}

  void run();

 private:
  int freshCount() const { return m_options.CountFromZero ? 0 : 1; }
  void printRecord() { PrintRecord(m_ctx, m_cursor, m_ctx.Setup().PaginateOnBreak); }
  void printPending();
  void takeLoaded();
  bool records();
  void end();

  PrintContext& m_ctx;
  Delivery& m_delivery;
  PrintPassOptions& m_options;
  PageCursor& m_cursor;
  int m_mergedSum = 0;  // records merged into the rows printed so far
  bool m_pending = false;
};

// Steps 3.3 and 3.5: the pending row with its record count.
void PassRun::printPending() {
  PrintContext& ctx = m_ctx;
  std::string countText;
  if (ctx.PrintingSecondPass) {
    countText = ctx.RowBuffer.at(0, 0);
    const std::string trimmed = setup::Trimmed(countText);
    ctx.MergedRowCount = trimmed.empty() ? 0 : static_cast<int>(CellInteger(trimmed, 0, 0));
  } else {
    countText = vexo::common::padLeft(std::to_string(ctx.MergedRowCount), setup::kRecordCountWidth);
  }
  if (ctx.Setup().CountColumn && ctx.HighestColumn() >= 1) ctx.RowBuffer.at(ctx.HighestColumn(), 1) = countText;
  // The pending row prints all its own lines (the loader counted the lines
  // of the record loaded after it).
  if (ctx.Family() == ReportFamily::Transactions || ctx.Family() == ReportFamily::DocketCalendar) TrimRowLines(ctx, 0);
  printRecord();
}

// The loaded row becomes the pending row; a folded record brings the count
// and the amount form of the records it stands for.
void PassRun::takeLoaded() {
  TakeLoadedRow(m_ctx);
  if (m_ctx.LoadedFoldCount <= 1) return;
  m_ctx.MergedRowCount += m_ctx.LoadedFoldCount - 1;
  joinLoadedRow(m_ctx, nullptr);
}

// Step 2: the records of the work file; false when Exit stopped the pass.
bool PassRun::records() {
  PrintContext& ctx = m_ctx;
  auto& files = ctx.Run.Files;
  auto work = ctx.Run.Files.Structure(setup::kSortWorkSlot);
  const bool summary = ctx.Setup().SubtotalOnly;
  while (!work->GetEof()) {
    bool skip = false;
    LoadSortRecordIntoRow(ctx, skip, summary ? 1 : 0);
    if (!skip && !summary) {
      printRecord();
    } else if (!skip) {
      if (!m_pending) {
        takeLoaded();
        m_pending = true;
      } else if (RowDiffersFromPending(ctx)) {
        printPending();
        m_mergedSum += ctx.MergedRowCount;
        ctx.MergedRowCount = freshCount();
        takeLoaded();
      } else {
        ctx.MergedRowCount += ctx.LoadedFoldCount;
        absorbLoadedRow(ctx);
      }
    }
    pump(ctx);
    if (terminating(ctx)) return false;
    work->GetNext(files);
  }
  if (summary && m_pending) {
    if (ctx.Setup().RateLookupWanted) SetRateKeyFromRow(ctx);
    printPending();
  }
  return true;
}

// Step 4: the end of the output.
void PassRun::end() {
  PrintContext& ctx = m_ctx;
  const setup::RunState& s = ctx.Run;
  const bool summary = ctx.Setup().SubtotalOnly;
  if (s.Comm.MailLabels && ctx.Hooks.PrintPendingLabels && ctx.NextLabel > 1) {
    ctx.Hooks.PrintPendingLabels(ctx, m_cursor);
  }
  if (s.Line.DelimitedExport) {
    ctx.Run.Control.RecordsCounted = ctx.RecordsPrinted;
    return;
  }
  if (summary) m_mergedSum += ctx.MergedRowCount;
  if (s.Work.SecondPass) return;  // the second pass prints the totals
  // The total line's record count: the records merged into the rows, else
  // the rows printed.
  const int count = summary ? m_mergedSum : ctx.RecordsPrinted;
  if (!summary || m_pending) PrintReportEnd(ctx, m_cursor, count, ctx.Setup().PaginateOnBreak);
  if (m_options.BlankBeforeCount || summary) EmitLine(ctx, m_cursor, "", 0);
  EndReportOutput(ctx, m_delivery, ctx.RecordsPrinted, m_cursor, PdfReaderStart::Start);
}

void PassRun::run() {
  PrintContext& ctx = m_ctx;
  setup::RunState& s = ctx.Run;
  if (!ctx.Prepared()) ctx.PrepareForRun();
  ctx.RecordsPrinted = 0;
  m_cursor.SetRowsSinceSeparator(ctx.PrintingSecondPass ? -1 : 0);
  auto& files = s.Files;
  auto work = files.Structure(setup::kSortWorkSlot);
  if (!work || !files.BtrIsOpen(setup::kSortWorkSlot)) throw std::runtime_error("The sort work file is not open.");
  files.BtrSetIndex(setup::kSortWorkSlot, 0);
  ctx.MergedRowCount = freshCount();
  m_mergedSum = 0;
  s.Work.SortToWorkFile = false;
  ctx.RowsFromWorkFile = true;
  ctx.SecondPass = s.Work.SecondPass;
  if (!s.Setup.HasFinancialRanges) {
    ctx.Totals.GrandTotals.fill(0);
    ctx.Totals.GrandPairTotals.fill(AmountPair{});
  }
  bool firstPassDone = false;
  try {
    work->SetAutoUnpack(true);
    work->GetFirst(files);
    if (work->GetEof()) {
      platform::ui::showInformation(vexo::common::kNoDataText);
      if (ctx.Device && ctx.Device->Printing()) ctx.Device->Abort();
    } else {
      if (!ctx.HeadingPrinted) PrintReportHeading(ctx, m_cursor);
      if (s.Work.SecondPass) m_options.SavedY = m_cursor.Y();
      if (records()) {
        end();
        firstPassDone = s.Work.SecondPass;
      }
    }
  } catch (...) {
    ctx.OutputFailed = true;  // a report cut short is not put in place
    try {
      closePass(ctx, m_delivery, m_cursor);
    } catch (const std::exception&) {
    }
    throw;
  }
  if (!firstPassDone) closePass(ctx, m_delivery, m_cursor);
}

}  // namespace

void RunPrintPass(PrintContext& ctx, Delivery& delivery, PrintPassOptions& options, PageCursor& cursor) {
  PassRun(ctx, delivery, options, cursor).run();
}

// --- Lookups ---------------------------------------------------------------------------------

std::string LookupGroupDescription(PrintContext& ctx, const std::string& code) {
  auto& files = ctx.Run.Files;
  auto table = files.Structure(kCodeTableSlot);
  if (!table || !files.BtrIsOpen(kCodeTableSlot)) return "";
  const int savedKey = files.BtrGetIndex(kCodeTableSlot);
  auto find = [&](const std::string& key) -> std::string {
    if (!table->FindRecord(files, key, kEqual)) return "";
    return setup::TrimmedRight(setup::CopyOf(table->GetBuffer(), 12, 30));
  };
  std::string text;
  try {
    files.BtrSetIndex(kCodeTableSlot, kGroupKey);
    text = find("G" + setup::FitLeft(code, 3) + "  ");
    const std::string rest = setup::FitLeft(setup::CopyOf(code, 2, 2), 2) + "  ";
    if (text.empty() && ctx.Run.Comm.AllocationKind == 0) {
      text = find((setup::StartsWith(code, "D") ? "GI" : "GD") + rest);
    }
    if (text.empty()) text = find("GX" + rest);
  } catch (...) {
    files.BtrSetIndex(kCodeTableSlot, savedKey);
    throw;
  }
  files.BtrSetIndex(kCodeTableSlot, savedKey);
  return text;
}

std::string LookupTransactionDescription(PrintContext& ctx, const std::string& sequence) {
  try {
    auto& files = ctx.Run.Files;
    auto descriptions = files.Structure(kTransactionDescriptionSlot);
    if (!descriptions || !files.BtrIsOpen(kTransactionDescriptionSlot)) return "Not Found";
    const std::string key = setup::FitLeft(sequence, 8);
    std::string text;
    if (!descriptions->FindRecord(files, key, kGreaterOrEqual)) return text;
    while (!descriptions->GetEof() && fitLeftView(descriptions->GetBuffer(), 5, 8) == key) {
      text += fitLeftView(descriptions->GetBuffer(), 14, 78);
      descriptions->GetNext(files);
    }
    return text;
  } catch (const std::exception&) {
    // A file the engine cannot read at all (a database server that does not
    // answer, a failing disk) lacks no description: the run fails rather
    // than print "Not Found" in every row.
    const auto& slot = ctx.Run.Files.Slot(kTransactionDescriptionSlot);
    if (slot.Engine && slot.Engine->status() == platform::recordengine::status::kIoError) throw;
    return "Not Found";
  }
}

}  // namespace kestrun::output
