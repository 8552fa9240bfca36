// Record reads of the print engine's own lookups (notes, rates, addresses):
// records read by key into a buffer of the file's record length, and byte
// ranges that are never read past a record's end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kestrun/setup/run_state.h"

namespace kestrun::output {

// Walks one product file slot with a buffer of `recordLength` bytes. The
// slot must be open; a record-file failure raises from the record layer.
class RecordWalk {
 public:
  RecordWalk(setup::RunState& state, int slot, int recordLength, std::string fileName);

  // Keyed read by mode (0 equal, 3 greater or equal); true when a record
  // was read into Record().
  bool Find(const std::string& key, int mode);
  // The next record on the current key path; false at the end of the file.
  bool Next();
  const std::string& Record() const { return m_buffer; }
  const std::string& FileName() const { return m_fileName; }

  // Characters from..from+count-1 (from 1) of the current record. A record
  // too short to hold them raises std::runtime_error naming the file.
  std::string Bytes(int from, int count) const;

 private:
  setup::RunState& m_state;
  int m_slot;
  std::string m_fileName;
  std::string m_buffer;
};

// The current record of an open slot's structure (the record a loop stands
// on), or nothing when the slot has no structure or its buffer is empty.
std::optional<std::string> CurrentRecord(const setup::RunState& state, int slot);

// Characters from..from+count-1 (from 1) of `record`, or "" when the record
// does not reach them.
std::string Chars(std::string_view record, int from, int count);

}  // namespace kestrun::output
