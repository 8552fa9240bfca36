// The files of a scheduled run: its Communication file, which the run reads
// when it starts, and its print file, which the run makes when it runs. A run
// that is turned off (or replaced) before it ran leaves neither behind.
#pragma once

#include <string>

#include "vexos/printing/print_choices.h"

namespace vexo::manager {

struct DelayedRunFiles {
  std::string commFile;   // in the run folder; "" when the command names none
  std::string printFile;  // a text or data file; "" for the printer, a PDF or the screen
};

// The files the stored processor command of a delayed run names (its run
// line's Communication file name and print file), for the office in
// `dataFolder`. A command that names them in no form the launcher writes
// gives none: it comes from a settings file.
DelayedRunFiles DelayedRunFilesOf(const std::string& command, const std::string& dataFolder);

// The empty file the printing choices made for a run that does not happen
// now (scheduled, stopped before it started, only prepared, failed before
// the processor ran) goes: only that file, by its device and inode, while
// it is empty and no run writes it (an earlier report, or a file the user
// had, stays).
void RemoveUnmadeReportFile(const printing::PrintChoices& choices);

// Removes the files of a turned-off run: its Communication file, and its
// print file only when that is empty (as the printing choices made it) and no
// run writes it; a file with content is an earlier report and stays.
void RemoveDelayedRunFiles(const std::string& command, const std::string& dataFolder);

}  // namespace vexo::manager
