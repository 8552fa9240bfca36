// The remembered case and client checks of the docket and transaction loops.
#include "kestrun/families/record_checks.h"

#include "common/qc_file_structure.h"
#include "kestrun/setup/source_files.h"

namespace kestrun::families {

namespace {

using vexo::common::find_mode::kEqual;

}  // namespace

RememberedRecordCheck::RememberedRecordCheck(setup::RunState& state, RecordRowOutput& rows, int slot,
                                             FieldTest fieldPasses)
    : m_state(state), m_rows(rows), m_slot(slot), m_fieldPasses(fieldPasses) {}

bool RememberedRecordCheck::Passes(std::string_view key, int fieldCount) {
  if (m_known && std::string_view(m_key) == key) {
    if (m_passed && !m_state.Work.SortToWorkFile) {
      for (const auto& [cell, text] : m_cells) m_rows.SetCell(cell.first, cell.second, text);
    }
    return m_passed;
  }
  m_known = true;
  m_key.assign(key);
  m_passed = false;
  m_cells.clear();
  auto structure =
      OpenStructure(m_state, m_slot, m_slot == setup::sources::kCaseSlot ? "case" : "client");
  if (!structure->FindRecord(m_state.Files, m_key, kEqual)) return false;  // a missing record drops the walked one
  // The loaders write their cells through the run's row writer: kept here too.
  setup::RowCellWriter original = m_state.Sources.WriteRowCell;
  m_state.Sources.WriteRowCell = [this, &original](int column, int line, const std::string& text) {
    m_cells.push_back({{column, line}, text});
    if (original) original(column, line, text);
  };
  bool passed = true;
  try {
    for (int i = 1; passed && i <= fieldCount; ++i) passed = m_fieldPasses(m_state, i);
  } catch (...) {
    m_state.Sources.WriteRowCell = original;
    m_known = false;
    throw;
  }
  m_state.Sources.WriteRowCell = original;
  m_passed = passed;
  return passed;
}

}  // namespace kestrun::families
