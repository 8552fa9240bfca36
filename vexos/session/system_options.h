// The product's system options (Sysop.qc), the number and date formats VEXOS
// fixes from them for its whole run, and the working date it was started with.
#pragma once

#include <optional>
#include <string>

#include "common/format_settings.h"
#include "vexos/session/session.h"

namespace vexo::session {

// Reads the first record of <data folder>/Sysop.qc through the table layout
// SYSOP1 of the program's resources. A file that cannot be opened shows
// "Unable to open Sysop.qc", one that cannot be read "Unable to read Sysop.qc";
// neither ends the start-up: the values not read stay empty. MonthFirst is
// left to FixFormats.
SystemOptions ReadSystemOptions(const std::string& dataFolder, const std::string& programFolder);

// The formats of the run: decimal separator ".", thousands separator ",",
// "AM"/"PM", and the workstation's short date format put in the order the
// system options ask for (DateFmt "M": month first) with a two-digit year.
// Sets options.monthFirst.
common::FormatSettings FixFormats(SystemOptions& options, common::FormatSettings workstation);

// The working date of a six-character file date, with its display text and
// value in `format`. A text that is no file date shows the file-date warning
// and gives nothing: the program then ends.
std::optional<WorkingDate> MakeWorkingDate(const std::string& fileDate, const common::FormatSettings& format);

}  // namespace vexo::session
