// Record reads of the print engine's own lookups.
#include "kestrun/output/lookup_records.h"

#include <stdexcept>

#include "common/qc_file_structure.h"

namespace kestrun::output {

// The buffer is sized once to the file's record length and every keyed or next read fills it, so
// Bytes checks its ranges against that length; a length of zero or less raises before any read.
RecordWalk::RecordWalk(setup::RunState& state, int slot, int recordLength, std::string fileName)
    : m_state(state), m_slot(slot), m_fileName(std::move(fileName)) {
  if (recordLength <= 0) throw std::runtime_error("The record length of " + m_fileName + " is not known.");
  m_buffer.assign(static_cast<std::size_t>(recordLength), '\0');
}

bool RecordWalk::Find(const std::string& key, int mode) {
  bool eof = false;
  // A read counts only when the record layer reports success and no end of file; `mode` is passed
  // through unchanged.
  return m_state.Files.BtrGetByKey(m_slot, key, m_buffer, eof, mode) && !eof;
}

bool RecordWalk::Next() {
  bool eof = false;
  m_state.Files.BtrGetNext(m_slot, m_buffer, eof, false);
  return !eof;
}

std::string RecordWalk::Bytes(int from, int count) const {
  const auto start = static_cast<std::size_t>(from - 1);
  const auto length = static_cast<std::size_t>(count);
  // Characters are counted from 1: from 5 with count 14 takes buffer positions 4 to 17 and needs a
  // record of at least 18 bytes.
  if (from < 1 || count < 0 || start + length > m_buffer.size()) {
    throw std::runtime_error("A record of " + m_fileName + " is too short: it has " + std::to_string(m_buffer.size()) +
                             " bytes, characters " + std::to_string(from) + "-" + std::to_string(from + count - 1) +
                             " were asked for.");
  }
  return m_buffer.substr(start, length);
}

std::optional<std::string> CurrentRecord(const setup::RunState& state, int slot) {
  if (!state.Files.BtrIsOpen(slot)) return std::nullopt;
  auto structure = state.Files.Structure(slot);
  // An empty buffer counts as no current record; the result holds its own string, not a view of
  // the structure's buffer.
  if (!structure || structure->GetBuffer().empty()) return std::nullopt;
  return structure->GetBuffer();
}

std::string Chars(std::string_view record, int from, int count) {
  if (from < 1 || count <= 0) return "";
  const auto start = static_cast<std::size_t>(from - 1);
  // Unlike Bytes this never raises: a start past the end gives "", and substr stops at the
  // record's end, so Chars(r, 8, 5) on a 10-character record gives only characters 8-10.
  if (start >= record.size()) return "";
  return std::string(record.substr(start, static_cast<std::size_t>(count)));
}

}  // namespace kestrun::output
