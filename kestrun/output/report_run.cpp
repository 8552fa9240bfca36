// The output side of one run, assembled.
#include "kestrun/output/report_run.h"

#include <stdexcept>

#include "kestrun/families/client_case_loops.h"
#include "kestrun/output/column_headings.h"
#include "kestrun/output/docket_rows.h"
#include "kestrun/output/print_pass.h"
#include "kestrun/output/print_record.h"
#include "kestrun/output/report_finisher.h"
#include "kestrun/output/report_start.h"
#include "kestrun/output/second_pass.h"
#include "kestrun/setup/setup_stages.h"
#include "platform/ui/ui.h"
#include "kestrun/output/transaction_rows.h"

namespace kestrun::output {

// The second-pass writer and the record extras go onto the context's hooks at once.
// Options::InstallExtras, when given, runs later on every Attach.
ReportRun::ReportRun(setup::RunState& state, setup::SettingReader readSetting, Options options)
    : m_state(state), m_readSetting(std::move(readSetting)), m_options(std::move(options)), m_ctx(state) {
  m_ctx.Hooks.WriteSecondPassRecord = WriteSecondPassRecord;
  m_extras = InstallRecordExtras(m_ctx);
  // The loaders write the row being printed while the run prints directly.
  m_state.Sources.WriteRowCell = [this](int column, int line, const std::string& text) {
    // Preparing on demand lets a loader write a cell before Attach has prepared the context.
    if (!m_ctx.Prepared()) m_ctx.PrepareForRun();
    m_ctx.RowBuffer.at(column, line) = text;
  };
}

ReportRun::~ReportRun() {
  // The loaders must not reach a context that is gone.
  m_state.Sources.WriteRowCell = nullptr;
}

// Called by the column headings stage and again by Attach, so the context takes the set-up results
// as they stand at each point. PrintingSecondPass returns to false so every attached loop begins
// in the first pass.
void ReportRun::takeSetUp() {
  // Unlike the copy made in InstallRecordExtras, this one takes the positions whether or not an
  // address type field was found.
  m_ctx.LabelFields.Cells = m_state.Sources.LabelFieldPositions;
  m_ctx.ClientNameJoined = m_state.Sources.JoinClientNames;
  m_ctx.SecondPass = m_state.Work.SortToWorkFile && m_state.Work.SecondPass;
  m_ctx.PrintingSecondPass = false;
}

setup::SetupStages ReportRun::WithOutputStages(setup::SetupStages stages) {
  // takeSetUp runs first so the headings see this set-up's label cells, name joining and pass
  // flags.
  stages.BuildColumnHeadings = [this](setup::RunState&) {
    takeSetUp();
    BuildColumnHeadings(m_ctx);
  };
  return stages;
}

// Each hook holds a raw pointer to the window, so the window has to outlive any use of them. A
// window function left empty makes the matching hook do nothing, and Terminating and HasFailed
// then answer false.
void ReportRun::Attach(families::RunWindow& window) {
  takeSetUp();
  if (!m_ctx.Prepared()) m_ctx.PrepareForRun();
  // The optional installer runs after the context is prepared, so any hook it sets replaces the
  // one the constructor installed.
  if (m_options.InstallExtras) m_options.InstallExtras(m_ctx);
  families::RunWindow* w = &window;
  m_ctx.Hooks.Pump = [w] {
    if (w->Pump) w->Pump();
  };
  m_ctx.Hooks.Terminating = [w] { return w->Terminating && w->Terminating(); };
  m_ctx.Hooks.Terminate = [w] {
    if (w->Fail) w->Fail(families::RunFailure::RunFailed);
  };
  m_ctx.Hooks.HasFailed = [w] { return w->HasFailed && w->HasFailed(); };
  m_ctx.Hooks.SetDestination = [w](const std::string& text) {
    if (w->SetDestination) w->SetDestination(text);
  };
  m_ctx.Hooks.SetProgress = [w](const std::string& text) {
    if (w->SetProgress) w->SetProgress(text);
  };
  // A preview is made only for output that is not on a device, and only when the window offers
  // AppendPreview.
  if (!m_state.Line.DeviceOutput && window.AppendPreview) {
    WindowPreview::Functions functions;
    functions.AppendLine = [w](const std::string& text) { w->AppendPreview(text); };
    functions.SetFile = [w](const std::string& path, std::uint64_t offset, platform::text::TextEncoding encoding) {
      if (w->SetPreviewFile) w->SetPreviewFile(path, offset, encoding);
    };
    m_preview = std::make_unique<WindowPreview>(std::move(functions));
    m_ctx.Preview = m_preview.get();
  }
  if (m_state.Line.DeviceOutput && !m_ctx.Device) {
    // The program without a window toolkit hands device runs over before it
    // gets here (setup::AsksForPrintingDevice).
    if (!m_options.CreateDevice) throw std::runtime_error("This program cannot print on a printing device.");
    m_device = m_options.CreateDevice();
    m_ctx.Device = m_device.get();
  }
  m_delivery.Programs = LoadViewerPrograms(m_readSetting, m_state);
  m_delivery.FinishAndClose = [w] {
    if (w->FinishAndClose) w->FinishAndClose();
  };
  m_delivery.NotDelivered = [w] {
    if (w->Fail) w->Fail(families::RunFailure::NotDelivered);
  };
  if (m_options.Email) {
    m_delivery.Email = m_options.Email;
  } else {
    // The default hand-over passes the run's report text file to EmailReport, with a callback that
    // pumps the window.
    m_delivery.Email = [this, w] {
      return EmailReport(m_state, ReportTextFileOf(m_state), m_readSetting, [w] {
        if (w->Pump) w->Pump();
      });
    };
  }
}

families::FamilyLoops ReportRun::Loops(families::FinancialHooks hooks) {
  families::FamilyLoops loops = families::ClientCaseLoops(*this, m_loop, std::move(hooks));
  // An empty loop stays empty, so the controller still sees that the family has no loop. Any other
  // loop is wrapped so that it resets the cursor and attaches the window before it runs.
  auto attached = [this](families::LoopFunction loop) -> families::LoopFunction {
    if (!loop) return {};
    return [this, loop](setup::RunState& state, families::RunWindow& window) {
      // Each loop starts at the top of its output, its rows uncounted.
      m_cursor = PageCursor();
      Attach(window);
      loop(state, window);
    };
  };
  loops.RunClientLoop = attached(loops.RunClientLoop);
  loops.RunCaseLoop = attached(loops.RunCaseLoop);
  loops.RunDocketLoop = attached(DocketLoopOn(m_ctx, *this, m_loop));
  loops.RunFeeCostTrustLoop = attached(FeeCostTrustLoopOn(m_ctx, m_cursor, m_delivery, *this, m_loop));
  loops.RunBillingTransactionLoop =
      attached(BillingTransactionLoopOn(m_ctx, m_cursor, m_delivery, *this, m_loop));
  return loops;
}

void ReportRun::StartDirectRow() { output::StartDirectRow(m_ctx); }

std::string ReportRun::RowCell(int column, int line) {
  if (!m_ctx.Prepared()) m_ctx.PrepareForRun();
  return m_ctx.RowBuffer.at(column, line);
}

void ReportRun::PrintDirectRow() {
  try {
    if (!m_ctx.HeadingPrinted) PrintReportHeading(m_ctx, m_cursor);
    PrintRecord(m_ctx, m_cursor, m_state.Setup.PaginateOnBreak);
  } catch (const platform::ui::SilentAbort&) {
    throw;
  } catch (const setup::AlreadyReported&) {
    throw;
  } catch (const families::OutputFailure&) {
    throw;
  } catch (const std::exception& e) {
    throw families::OutputFailure(e.what());
  }
}

void ReportRun::AddPercentBase(int column, std::int64_t value) {
  // Values add up per column across calls, and at() throws std::out_of_range for a column past the
  // end of the bases.
  m_ctx.Totals.PercentBases.at(static_cast<std::size_t>(column)) += value;
}

void ReportRun::FinishClientCaseReport(families::LoopState& loop) {
  output::FinishClientCaseReport(m_ctx, m_delivery, loop, m_cursor);
}

void ReportRun::CloseTextOutput() { output::CloseTextOutput(m_ctx, m_delivery, m_cursor); }

void ReportRun::AbandonTextOutput() { output::AbandonTextOutput(m_ctx); }

}  // namespace kestrun::output
