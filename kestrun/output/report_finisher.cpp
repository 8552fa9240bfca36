// The report finisher of the client and case loops.
#include "kestrun/output/report_finisher.h"

#include <stdexcept>

#include "common/constants.h"
#include "kestrun/output/addendum_main_report.h"
#include "kestrun/output/print_pass.h"
#include "kestrun/output/print_record.h"
#include "platform/printer/printer_device.h"
#include "platform/ui/ui.h"

namespace kestrun::output {

namespace {

constexpr char kWorkFileTag[] = ";VO";  // the sort work file kind

bool terminating(PrintContext& ctx) { return ctx.Hooks.Terminating && ctx.Hooks.Terminating(); }

void pump(PrintContext& ctx) {
  if (ctx.Hooks.Pump) ctx.Hooks.Pump();
}

void closeWindowAfterDelayedRun(PrintContext& ctx, Delivery& delivery) {
  if (ctx.Run.Line.DelayedRun && delivery.FinishAndClose) delivery.FinishAndClose();
}

// Step 2: the print pass, and the second pass of a report sorted on totals.
void printSorted(PrintContext& ctx, Delivery& delivery, families::LoopState& loop, PageCursor& cursor) {
  setup::RunState& s = ctx.Run;
  PrintPassOptions options;
  options.CountFromZero = loop.CountFromZero;
  options.BlankBeforeCount = loop.BlankBeforeCount;
  RunPrintPass(ctx, delivery, options, cursor);
  if (!s.Work.SecondPass) return;
  if (terminating(ctx) || s.Work.SortToWorkFile) {
    // Stopped in the first pass (its closing steps ran): no second pass.
    s.Work.SortToWorkFile = true;
    return;
  }
  try {
    s.Work.SecondPass = false;
    ctx.SecondPass = false;
    ctx.PrintingSecondPass = true;
    OpenSecondSortFile(s);
    cursor.MoveTo(options.SavedY);
    if (s.Setup.HasFinancialRanges) {
      for (int n = 1; n <= setup::kColumnCount; ++n) {
        if (s.Setup.FinancialRangeSlots.at(static_cast<std::size_t>(n - 1)).PrintColumn != -1) {
          ctx.Totals.GrandTotals.at(static_cast<std::size_t>(n)) = 0;
        }
      }
    }
  } catch (...) {
    s.Work.SortToWorkFile = true;  // the work files are still deleted at the end
    throw;
  }
  RunPrintPass(ctx, delivery, options, cursor);
}

// Step 3: the end of a report printed directly.
void endDirect(PrintContext& ctx, Delivery& delivery, families::LoopState& loop, PageCursor& cursor) {
  const setup::RunState& s = ctx.Run;
  if (s.Comm.MailLabels && ctx.Hooks.PrintPendingLabels && ctx.NextLabel > 1) {
    ctx.Hooks.PrintPendingLabels(ctx, cursor);
  }
  if (s.Line.DelimitedExport) {
    ctx.Run.Control.RecordsCounted = ctx.RecordsPrinted;
    if (!loop.CountLineInDataExport) return;
  } else {
    // The total line's count (a count column) is the records printed. A
    // data export holds no totals.
    PrintReportEnd(ctx, cursor, ctx.RecordsPrinted, ctx.Setup().PaginateOnBreak);
  }
  if (loop.NoFinancialColumns && ctx.Sink) EmitLine(ctx, cursor, "", 0);
  EndReportOutput(ctx, delivery, ctx.RecordsPrinted, cursor,
                  loop.DirectPdfLeftClosed ? PdfReaderStart::LeaveClosed : PdfReaderStart::Start);
}

// Step 4: the report e-mailed.
void emailReport(PrintContext& ctx, Delivery& delivery) {
  setup::RunState& s = ctx.Run;
  const EmailResult result = delivery.Email ? delivery.Email() : EmailResult{};
  s.Control.Emailed = result.Sent;
  s.Control.EmailedTo = result.Recipient;
  s.Control.EmailComposed = result.Method != kEmailerMethod;
  if (!result.Sent && delivery.NotDelivered) delivery.NotDelivered();
}

// An addendum that lists nothing, of a report to a file: the main report
// alone is the whole report, put in place and delivered (mailed, shown) as
// the report with its addendum would have been.
bool deliverMainReportAlone(PrintContext& ctx, Delivery& delivery, const families::LoopState& loop,
                            PageCursor& cursor) {
  if (!PlaceMainReportAlone(ctx)) return false;
  const setup::RunLineResults& line = ctx.Run.Line;
  if (line.EmailOn) {
    emailReport(ctx, delivery);
  } else if (line.PdfOutput) {
    if (!loop.DirectPdfLeftClosed) LaunchPdfReader(ctx, delivery);
  } else if (line.ScreenOutput != 0) {
    OpenReportViewer(ctx, delivery, cursor);
  }
  return true;
}

}  // namespace

void OpenSecondSortFile(setup::RunState& state) {
  auto& files = state.Files;
  if (state.Work.SecondSortFileName.empty()) throw std::runtime_error("The second sort file was not created.");
  // The second sort file has the work record's layout: the slot keeps its
  // record structure across the reopen.
  auto structure = files.Structure(setup::kSortWorkSlot);
  if (!structure) throw std::runtime_error("The sort work file has no record structure.");
  files.BtrCloseFile(setup::kSortWorkSlot);
  files.BtrCloseFile(setup::kSecondSortSlot);
  const bool saved = files.BuildLayoutOnOpen;
  files.BuildLayoutOnOpen = false;
  try {
    files.BtrOpenFile(setup::kSortWorkSlot, state.Work.SecondSortFileName + kWorkFileTag, 0);
  } catch (...) {
    files.BuildLayoutOnOpen = saved;
    files.SetStructure(setup::kSortWorkSlot, structure);
    throw;
  }
  files.BuildLayoutOnOpen = saved;
  files.SetStructure(setup::kSortWorkSlot, structure);
  files.BtrSetIndex(setup::kSortWorkSlot, 0);
}

void FinishClientCaseReport(PrintContext& ctx, Delivery& delivery, families::LoopState& loop, PageCursor& cursor) {
  setup::RunState& s = ctx.Run;
  // 1. Nothing was selected.
  if (loop.RecordsCounted < 1) {
    s.Control.RecordsCounted = 0;
    if (!ctx.HeadingPrinted && !deliverMainReportAlone(ctx, delivery, loop, cursor)) {
      platform::ui::showInformation(vexo::common::kNoDataText);
      if (ctx.Device && ctx.Device->Printing()) ctx.Device->Abort();
    }
    closeWindowAfterDelayedRun(ctx, delivery);
    return;
  }
  // 2-3. The rows, totals and the count line.
  if (s.Work.SortToWorkFile) {
    printSorted(ctx, delivery, loop, cursor);
  } else {
    endDirect(ctx, delivery, loop, cursor);
  }
  if (terminating(ctx)) return;

  // 4. Delivery (a main report kept for its addendum goes out with it).
  if (s.Line.EmailOn && !KeepsMainReportForAddendum(s.Line)) {
    CloseTextOutput(ctx, delivery, cursor);
    pump(ctx);
    if (terminating(ctx)) return;
    emailReport(ctx, delivery);
  } else if (s.Line.ScreenOutput != 0) {
    OpenReportViewer(ctx, delivery, cursor);
  }
  // 5.
  closeWindowAfterDelayedRun(ctx, delivery);
}

}  // namespace kestrun::output
