// The record loops of the cases and revenue allocation families: the client
// loop walks the client file, the case loop the case file, each from the
// start and key path its ranges allow, testing every record through the
// field loaders, adding the financial columns (or allocating the revenue),
// and printing the record at once or writing it into the sort work file;
// both end with the report finisher. Also the positioning of the case file,
// the upper-bound test the other loops share, and the per-cent bases.
//
// A loop: positioned -> per record (progress, pump, tests, columns, print or
// sort) -> at the end or upper bound: finisher; on Exit or a failure: only
// the closing step (the text output is closed).
#pragma once

#include <string>

#include "kestrun/families/loop_output.h"
#include "kestrun/families/run_report.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families {

// --- The loops ----------------------------------------------------------------------------

// RunClientLoop and RunCaseLoop.
void RunClientLoop(LoopRun& run, RunWindow& window, const FinancialHooks& hooks);
void RunCaseLoop(LoopRun& run, RunWindow& window, const FinancialHooks& hooks);

// The loops bound to an output and a loop state, as the run's dispatch takes
// them (RunClientLoop and RunCaseLoop filled, the other families untouched).
FamilyLoops ClientCaseLoops(LoopOutput& output, LoopState& loop, FinancialHooks hooks = {});

// --- Positioning and bounds --------------------------------------------------------------

// Where the case loop's progress shows the record's key (1-based, in the
// case record).
struct CaseKeyText {
  int KeyStart = 5;
  int KeyLength = 14;
};

// PositionCaseFile: chooses the case file's key path from the ranges and
// sorts, positions the file when a range allows it and sets the upper bound
// (state.Sources). True when positioned: the file stands on the first record.
bool PositionCaseFile(setup::RunState& state, CaseKeyText& key);

// KeyPastUpperBound: the current key of the case file (families C and W) or
// the calendar file (D), by its key path, compared with the upper bound.
bool KeyPastUpperBound(setup::RunState& state);

// True when `text` lies above `bound` in the ordinal order; the text is
// fitted to the bound's length first, as the range tests fit their values.
bool TextPastBound(const std::string& text, const std::string& bound);

// --- Per-cent bases --------------------------------------------------------------------------

// AccumulatePercentBases: adds the current record's value of each financial
// range slot's field to the per-cent base of the slot's print column.
void AccumulatePercentBases(LoopRun& run);

}  // namespace kestrun::families
