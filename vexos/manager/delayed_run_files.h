// The files the launcher makes for a run before a processor takes them: the
// scheduled run's Communication file and the definition beside it
// (common/run_files/prepared_definition.h), which the run reads when it starts, and
// the empty print file the printing choices made, which goes again when no
// run of the report happens now. A run that is turned off (or replaced)
// before it ran leaves none of them behind; a file at the print file's name
// is never taken for one of them unless it is the very file the printing
// choices made.
#pragma once

#include <string>

#include "vexos/printing/print_choices.h"

namespace vexo::manager {

struct DelayedRunFiles {
  std::string commFile;  // in the run folder; "" when the command names none
};

// The files the stored processor command of a delayed run names (its run
// line's Communication file name), for the office in `dataFolder`. A
// command that names them in no form the launcher writes gives none: it
// comes from a settings file.
DelayedRunFiles DelayedRunFilesOf(const std::string& command, const std::string& dataFolder);
// The name of that Communication file in the run folder ("VCAB12.txt"), ""
// when the command names none.
std::string DelayedRunCommFileName(const std::string& command);

// The empty file the printing choices made for a run that does not happen
// now (scheduled, stopped before it started, only prepared, failed before
// the processor ran) goes: only that file, by its device and inode, while
// it is empty and no run writes it (an earlier report, or a file the user
// had, stays).
void RemoveUnmadeReportFile(const printing::PrintChoices& choices);

// What stands at the print file's name as a run that starts now begins
// (platform/paths/staged_file.h placeText), for the processor to hold the
// file to: the empty file the printing choices made is marked made, which is
// what lets a run that ends without its report remove it. "" for a run
// without a print file (the printer, the screen).
std::string PrintFileAtStart(const printing::PrintChoices& choices);

// Removes the files of a turned-off run: its Communication file with its
// definition. Its print file is none of them: scheduling left no file
// there, so what stands at that name now is the user's.
void RemoveDelayedRunFiles(const std::string& command, const std::string& dataFolder);

}  // namespace vexo::manager
