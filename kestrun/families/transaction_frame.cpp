// The per-record frame of the transaction loops.
#include "kestrun/families/transaction_frame.h"

#include "common/qc_file_structure.h"
#include "kestrun/families/transaction_walk.h"
#include "kestrun/setup/code_lookups.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/field_loaders.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/text_columns.h"
#include "platform/ui/ui.h"

namespace kestrun::families {

namespace {

using setup::RunState;
using setup::TVEXODat;
using setup::sources::kCaseSlot;
using setup::sources::kClientSlot;

using vexo::common::find_mode::kEqual;
using vexo::common::find_mode::kGreaterOrEqual;
// The prefix of the message ReportWalkFailure shows; the failure's own text follows it with no
// separator.
constexpr char kWalkFailureText[] = "Error reading data to prepare report:\r\r";

}  // namespace

// --- CaseClientChecks -------------------------------------------------------------------------------

CaseClientChecks::CaseClientChecks(RunState& state, TransactionRowOutput& rows)
    : m_state(state),
      m_case(state, rows, kCaseSlot, setup::CaseFieldPasses),
      m_client(state, rows, kClientSlot, setup::ClientFieldPasses) {}

// Each step runs only if the one before passed, so the first failing check rejects the record and
// nothing after it is loaded.
bool CaseClientChecks::Passes(int slot) {
  const setup::DataSourceState& sources = m_state.Sources;
  // Copied, into storage kept between records: a loader may read the walked file.
  RecordTextInto(m_caseKey, m_state, slot, 5, 14);
  // Refers to the member copy, not the record buffer, so the key stays valid after the loaders
  // below reread the walked file.
  const std::string& caseKey = m_caseKey;
  const bool captions = !sources.CaptionFieldIndex.empty();
  bool passes = true;
  // Captions alone still run the case check, because they need the case record to have been read.
  if (sources.CaseFieldCount() > 0 || captions) {
    passes = m_case.Passes(caseKey, sources.CaseFieldCount());
    // The captions read the case record itself: it must be this record's
    // case, whatever was read since its check.
    if (passes && captions && RecordText(m_state, kCaseSlot, 5, 14) != caseKey) {
      // An exact find on the case key; a case that can no longer be found rejects the record.
      passes = OpenStructure(m_state, kCaseSlot, "case")->FindRecord(m_state.Files, caseKey, kEqual);
    }
  }
  if (passes && sources.ClientFieldCount() > 0) {
    // The client key is the first 7 characters of the case key: for a case key ABC1234XY00001 the
    // client check gets ABC1234.
    passes = m_client.Passes(std::string_view(caseKey).substr(0, 7), sources.ClientFieldCount());
  }
  if (!passes) return false;
  setup::RunCaseFields caseFields(m_state);
  setup::CodeLookups& lookups = setup::SourceLookups(m_state);
  if (!sources.CaseDescFieldIndex.empty() && !lookups.LoadCaseDescriptionLines(caseKey, caseFields)) return false;
  if (captions && !lookups.LoadDescriptionCaptions(caseFields)) return false;
  return true;
}

// --- The walk ---------------------------------------------------------------------------------------

WalkEnd WalkTransactionFile(RunState& state, RunWindow& window, int slot, const std::string& startKey,
                            const WalkSteps& steps) {
  auto file = OpenStructure(state, slot, slot == 10 || slot == 12 ? "fee" : "billing");
  auto& files = state.Files;
  if (setup::IsBlank(startKey)) {
    file->GetFirst(files);
  } else {
    file->FindRecord(files, startKey, kGreaterOrEqual);
  }
  // The end test comes before the skip-ahead, so a record past the key range ends the walk even
  // when its type is unwanted. A skip that moved the file continues without GetNext, back to the
  // end-of-file test.
  while (!file->GetEof()) {
    if (steps.PastEnd && steps.PastEnd()) return WalkEnd::EndOfWalk;
    if (steps.Skip && steps.Skip()) continue;
    steps.Record();
    PumpWindow(window);
    // The stop is tested after the record is handled and before the next one is read, so the
    // current record is output first.
    if (WindowTerminating(window)) return WalkEnd::Stopped;
    file->GetNext(files);
  }
  return WalkEnd::EndOfWalk;
}

void ReportWalkFailure(RunWindow& window, const std::string& what) {
  platform::ui::showError(kWalkFailureText + what);
  FailRun(window);
}

// Both branches run inside FinishThenClose, so the closing step follows either one. A run the user
// stopped still shows the completion text but gets no finisher.
void EndTransactionLoop(LoopRun& run, TransactionRowOutput& rows, RunWindow& window, bool failed) {
  FinishThenClose(run.Output, [&] {
    if (failed) {
      rows.AbandonOutput();
    } else {
      ShowProgress(window, "Processing complete.");
      if (!WindowTerminating(window)) rows.FinishTransactionReport(run.Loop);
    }
  });
}

}  // namespace kestrun::families
