// Fee and billing records for the financial columns, and the walk over one
// client's or case's transactions of one type.
#include "kestrun/families/transaction_walk.h"

#include <algorithm>

#include "common/delphi_format.h"
#include "common/field_info.h"
#include "common/qc_file_structure.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::families {

namespace {

using setup::sources::kCaseSlot;
constexpr int kCaseKey = 1;
using vexo::common::find_mode::kGreater;
using vexo::common::find_mode::kGreaterOrEqual;

bool keyedRead(setup::RunState& state, int slot, const std::string& key, int mode) {
  auto structure = StructureOf(state, slot);
  const bool found = structure->FindRecord(state.Files, key, mode);
  return found && !structure->GetEof();
}

// The case file holds the case (exact match on client code and case suffix).
// Without the case file open every case counts.
bool caseExists(setup::RunState& state, const std::string& caseKey) {
  auto& files = state.Files;
  if (!files.BtrIsOpen(kCaseSlot)) return true;
  KeyPathScope key(state, kCaseSlot, kCaseKey);
  return files.BtrKeyExists(kCaseSlot, caseKey);
}

}  // namespace

std::shared_ptr<vexo::common::TQCFileStructure> StructureOf(const setup::RunState& state, int slot) {
  auto structure = state.Files.Structure(slot);
  if (!structure) throw std::runtime_error("The file in slot " + std::to_string(slot) + " has no record structure.");
  return structure;
}

std::string RecordText(const setup::RunState& state, int slot, int position, int length) {
  const auto* structure = state.Files.StructureIn(slot);
  if (!structure) return std::string(static_cast<std::size_t>(length), ' ');
  return RecordText(*structure, position, length);
}

std::string RecordText(const vexo::common::TQCFileStructure& structure, int position, int length) {
  return RecordText(structure.GetBuffer(), position, length);
}

std::string RecordText(std::string_view record, int position, int length) {
  // Inside the record (the walks' case): the bytes as they stand.
  if (position >= 1 && length > 0 && static_cast<std::size_t>(position - 1 + length) <= record.size()) {
    return std::string(record.substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(length)));
  }
  return setup::FitLeft(setup::CopyOf(record, position, length), length);
}

void RecordTextInto(std::string& text, const setup::RunState& state, int slot, int position, int length) {
  const auto* structure = state.Files.StructureIn(slot);
  if (structure && position >= 1 && length > 0 &&
      static_cast<std::size_t>(position - 1 + length) <= structure->GetBuffer().size()) {
    const char* from = structure->GetBuffer().data() + (position - 1);
    const auto size = static_cast<std::size_t>(length);
    // The same length as the last record's text, the usual case: over it.
    if (text.size() == size) {
      std::copy_n(from, size, text.begin());
    } else {
      text.assign(from, size);
    }
    return;
  }
  text = RecordText(state, slot, position, length);
}

char RecordChar(const setup::RunState& state, int slot, int position) {
  const auto* structure = state.Files.StructureIn(slot);
  return structure ? RecordChar(structure->GetBuffer(), position) : ' ';
}

char RecordChar(std::string_view record, int position) { return setup::CharAt(record, position); }

std::int64_t RecordAmount(const setup::RunState& state, int slot, int position, int size) {
  if (const auto* structure = state.Files.StructureIn(slot)) return RecordAmount(structure->GetBuffer(), slot, position, size);
  return RecordAmount(StructureOf(state, slot)->GetBuffer(), slot, position, size);  // raises: no structure
}

std::int64_t RecordAmount(std::string_view record, int slot, int position, int size) {
  // Read in place; the descriptor below only words the failures.
  if (position >= 1 && size >= 1 && static_cast<std::size_t>(size) <= vexo::common::kMaxPackedUnitsBytes) {
    const auto start = static_cast<std::size_t>(position - 1);
    if (start + static_cast<std::size_t>(size) <= record.size()) {
      if (const auto units = vexo::common::PackedUnits(record.substr(start, static_cast<std::size_t>(size)))) {
        return *units;
      }
    }
  }
  vexo::common::TPacDecFieldInfo field(0);
  field.Name = "the amount at position " + std::to_string(position);
  field.SetSize(size);
  field.SetRawValue(setup::CopyOf(record, position, size));
  if (static_cast<int>(field.GetRawValue().size()) < size) {
    throw std::runtime_error("The record of slot " + std::to_string(slot) + " is too short for " + field.Name + ".");
  }
  return field.GetAsInt64();
}

bool FieldRegistered(const setup::RunState& state, int slot, int index, std::string_view name) {
  auto structure = state.Files.Structure(slot);
  if (!structure) return false;
  auto field = structure->GetField(index);
  return field && field->Name == name;
}

