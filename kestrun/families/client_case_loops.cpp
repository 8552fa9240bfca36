// The client and case record loops of the cases and revenue allocation
// families.
#include "kestrun/families/client_case_loops.h"

#include <algorithm>
#include <stdexcept>

#include "common/qc_file_structure.h"
#include "kestrun/families/progress_text.h"
#include "kestrun/families/coord_attorneys.h"
#include "kestrun/families/record_loop.h"
#include "kestrun/families/transaction_walk.h"
#include "kestrun/setup/code_lookups.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/field_loaders.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/setup_stages.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/work_file_layout.h"
#include "platform/ui/ui.h"

namespace kestrun::families {

namespace {

using setup::RunState;
using setup::sources::kBillFileSlot;
using setup::sources::kBillHistorySlot;
using setup::sources::kCaseSlot;
using setup::sources::kClientSlot;

using vexo::common::find_mode::kEqual;
// When the client file reads on this key, the upper bound is compared with the name (positions
// 48-87) rather than the code (5-11).
constexpr int kClientNameKey = 3;

bool unbilledAllocationWanted(const RunState& state) {
  for (const setup::TVEXODat& field : state.Setup.RunFields) {
    const std::string& code = field.Code;
    // The report contains any of F31 to F38.
    if (code.size() == 3 && code[0] == 'F' && code[1] == '3' && code[2] >= '1' && code[2] <= '8') return true;
  }
  return false;
}

// The report prints a field of the case itself (not only client fields).
bool printsCaseFields(const RunState& state) {
  return std::any_of(state.Setup.RunFields.begin(), state.Setup.RunFields.end(), [](const setup::TVEXODat& field) {
    // Only in-use fields with a print column and a code starting with B, C, D or E count.
    return field.InUse() && field.PrintColumn > 0 && std::string("BCDE").find(field.Code[0]) != std::string::npos;
  });
}

void startLoop(LoopRun& run, bool byCase) {
  RunState& state = run.State;
  LoopState& loop = run.Loop;
  loop.ByCase = byCase;
  loop.RecordsCounted = 0;
  loop.Fold.reset();
  // NoFinancialColumns also makes every record non-zero in sumColumns and lets excluded records
  // through in both loops.
  loop.NoFinancialColumns = state.Sources.FinancialFieldCount() == 0 && state.Sources.TotalFieldCount() == 0;
  // A subtotal-only count of each client's cases that also lists the clients
  // without a matching case: the first case of a client is written once more
  // (or, when it fails, alone) and each row's count starts at 0. Rows that
  // show case fields are not one per client; there the extra records would
  // be counted and their amounts added, so such reports count as usual.
  loop.KeepFailingCases = byCase && state.Setup.SubtotalOnly && loop.NoFinancialColumns && state.Setup.CountColumn &&
                          !state.Comm.ExcludeZero && !printsCaseFields(state);
  loop.CountFromZero = loop.KeepFailingCases;
  loop.BlankBeforeCount = loop.NoFinancialColumns;
  // Without amounts every client and case counts as active.
  if (loop.NoFinancialColumns) state.Comm.ExcludeZero = false;
}

// Family C: the financial columns of the client or case, and whether the
// record goes into the report.
struct Inclusion {
  bool Included = false;
  bool NonZero = false;
};

// NonZero starts true when there are no amount columns. The hooks can then only set it. A range
// failure in either family excludes the record. Without ExcludeZero every other record is
// included; with it, only records with activity are.
Inclusion sumColumns(LoopRun& run, const FinancialHooks& hooks, const std::string& client, const std::string& suffix,
                     bool byCase) {
  RunState& state = run.State;
  Inclusion result;
  result.NonZero = run.Loop.NoFinancialColumns;
  ColumnActivity fees;
  ColumnActivity bills;
  if (state.Sources.FinancialFieldCount() > 0) {
    fees = hooks.SumFeeCostTrustColumns(run, client, suffix, byCase, result.NonZero);
  }
  if (state.Sources.TotalFieldCount() > 0) {
    bills = hooks.SumBillingColumns(run, client, suffix, byCase, result.NonZero);
  }
  if (fees.Excluded || bills.Excluded) {
    result.Included = false;
  } else if (!state.Comm.ExcludeZero) {
    result.Included = true;
  } else {
    result.Included = fees.Activity || bills.Activity;
  }
  return result;
}

void allocate(LoopRun& run, const FinancialHooks& hooks, const std::string& key) {
  // Unbilled transactions are allocated only when an F31-F38 field is present. Invoices are then
  // allocated from the history file before the live file.
  if (unbilledAllocationWanted(run.State)) hooks.AllocateUnbilledTransactions(run, key);
  hooks.AllocateInvoices(run, kBillHistorySlot);
  hooks.AllocateInvoices(run, kBillFileSlot);
}

void printDirect(LoopRun& run) {
  ++run.Loop.RecordsCounted;
  run.Output.PrintDirectRow();
}

void insertWorkRecord(LoopRun& run) {
  auto work = SortWorkStructure(run.State);
  run.State.Files.BtrInsertText(setup::kSortWorkSlot, work->GetBuffer());
  ++run.Loop.RecordsCounted;
}

void packWorkRecord(RunState& state) {
  auto work = SortWorkStructure(state);
  work->PackFields();
}

// The failure of one record: the message, then the run ends.
// An empty text: the message has been shown already.
void reportRecordFailure(RunWindow& window, const std::string& text) {
  // The run fails even with an empty text. The callers then still step to the next record unless
  // the window is terminating.
  if (!text.empty()) platform::ui::showPlain(text);
  FailRun(window);
}

}  // namespace

void AccumulatePercentBases(LoopRun& run) {
  const RunState& state = run.State;
  const setup::ReportSetup& s = state.Setup;
  int highest = 0;
  // highest is the last in-use range slot. Unused slots below it and slots without a print column
  // are skipped.
  for (int n = 1; n <= setup::kColumnCount; ++n) {
    if (s.FinancialRangeSlots.at(static_cast<std::size_t>(n - 1)).InUse()) highest = n;
  }
  for (int n = 1; n <= highest; ++n) {
    const setup::FinancialRangeSlot& slot = s.FinancialRangeSlots.at(static_cast<std::size_t>(n - 1));
    if (slot.PrintColumn == -1 || !slot.InUse()) continue;
    const setup::TVEXODat& field = s.RunFields.at(static_cast<std::size_t>(slot.FieldIndex));
    std::string text;
    if (state.Work.SortToWorkFile) {
      if (field.WorkField) text = field.WorkField->GetRawValue();
    } else if (field.PrintColumn >= 1) {
      text = run.Output.RowCell(field.PrintColumn, std::max(field.PrintLine, 1));
    }
    const std::string value = setup::Trimmed(text);
    if (value.empty()) continue;
    std::size_t used = 0;
    std::int64_t number = 0;
    try {
      // Any text that does not parse as a whole number in full throws. For example, "12.5" stops
      // after 2 of its 4 characters.
      number = std::stoll(value, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != value.size()) {
      throw std::runtime_error("The value \"" + value + "\" of field " + field.Code + " is not a whole number.");
    }
    // A work column holds the sort complement where the work-file layout says
    // so (a budget only in the first sort slot); a row cell is always plain.
    const bool plain = !state.Work.SortToWorkFile || !setup::WorkColumnHoldsComplement(field, state.Work.SecondPass);
    // A complemented work value is turned back into the plain amount before it is added as a
    // percent base.
    run.Output.AddPercentBase(slot.PrintColumn, plain ? number : setup::kDescendingAmountBase - number);
  }
}

void RunClientLoop(LoopRun& run, RunWindow& window, const FinancialHooks& hooks) {
  RunState& state = run.State;
  auto& files = state.Files;
  auto client = OpenStructure(state, kClientSlot, "client");
  startLoop(run, false);
  // When no range positions the client file, the loop starts at the first record and no upper
  // bound applies unless positioning set one.
  const bool positioned = setup::PositionClientFile(state);
  if (!positioned) client->GetFirst(files);
  const ReportFamily family = state.Line.FamilyLetter;
  if (family == ReportFamily::RevenueAllocation && hooks.ReadInvoicesAhead) hooks.ReadInvoicesAhead(run, window, positioned);
  const bool sorted = state.Work.SortToWorkFile;

  // The next client record; false at the end or past the upper bound.
  auto next = [&] {
    client->GetNext(files);
    if (client->GetEof()) return false;
    if (!state.Sources.UpperBoundActive) return true;
    const int key = files.BtrGetIndex(kClientSlot);
    const std::string text = key == kClientNameKey ? RecordText(state, kClientSlot, 48, 40)
                                                   : RecordText(state, kClientSlot, 5, 7);
    return !TextPastBound(text, state.Sources.UpperBoundKey);
  };

  bool more = !client->GetEof();
  while (more) {
    int fieldIndex = 0;
    const std::string code = RecordText(state, kClientSlot, 5, 7);
    try {
      run.Output.StartDirectRow();
      ShowProgress(window, ProgressText(ProgressKey::Client, code));
      PumpWindow(window);
      if (WindowTerminating(window)) break;

      bool passes = true;
      for (fieldIndex = 1; fieldIndex <= state.Sources.ClientFieldCount(); ++fieldIndex) {
        if (!setup::ClientFieldPasses(state, fieldIndex)) {
          passes = false;
          break;
        }
      }
      // Revenue allocation writes no row here. It only allocates the client's transactions and
      // moves on.
      if (passes && family == ReportFamily::RevenueAllocation) {
        allocate(run, hooks, code);
        PumpWindow(window);
        if (WindowTerminating(window)) break;
        more = next();
        continue;
      }
      if (passes) {
        const Inclusion inclusion = family == ReportFamily::Cases
                                        ? sumColumns(run, hooks, code, std::string(7, ' '), false)
                                        : Inclusion{true, true};
        if (inclusion.Included || run.Loop.NoFinancialColumns) {
          if (!sorted) {
            // A direct row is printed unless ExcludeZero is set and every amount was zero.
            if (!(state.Comm.ExcludeZero && !inclusion.NonZero)) printDirect(run);
          } else {
            packWorkRecord(state);
            if (state.Setup.HasFinancialRanges) AccumulatePercentBases(run);
            // When the coordinating-attorney breakdown writes its own records, the plain work
            // record is not inserted.
            const bool split = state.Setup.CoordAttyBreakdown && AddCoordinatingAttorneyBreakdown(run, code);
            if (!split) insertWorkRecord(run);
          }
        } else if (state.Setup.HasFinancialRanges) {
          AccumulatePercentBases(run);
        }
      }
      more = next();
    } catch (const OutputFailure& e) {
      ReportOutputFailure(window, e);
      break;
    } catch (const setup::AlreadyReported&) {
      // The allocation has shown its own message; the run ends.
      reportRecordFailure(window, {});
      if (WindowTerminating(window)) break;
      more = next();
    } catch (const std::exception& e) {
      reportRecordFailure(window, "Failure reading YCLIENT.  x=" + std::to_string(fieldIndex) + "  " + e.what() +
                                      "\r" + "cl code is " + code);
      if (WindowTerminating(window)) break;
      more = next();
    }
  }
  EndClientCaseLoop(run, window, /*finish=*/true);
}

void RunCaseLoop(LoopRun& run, RunWindow& window, const FinancialHooks& hooks) {
  RunState& state = run.State;
  auto& files = state.Files;
  auto cases = OpenStructure(state, kCaseSlot, "case");
  startLoop(run, true);
  CaseKeyText key;
  const bool positioned = PositionCaseFile(state, key);
  if (!positioned) cases->GetFirst(files);
  const ReportFamily family = state.Line.FamilyLetter;
  if (family == ReportFamily::RevenueAllocation && hooks.ReadInvoicesAhead) hooks.ReadInvoicesAhead(run, window, positioned);
  const bool sorted = state.Work.SortToWorkFile;
  const setup::DataSourceState& sources = state.Sources;
  LoopState& loop = run.Loop;
  setup::RunCaseFields caseFields(state);

  std::string previousCaseKey;
  bool clientPassed = true;
  std::string lastClientKey;
  bool firstRead = true;

  auto next = [&] {
    cases->GetNext(files);
    if (cases->GetEof()) return false;
    return !(sources.UpperBoundActive && KeyPastUpperBound(state));
  };

  bool more = !cases->GetEof();
  // One of each for the loop: made for every case, their storage kept.
  std::string progress, suffix, progressKey, caseKey, clientKey;
  while (more) {
    int fieldIndex = 0;
    RecordTextInto(suffix, state, kCaseSlot, 12, 7);
    try {
      run.Output.StartDirectRow();
      RecordTextInto(progressKey, state, kCaseSlot, key.KeyStart, key.KeyLength);
      ProgressTextInto(progress,
                       key.KeyStart == CaseKeyText{}.KeyStart ? ProgressKey::ClientAndCase : ProgressKey::AlternateId,
                       progressKey);
      ShowProgress(window, progress);

      bool failed = false;
      // With KeepFailingCases every field is still tested after a failure, but the case stays
      // marked as failed.
      for (fieldIndex = 1; fieldIndex <= sources.CaseFieldCount(); ++fieldIndex) {
        if (!setup::CaseFieldPasses(state, fieldIndex)) {
          failed = true;
          if (!loop.KeepFailingCases) break;
        }
      }
      bool dropped = failed && !loop.KeepFailingCases;

      RecordTextInto(caseKey, state, kCaseSlot, 5, 14);
      // The case key is positions 5-18. Its first seven characters are the client code.
      clientKey.assign(caseKey, 0, 7);
      if (!dropped) {
        setup::CodeLookups& lookups = setup::SourceLookups(state);
        bool loaded = true;
        if (!sources.CaseDescFieldIndex.empty()) loaded = lookups.LoadCaseDescriptionLines(caseKey, caseFields);
        if (loaded && !sources.CaptionFieldIndex.empty()) loaded = lookups.LoadDescriptionCaptions(caseFields);
        if (loaded && !sources.FeeSplitFieldIndex.empty()) loaded = lookups.LoadFeeSplitFields(caseKey, caseFields);
        if (!loaded) {
          failed = true;
          dropped = !loop.KeepFailingCases;
        }
      }
      if (!dropped && sources.ClientFieldCount() > 0) {
        // The client record is found and tested again whenever the 14-character case key changes.
        // Otherwise the previous result is reused.
        if (firstRead || caseKey != previousCaseKey) {
          firstRead = false;
          previousCaseKey = caseKey;
          auto client = OpenStructure(state, kClientSlot, "client");
          clientPassed = client->FindRecord(files, clientKey, kEqual);
          for (fieldIndex = 1; clientPassed && fieldIndex <= sources.ClientFieldCount(); ++fieldIndex) {
            if (!setup::ClientFieldPasses(state, fieldIndex)) clientPassed = false;
          }
        }
        dropped = !clientPassed;
      }
      if (dropped) {
        more = next();
        continue;
      }

      if (family == ReportFamily::RevenueAllocation) {
        allocate(run, hooks, caseKey);
      } else {
        const Inclusion inclusion =
            family == ReportFamily::Cases ? sumColumns(run, hooks, clientKey, suffix, true) : Inclusion{true, true};
        if (inclusion.Included || loop.NoFinancialColumns) {
          if (!sorted) {
            if (!(state.Comm.ExcludeZero && !inclusion.NonZero)) printDirect(run);
          } else {
            // The case loop adds percent bases before packing the work record, which is the
            // reverse of the client loop's order.
            if (state.Setup.HasFinancialRanges) AccumulatePercentBases(run);
            packWorkRecord(state);
            const bool split =
                state.Setup.CoordAttyBreakdown && !failed && AddCoordinatingAttorneyBreakdown(run, clientKey);
            if (!split) {
              // The first case of each client is inserted when it passed or when failing cases are
              // kept. A passing first case is inserted twice when they are kept. Later cases of
              // the same client are inserted only when they passed.
              if (clientKey != lastClientKey) {
                if (!failed || loop.KeepFailingCases) insertWorkRecord(run);
                if (!failed && loop.KeepFailingCases) insertWorkRecord(run);
                lastClientKey = clientKey;
              } else if (!failed) {
                insertWorkRecord(run);
              }
            }
          }
        } else if (state.Setup.HasFinancialRanges) {
          AccumulatePercentBases(run);
        }
      }
      PumpWindow(window);
      if (WindowTerminating(window)) break;
      more = next();
    } catch (const OutputFailure& e) {
      ReportOutputFailure(window, e);
      break;
    } catch (const setup::AlreadyReported&) {
      reportRecordFailure(window, {});
      if (WindowTerminating(window)) break;
      more = next();
    } catch (const std::exception& e) {
      reportRecordFailure(window, "Failure reading YCASE.  x=" + std::to_string(fieldIndex) + "  " + e.what() + "\r" +
                                      "case sfx is " + suffix);
      if (WindowTerminating(window)) break;
      more = next();
    }
  }
  PumpWindow(window);
  EndClientCaseLoop(run, window, /*finish=*/true);
}

FamilyLoops ClientCaseLoops(LoopOutput& output, LoopState& loop, FinancialHooks hooks) {
  FamilyLoops loops;
  // output and loop are captured by reference, so they must outlive the returned loops. hooks is
  // copied into each loop.
  auto bind = [&output, &loop, hooks](auto function) {
    return [&output, &loop, hooks, function](RunState& state, RunWindow& window) {
      LoopRun run{state, loop, output};
      function(run, window, hooks);
    };
  };
  loops.RunClientLoop = bind(RunClientLoop);
  loops.RunCaseLoop = bind(RunCaseLoop);
  return loops;
}

}  // namespace kestrun::families
