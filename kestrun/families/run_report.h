// The start of a run: the dispatch from the report's family and subtype to
// its record loop, and what a loop may reach of the processor's window.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "kestrun/setup/run_state.h"
#include "platform/text/text_encoding.h"

namespace kestrun::families {

// How a run that reached its loop failed (the run controller turns each into
// its exit code).
enum class RunFailure {
  RunFailed,     // reading or printing the records failed; the run ends
  NotDelivered,  // the report was made but could not be e-mailed
};

// What a record loop reaches of the window. A loop writes the current key
// with SetProgress, calls Pump once per record and returns as soon as
// Terminating() answers true; its finisher calls FinishAndClose where the run
// closes its own window (a delayed run, a page-count pass to a text file).
// Fail records a failure (RunFailed also ends the application, as the
// failure messages of the loops ask).
struct RunWindow {
  std::function<void(const std::string&)> SetProgress;     // the progress line
  std::function<void(const std::string&)> SetDestination;  // where the output goes
  std::function<void(const std::string&)> AppendPreview;   // the text preview
  // The file, offset and encoding of the previewed lines.
  std::function<void(const std::string&, std::uint64_t, platform::text::TextEncoding)> SetPreviewFile;
  std::function<void()> Pump;                               // window events, once
  std::function<bool()> Terminating;
  std::function<void()> FinishAndClose;
  std::function<void(RunFailure)> Fail;
  // True once the run has failed or the user stopped it: a report file it
  // was writing is dropped, not put in place half made.
  std::function<bool()> HasFailed;
};

// A family's record loop: reads the records, prints or sorts them and ends
// the output (the output side keeps its own place on the page).
using LoopFunction = std::function<void(setup::RunState& state, RunWindow& window)>;

// The record loops of the families.
struct FamilyLoops {
  LoopFunction RunClientLoop;
  LoopFunction RunCaseLoop;
  LoopFunction RunDocketLoop;
  LoopFunction RunFeeCostTrustLoop;
  LoopFunction RunBillingTransactionLoop;
};

// RunReport: starts the loop of the run's family (and subtype). For cases
// reports that print notes or case descriptions it first opens those files
// (through `openNotes` and `openCaseDescriptions`, when given). Raises
// std::logic_error when `loops` has no loop for the run (the run line and
// the Communication file admit only families and types that have one).
void RunReport(setup::RunState& state, RunWindow& window, const FamilyLoops& loops,
               const std::function<void(setup::RunState&)>& openNotes = {},
               const std::function<void(setup::RunState&)>& openCaseDescriptions = {});

}  // namespace kestrun::families
