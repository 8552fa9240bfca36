// The case and client checks of the loops that walk records of a case
// (docket entries, transactions): the case or client record is read and its
// fields tested only when the key changes; while the run prints directly the
// cells its loaders wrote are kept and written again for the next records of
// the same key, whose rows start empty.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrun/families/record_loop.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families {

class RememberedRecordCheck {
 public:
  // Field test i (1..count) of the record the slot holds; false drops the walked record.
  using FieldTest = bool (*)(setup::RunState&, int);

  // `slot`: the case or the client file.
  RememberedRecordCheck(setup::RunState& state, RecordRowOutput& rows, int slot, FieldTest fieldPasses);

  // The verdict of the record of `key` over its first `fieldCount` fields: a
  // record the file lacks fails; the same key again gives the remembered
  // verdict (and its cells). A file that is not open raises, the key then
  // remembered as failing; a field test that raises leaves nothing remembered.
  bool Passes(std::string_view key, int fieldCount);

 private:
  setup::RunState& m_state;
  RecordRowOutput& m_rows;
  int m_slot;
  FieldTest m_fieldPasses;
  bool m_known = false;
  std::string m_key;
  bool m_passed = false;
  std::vector<std::pair<std::pair<int, int>, std::string>> m_cells;
};

}  // namespace kestrun::families
