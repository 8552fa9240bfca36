// The per-record frame of the transaction loops.
#include "kestrun/families/transaction_frame.h"

#include <algorithm>
#include <stdexcept>

#include "common/delphi_format.h"
#include "common/file_date.h"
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

constexpr int kEqual = 0;
constexpr int kGreaterOrEqual = 3;
constexpr char kWalkFailureText[] = "Error reading data to prepare report:\r\r";

bool terminating(RunWindow& window) { return window.Terminating && window.Terminating(); }
void pump(RunWindow& window) {
  if (window.Pump) window.Pump();
}

std::shared_ptr<vexo::common::TQCFileStructure> openStructure(RunState& state, int slot, const char* what) {
  auto structure = state.Files.Structure(slot);
  if (!structure || !state.Files.BtrIsOpen(slot)) {
    throw std::runtime_error(std::string("The ") + what + " file is not open for this report.");
  }
  return structure;
}

}  // namespace

// --- ColumnWriter ------------------------------------------------------------------------------------

ColumnWriter::ColumnWriter(RunState& state, TransactionRowOutput& rows)
    : m_state(state), m_rows(rows), m_sorted(state.Work.SortToWorkFile) {}

const TVEXODat& ColumnWriter::Entry(int index) const {
  return m_state.Setup.RunFields.at(static_cast<std::size_t>(index));
}

bool ColumnWriter::Printed(const TVEXODat& e) const { return e.PrintColumn >= 1 && e.PrintColumn <= setup::kColumnCount; }

int ColumnWriter::PrintWidth(const TVEXODat& e) const {
  if (!Printed(e)) return e.Width;
  return m_state.Setup.ColumnWidths.at(static_cast<std::size_t>(e.PrintColumn - 1));
}

void ColumnWriter::ClearWork(const TVEXODat& e) {
  if (m_sorted && e.WorkField) e.WorkField->SetAsString(std::string());
}

void ColumnWriter::Store(const TVEXODat& e, const std::string& cell, const std::string& work) {
  if (m_sorted) {
    if (!e.WorkField) return;
    const std::size_t size = static_cast<std::size_t>(std::max(e.WorkField->GetSize(), 0));
    e.WorkField->SetAsString(work.size() > size ? work.substr(0, size) : work);
  } else if (Printed(e)) {
    m_rows.SetCell(e.PrintColumn, std::max(e.PrintLine, 1), cell);
  }
}

void ColumnWriter::StoreAmount(const TVEXODat& e, std::int64_t value) {
  const int width = PrintWidth(e);
  if (m_sorted) {
    if (!e.WorkField) return;
    const std::int64_t stored = e.SortOrder > 0 ? kDescendingAmountBase - value : value;
    e.WorkField->SetAsString(AmountText(stored, width, e.WorkField->GetSize()));
  } else if (Printed(e)) {
    m_rows.SetCell(e.PrintColumn, std::max(e.PrintLine, 1), AmountText(value, width, 0));
  }
}

void ColumnWriter::ClearLines(const TVEXODat& e) {
  if (m_sorted || !Printed(e)) return;
  const int first = std::max(e.PrintLine, 1);
  for (int line = first; line < first + std::max(e.Lines, 1); ++line) m_rows.SetCell(e.PrintColumn, line, "");
}

void ColumnWriter::WrapText(const TVEXODat& e, const std::string& text) {
  if (m_sorted || !Printed(e)) return;
  ClearLines(e);
  m_rows.WrapIntoColumn(text, e.PrintColumn, std::max(e.PrintLine, 1), std::max(e.Lines, 1));
}

std::string ColumnWriter::DisplayDate(const std::string& fileDate) const {
  if (setup::IsBlank(fileDate)) return "";
  return vexo::common::FileDateToDisplay(fileDate, /*quiet=*/true, m_state.Format);
}

std::string ColumnWriter::GroupedDate(int index, const std::string& fileDate) const {
  const setup::ReportSetup& s = m_state.Setup;
  if (index != s.DateGroupEntry || !s.HideDetailGrouping) return fileDate;
  return PeriodStart(fileDate, s.GroupPeriod);
}

