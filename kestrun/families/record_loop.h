// What the record loops share: the row the docket and transaction loops fill
// themselves, the window calls, the files a loop cannot do without, the
// output of a passing record and the closing step every loop ends with.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "kestrun/families/loop_output.h"
#include "kestrun/families/run_report.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families {

// --- The row being printed --------------------------------------------------------------------

// The row a loop fills while the run prints directly (implemented over the
// print engine's row buffer).
class RecordRowOutput {
 public:
  virtual ~RecordRowOutput() = default;
  // The record line count becomes the greatest line count of the fields.
  virtual void StartLoop() = 0;
  // Empties every cell the record may fill.
  virtual void ClearRow() = 0;
  // A cell (print column 1-26, line from 1); a cell outside the row raises.
  virtual void SetCell(int column, int line, const std::string& text) = 0;
  // Spreads `text` by words over `lines` cells of `column` from `firstLine`.
  virtual void WrapIntoColumn(const std::string& text, int column, int firstLine, int lines) = 0;
  // The record line count becomes the lines before the first blank line.
  virtual void TrimRowLines() = 0;
};

// --- The window -------------------------------------------------------------------------------

// The run is ending (Exit): the loop returns at once.
bool WindowTerminating(RunWindow& window);
// Lets the window handle its events, once.
void PumpWindow(RunWindow& window);
// How many records a walk that reads ahead reads between two pumps.
inline constexpr std::size_t kRecordsBetweenPumps = 4096;
// The progress line.
void ShowProgress(RunWindow& window, const std::string& text);
// A record failure whose message has been shown: the run fails.
void FailRun(RunWindow& window);
// The output failed (OutputFailure): its message is said and the run fails.
void ReportOutputFailure(RunWindow& window, const OutputFailure& failure);

// --- The files -------------------------------------------------------------------------------

// The slot's record structure, its file open; raises "The <what> file is not
// open for this report." when either is missing.
std::shared_ptr<vexo::common::TQCFileStructure> OpenStructure(setup::RunState& state, int slot, const char* what);
// The sort work file's record structure; raises when it has none.
std::shared_ptr<vexo::common::TQCFileStructure> SortWorkStructure(const setup::RunState& state);

// --- The loop ------------------------------------------------------------------------------------

// The start of a loop without amount columns: counters reset, the count line
// after an empty line, no exclusion of records without activity, a PDF
// printed directly left closed; the row's line count when the run prints
// directly.
void StartRowLoop(LoopRun& run, RecordRowOutput& rows);

// A record that passed goes into the report: printed at once (its lines
// trimmed when fields may take several), or into the sort work file.
void OutputRecord(LoopRun& run, RecordRowOutput& rows);

// The closing step of every way out of a loop: `finish` (the finisher, or
// what a failed loop does instead), then the text output closed in any case.
// A failure of `finish` is the one that propagates; a failure to close after
// a good finish ends the run silently.
void FinishThenClose(LoopOutput& output, const std::function<void()>& finish);

// The end of a loop whose report ends as a cases report does: "Processing
// complete." and the finisher when `finish` and the run is not ending; then
// the closing step.
void EndClientCaseLoop(LoopRun& run, RunWindow& window, bool finish);

// A loop bound to an output, its row and a loop state, as the run's dispatch takes it.
template <class Rows>
LoopFunction BindRowLoop(LoopOutput& output, Rows& rows, LoopState& loop,
                         void (*runLoop)(LoopRun&, Rows&, RunWindow&)) {
  return [&output, &rows, &loop, runLoop](setup::RunState& state, RunWindow& window) {
    LoopRun run{state, loop, output};
    runLoop(run, rows, window);
  };
}

}  // namespace kestrun::families
