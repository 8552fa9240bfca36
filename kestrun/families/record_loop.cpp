// The window calls, the record output and the closing step of the record loops.
#include "kestrun/families/record_loop.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "common/qc_file_structure.h"
#include "kestrun/families/work_record_fold.h"
#include "platform/ui/ui.h"

namespace kestrun::families {

// An unset Terminating callback counts as not terminating.
bool WindowTerminating(RunWindow& window) { return window.Terminating && window.Terminating(); }

void PumpWindow(RunWindow& window) {
  if (window.Pump) window.Pump();
}

void ShowProgress(RunWindow& window, const std::string& text) {
  if (window.SetProgress) window.SetProgress(text);
}

// The window is pumped after Fail so it can act on the failure state.
void FailRun(RunWindow& window) {
  if (window.Fail) window.Fail(RunFailure::RunFailed);
  PumpWindow(window);
}

// The output's own message is shown to the user before the run is marked failed.
void ReportOutputFailure(RunWindow& window, const OutputFailure& failure) {
  platform::ui::showError(failure.what());
  FailRun(window);
}

// Throws a runtime_error naming the file when the slot has no structure or is not open.
std::shared_ptr<vexo::common::TQCFileStructure> OpenStructure(setup::RunState& state, int slot, const char* what) {
  auto structure = state.Files.Structure(slot);
  if (!structure || !state.Files.BtrIsOpen(slot)) {
    throw std::runtime_error(std::string("The ") + what + " file is not open for this report.");
  }
  return structure;
}

std::shared_ptr<vexo::common::TQCFileStructure> SortWorkStructure(const setup::RunState& state) {
  auto work = state.Files.Structure(setup::kSortWorkSlot);
  if (!work) throw std::runtime_error("The sort work file has no record structure.");
  return work;
}

void StartRowLoop(LoopRun& run, RecordRowOutput& rows) {
  LoopState& loop = run.Loop;
  // Every counter and flag returns to its default before the row-loop settings are applied.
  loop = LoopState{};
  // The count line follows an empty line, printed directly or sorted alike.
  loop.NoFinancialColumns = true;
  loop.BlankBeforeCount = true;
  loop.DirectPdfLeftClosed = true;
  run.State.Comm.ExcludeZero = false;
  // The row output is started only for a direct print.
  if (!run.State.Work.SortToWorkFile) rows.StartLoop();
}

void OutputRecord(LoopRun& run, RecordRowOutput& rows) {
  setup::RunState& state = run.State;
  ++run.Loop.RecordsCounted;
  if (!state.Work.SortToWorkFile) {
    // The row lines are trimmed only when MaxLines is above 1; a MaxLines of 0 or less counts as
    // 1.
    if (std::max(state.Setup.MaxLines, 1) != 1) rows.TrimRowLines();
    run.Output.PrintDirectRow();
    return;
  }
  // For a sorted run the packed work buffer is inserted into the sort work file instead of being
  // printed.
  auto work = SortWorkStructure(state);
  work->PackFields();
  state.Files.BtrInsertText(setup::kSortWorkSlot, work->GetBuffer());
}

// When the finisher fails, the output is abandoned and the finisher's exception is rethrown. On
// success a failed close becomes a SilentAbort carrying its message.
void FinishThenClose(LoopOutput& output, const std::function<void()>& finish) {
  try {
    finish();
  } catch (...) {
    try {
      output.AbandonTextOutput();
    } catch (const std::exception&) {
      // The finisher's failure is the one to report.
    }
    throw;
  }
  try {
    output.CloseTextOutput();
  } catch (const std::exception& e) {
    throw platform::ui::SilentAbort(e.what());
  }
}

void EndClientCaseLoop(LoopRun& run, RunWindow& window, bool finish) {
  FinishThenClose(run.Output, [&] {
    // Moving the fold out clears it from the loop state even when the report is not finished.
    // Flushing it before FinishClientCaseReport writes its held records ahead of the print pass.
    const std::shared_ptr<WorkRecordFold> fold = std::move(run.Loop.Fold);
    if (finish && !WindowTerminating(window)) {
      if (fold) fold->Flush(run.State);
      ShowProgress(window, "Processing complete.");
      run.Output.FinishClientCaseReport(run.Loop);
    }
  });
}

}  // namespace kestrun::families