std::string PeriodStart(const std::string& fileDate, int period) {
  if (fileDate.size() != 6 || !std::all_of(fileDate.begin(), fileDate.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return fileDate;
  }
  switch (period) {
    case 0: return fileDate.substr(0, 4) + "01";
    case 1: {
      const int month = (fileDate[2] - '0') * 10 + (fileDate[3] - '0');
      const int quarter = month < 1 ? 1 : (month - 1) / 3 + 1;
      return fileDate.substr(0, 2) + (quarter < 10 ? "0" : "") + std::to_string(quarter) + "01";
    }
    case 2: return fileDate.substr(0, 2) + "0101";
    default: return fileDate;
  }
}

std::string AmountText(std::int64_t value, int width, int limit) {
  std::string text = vexo::common::padLeft(std::to_string(value), static_cast<std::size_t>(std::max(width, 0)));
  if (limit > 0 && static_cast<int>(text.size()) > limit) {
    const std::size_t digits = text.size() - text.find_first_not_of(' ');
    text = text.substr(text.size() - std::max(digits, static_cast<std::size_t>(limit)));
  }
  return text;
}

// --- CaseClientChecks -------------------------------------------------------------------------------

CaseClientChecks::CaseClientChecks(RunState& state, TransactionRowOutput& rows) : m_state(state), m_rows(rows) {}

bool CaseClientChecks::check(RememberedCheck& memory, const std::string& key, int slot, int fieldCount,
                             bool (*fieldPasses)(RunState&, int)) {
  if (memory.Known && memory.Key == key) {
    if (memory.Passed && !m_state.Work.SortToWorkFile) {
      for (const auto& [cell, text] : memory.Cells) m_rows.SetCell(cell.first, cell.second, text);
    }
    return memory.Passed;
  }
  memory = RememberedCheck{true, key, false, {}};
  auto structure = openStructure(m_state, slot, slot == kCaseSlot ? "case" : "client");
  if (!structure->FindRecord(m_state.Files, key, kEqual)) return false;
  setup::RowCellWriter original = m_state.Sources.WriteRowCell;
  m_state.Sources.WriteRowCell = [&memory, &original](int column, int line, const std::string& text) {
    memory.Cells.push_back({{column, line}, text});
    if (original) original(column, line, text);
  };
  bool passed = true;
  try {
    for (int i = 1; passed && i <= fieldCount; ++i) passed = fieldPasses(m_state, i);
  } catch (...) {
    m_state.Sources.WriteRowCell = original;
    memory.Known = false;
    throw;
  }
  m_state.Sources.WriteRowCell = original;
  memory.Passed = passed;
  return passed;
}

bool CaseClientChecks::Passes(int slot) {
  const setup::DataSourceState& sources = m_state.Sources;
  const std::string caseKey = RecordText(m_state, slot, 5, 14);
  const bool captions = !sources.CaptionFieldIndex.empty();
  bool passes = true;
  if (sources.CaseFieldCount() > 0 || captions) {
    passes = check(m_case, caseKey, kCaseSlot, sources.CaseFieldCount(), setup::CaseFieldPasses);
    // The captions read the case record itself: it must be this record's
    // case, whatever was read since its check.
    if (passes && captions && RecordText(m_state, kCaseSlot, 5, 14) != caseKey) {
      passes = openStructure(m_state, kCaseSlot, "case")->FindRecord(m_state.Files, caseKey, kEqual);
    }
  }
  if (passes && sources.ClientFieldCount() > 0) {
    passes = check(m_client, caseKey.substr(0, 7), kClientSlot, sources.ClientFieldCount(), setup::ClientFieldPasses);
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
  auto file = openStructure(state, slot, slot == 10 || slot == 12 ? "fee" : "billing");
  auto& files = state.Files;
  if (setup::IsBlank(startKey)) {
    file->GetFirst(files);
  } else {
    file->FindRecord(files, startKey, kGreaterOrEqual);
  }
  while (!file->GetEof()) {
    if (steps.PastEnd && steps.PastEnd()) return WalkEnd::EndOfWalk;
    if (steps.Skip && steps.Skip()) continue;
    steps.Record();
    pump(window);
    if (terminating(window)) return WalkEnd::Stopped;
    file->GetNext(files);
  }
  return WalkEnd::EndOfWalk;
}

void OutputTransaction(LoopRun& run, TransactionRowOutput& rows, double& y, double& x, int& printState) {
  RunState& state = run.State;
  ++run.Loop.RecordsCounted;
  if (!state.Work.SortToWorkFile) {
    if (std::max(state.Setup.MaxLines, 1) != 1) rows.TrimRowLines();
    run.Output.PrintDirectRow(y, x, printState);
    return;
  }
  auto work = state.Files.Structure(setup::kSortWorkSlot);
  if (!work) throw std::runtime_error("The sort work file has no record structure.");
  work->PackFields();
  state.Files.BtrInsertText(setup::kSortWorkSlot, work->GetBuffer());
}

void StartTransactionLoop(LoopRun& run, TransactionRowOutput& rows) {
  LoopState& loop = run.Loop;
  loop = LoopState{};
  // The count line follows an empty line, printed directly or sorted alike.
  loop.NoFinancialColumns = true;
  loop.BlankBeforeCount = true;
  run.State.Comm.ExcludeZero = false;
  if (!run.State.Work.SortToWorkFile) rows.StartLoop();
}

void ReportWalkFailure(RunWindow& window, const std::string& what) {
  platform::ui::showError(kWalkFailureText + what);
  if (window.Fail) window.Fail(RunFailure::RunFailed);
  pump(window);
}

void EndTransactionLoop(LoopRun& run, TransactionRowOutput& rows, RunWindow& window, bool failed, double& y,
                        double& x, int& printState) {
  try {
    if (failed) {
      rows.AbandonOutput();
    } else {
      if (window.SetProgress) window.SetProgress("Processing complete.");
      if (!terminating(window)) rows.FinishTransactionReport(run.Loop, y, x, printState);
    }
  } catch (...) {
    try {
      run.Output.CloseTextOutput(y, x);
    } catch (const std::exception&) {
    }
    throw;
  }
  try {
    run.Output.CloseTextOutput(y, x);
  } catch (const std::exception& e) {
    throw platform::ui::SilentAbort(e.what());
  }
}

}  // namespace kestrun::families