bool PositionAtOrAfter(setup::RunState& state, int slot, const std::string& key) {
  return keyedRead(state, slot, key, kGreaterOrEqual);
}

bool PositionAfter(setup::RunState& state, int slot, const std::string& key) {
  return keyedRead(state, slot, key, kGreater);
}

bool ReadNext(setup::RunState& state, int slot) {
  auto structure = StructureOf(state, slot);
  structure->GetNext(state.Files);
  return !structure->GetEof();
}

KeyPathScope::KeyPathScope(setup::RunState& state, int slot, int key, int restoreTo)
    : m_state(state), m_slot(slot), m_restore(restoreTo) {
  const int current = state.Files.BtrGetIndex(slot);
  if (m_restore < 0) m_restore = current;
  if (current != key) state.Files.BtrSetIndex(slot, key);
}

KeyPathScope::~KeyPathScope() {
  try {
    if (m_state.Files.BtrIsOpen(m_slot) && m_state.Files.BtrGetIndex(m_slot) != m_restore) {
      m_state.Files.BtrSetIndex(m_slot, m_restore);
    }
  } catch (const std::exception&) {
    // The key path was set on this file before; failing to set it back
    // leaves nothing to report beyond the failure that unwinds here.
  }
}

std::string DateKey(const setup::RunState& state, int slot, const std::string& date) {
  return RecordText(state, slot, 5, 15) + vexo::common::padRight(date, 6);
}

WalkStep JumpPastDate(setup::RunState& state, int slot, const std::string& boundary) {
  const std::string prefix = RecordText(state, slot, 5, 15);
  bool more = PositionAfter(state, slot, DateKey(state, slot, boundary));
  // A "greater than" read stops at the first record dated on the boundary
  // when the key holds more than the date: read on past those.
  while (more && RecordText(state, slot, 5, 15) == prefix && RecordText(state, slot, 20, 6) <= boundary) {
    more = ReadNext(state, slot);
  }
  return more ? WalkStep::Jumped : WalkStep::EndWalk;
}

void WalkTransactions(setup::RunState& state, const TypeWindow& window, const std::string& clientCode,
                      const std::string& caseSuffix, bool byCase, const std::function<WalkStep()>& handle) {
  using vexo::common::padLeft;
  using vexo::common::padRight;
  const int slot = window.Slot;
  if (!state.Files.BtrIsOpen(slot)) return;
  const std::string letter(1, window.Letter);
  const std::string client = padRight(clientCode, 7);

  if (byCase) {
    const std::string caseKey = client + padLeft(caseSuffix, 7);
    bool more = PositionAtOrAfter(state, slot, caseKey + letter + window.Start);
    while (more) {
      // Key order is case, type, date: nothing after this record qualifies.
      if (RecordText(state, slot, 5, 14) != caseKey || RecordChar(state, slot, 19) != window.Letter ||
          RecordText(state, slot, 20, 6) > window.End) {
        return;
      }
      switch (handle()) {
        case WalkStep::Next: more = ReadNext(state, slot); break;
        case WalkStep::Jumped: break;
        case WalkStep::EndRun:
        case WalkStep::EndWalk: return;
      }
    }
    return;
  }

  std::string checkedCase;
  bool caseCounts = false;
  bool more = PositionAtOrAfter(state, slot, client);
  while (more && RecordText(state, slot, 5, 7) == client) {
    const std::string caseKey = RecordText(state, slot, 5, 14);
    if (caseKey != checkedCase) {
      checkedCase = caseKey;
      caseCounts = caseExists(state, caseKey);
    }
    const char type = RecordChar(state, slot, 19);
    const std::string date = RecordText(state, slot, 20, 6);
    // The rest of the case: a jump to its last possible type letter, or the
    // next record where the record's own letter lies beyond it.
    auto nextCase = [&] {
      return static_cast<unsigned char>(type) >= 'Z' ? ReadNext(state, slot)
                                                    : PositionAtOrAfter(state, slot, caseKey + "Z");
    };
    if (!caseCounts) {
      more = nextCase();
      continue;
    }
    if (type < window.Letter || (type == window.Letter && date < window.Start)) {
      more = PositionAtOrAfter(state, slot, caseKey + letter + window.Start);
      continue;
    }
    if (type > window.Letter || date > window.End) {
      more = nextCase();
      continue;
    }
    switch (handle()) {
      case WalkStep::Next: more = ReadNext(state, slot); break;
      case WalkStep::Jumped: break;
      case WalkStep::EndRun: more = nextCase(); break;
      case WalkStep::EndWalk: return;
    }
  }
}

}  // namespace kestrun::families
