// The definition a run was prepared from, handed from the launcher to the
// processor. The launcher reads a report's definition records once, writes
// the run's Communication file from them and puts the records themselves in
// a file of the run's own beside the Communication file (same name, ".def"):
// the processor takes the report from there and never reads the report set
// again, so a save of another workstation meanwhile (or before a delayed
// run's time) cannot change what the run prints. The file lives and goes
// with its Communication file. A Communication file without one (a peer's)
// leaves the processor to read the report set as last saved.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::common {

// The key ranges of report `number`'s definition records, in the order they
// are read: its own key ("%3d"), then for numbers below 256 the companions
// hex + "K" to hex + "Z" and hex + "a" to hex + "t" (multiple ranges, field
// date ranges; annotations, hex + "A" to "J", are not part of the definition).
// Each range runs from `first` to `last`, both included.
struct KeyRange {
  std::string first, last;
};
std::vector<KeyRange> DefinitionKeyRanges(int number);

// The file of the prepared definition of the run whose Communication file is
// `commFilePath` ("VCAB12.txt" -> "VCAB12.def" in the same folder).
std::string PreparedDefinitionPath(const std::string& commFilePath);

// Writes the records (whole records as the report set holds them, in key
// order) as the prepared definition of the Communication file at
// `commFilePath`, which must hold its final bytes `commBytes`: the file is
// tied to them. `outputAtStart`, when not empty, is what stood at the print
// file's name when a print of two runs began (platform/paths/staged_file.h
// placeText), which both runs hold the file to. The name is claimed in one
// step (an existing file of that name is never replaced). False with `error`
// naming the file and the reason.
bool WritePreparedDefinition(const std::string& commFilePath, std::string_view commBytes,
                             const std::vector<std::string>& records, std::string& error,
                             std::string_view outputAtStart = {});

// What the processor finds beside its Communication file.
struct PreparedDefinition {
  enum class Status { None, Read, Damaged };
  Status status = Status::None;
  std::vector<std::string> records;  // when Read
  std::string outputAtStart;         // when Read: as written, "" for none
  std::string error;                 // when Damaged: names the file and what is wrong
};
// None when there is no such file; Damaged when it cannot be read, is not
// whole, or was written for another Communication file (the run cannot show
// it is the report it was prepared from). Read neither through a link nor
// blocking on a named pipe.
PreparedDefinition ReadPreparedDefinition(const std::string& commFilePath, std::string_view commBytes);

// Removes the prepared definition of the Communication file at
// `commFilePath`, while that file still stands: only a file written for it
// (tied to its content) goes, never another under the name. Quietly when
// there is none.
void RemovePreparedDefinition(const std::string& commFilePath);

}  // namespace vexo::common
