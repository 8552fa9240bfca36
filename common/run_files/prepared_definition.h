// The definition a run was prepared from, handed from the launcher to the
// processor. The launcher reads a report's definition records once, writes
// the run's Communication file from them and puts the records themselves in
// a file of the run's own beside the Communication file (same name, ".def"):
// the processor takes the report from there and never reads the report set
// again, so a save of another workstation meanwhile (or before a delayed
// run's time) cannot change what the run prints. A Communication file
// without one (a peer's) leaves the processor to read the report set as last
// saved.
//
// The file is also what shows that a run's files are the program's own: the
// launcher makes it first, empty but for its claim, before the Communication
// file (a name whose file stands is never taken), and fills it once the
// Communication file is whole. A clean-up removes the files of a run that
// nothing holds any more (common/run_files/left_run_files.h) only beside such
// a file, and leaves those the file says are kept for later (a run prepared
// for its caller, a scheduled run). A digest of the whole file ties its
// records to it: a changed byte is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths/file_in_use.h"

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

// Who keeps a run's files for later, when nobody holds them meanwhile.
enum class KeptFor {
  None,      // a run started now: once its launcher and processor are gone, so is the need
  Caller,    // prepared for a processor its caller starts (vexo-run-report --prepare-only)
  Schedule,  // a delayed run: kept while the stored schedule names it
};

// The launcher's claim of the name of a run whose Communication file will be
// `commFilePath`: makes the definition file, held by `hold` from its making,
// before the Communication file. Exists when a file stands under the name
// (another name is needed); Failed with `error` naming the file and why.
platform::paths::NewFile ClaimPreparedDefinition(const std::string& commFilePath, platform::paths::InUseLock& hold,
                                                 std::string& error);

// Writes the records (whole records as the report set holds them, in key
// order) as the prepared definition of the Communication file at
// `commFilePath`, which must hold its final bytes `commBytes`: the file is
// tied to them. `outputAtStart`, when not empty, is what stood at the print
// file's name when a print of two runs began (platform/paths/staged_file.h
// placeText), which both runs hold the file to. `claim`, when it holds the
// file ClaimPreparedDefinition made, is filled in place; otherwise the name
// is claimed in one step (an existing file of that name is never replaced).
// False with `error` naming the file and the reason.
bool WritePreparedDefinition(const std::string& commFilePath, std::string_view commBytes,
                             const std::vector<std::string>& records, std::string& error,
                             std::string_view outputAtStart = {}, KeptFor kept = KeptFor::None,
                             platform::paths::InUseLock* claim = nullptr);

// What the processor finds beside its Communication file.
struct PreparedDefinition {
  enum class Status { None, Read, Damaged };
  Status status = Status::None;
  std::vector<std::string> records;  // when Read
  std::string outputAtStart;         // when Read: as written, "" for none
  KeptFor kept = KeptFor::None;      // when Read
  std::string error;                 // when Damaged: names the file and what is wrong
};
// None when there is no such file; Damaged when it cannot be read, is not
// whole (a claim never filled), was changed after it was written, or was
// written for another Communication file (the run cannot show it is the
// report it was prepared from). Read neither through a link nor blocking on
// a named pipe.
PreparedDefinition ReadPreparedDefinition(const std::string& commFilePath, std::string_view commBytes);

// True when `bytes` begin as a prepared definition (of any version), whole
// or not: a file the launcher made.
bool IsPreparedDefinitionText(std::string_view bytes);
// Who the file in `bytes` says keeps its run for later; None for a claim, an
// older file or a damaged one.
KeptFor KeptForOf(std::string_view bytes);

// Removes the prepared definition of the Communication file at
// `commFilePath`, while that file still stands: only a file written for it
// (tied to its content) or a bare claim goes, never another under the name.
// Quietly when there is none.
void RemovePreparedDefinition(const std::string& commFilePath);

// The processor's removal of its run files, which it holds: the
// Communication file, then the definition beside it when the launcher made
// it (it begins as one: a claim, a damaged or changed one that the run
// refused too); a file of another kind under that name stays. Each goes
// only while its name still names the file held.
void RemoveHeldRunFiles(platform::paths::InUseLock& comm, platform::paths::InUseLock& definition);

// Removes a launcher's run files of the Communication file at `commFilePath`:
// the Communication file, then its prepared definition when it is one
// RemovePreparedDefinition would remove (read before the Communication file
// goes). A kill between the two leaves the definition alone, which a
// clean-up takes (common/run_files/left_run_files.h).
void RemoveRunFiles(const std::string& commFilePath);

// RemoveRunFiles for a caller that holds none of them (the end or the
// replacement of a schedule): nothing goes while a run holds the
// Communication file (a delayed run under way reads it again), and each
// file goes only once nothing holds it.
void RemoveUnheldRunFiles(const std::string& commFilePath);

}  // namespace vexo::common
