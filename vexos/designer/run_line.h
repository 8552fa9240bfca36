// The run line: the fixed-column text that hands a run to the report
// processor as its first argument (working date, report kind, set number,
// output, page format and the Communication file's name).
#pragma once

#include <optional>
#include <string>

#include "vexos/printing/output_names.h"
#include "vexos/printing/print_choices.h"

namespace vexo::designer {

using printing::kRunLineBlank;
// Columns 1-138: everything before the Communication file's name.
inline constexpr std::size_t kRunLineColumns = 138;

// `FolderAsRunText`: "/" + the folder without its drive part + "/" + the
// drive letter ("C:\DATA\RPT" gives "/DATA\RPT/C"). A Linux folder's root
// stands for drive C ("/data/rpt" gives "/data/rpt/C"); an empty folder
// gives "/C".
std::string FolderAsRunText(const std::string& folder);

struct RunLineParts {
  std::string workingDate;  // file date YYMMDD
  std::string kindCode;     // "VC", "VT", "VD", "VW"
  std::string setId;        // this workstation's id, or the other workstation's
  std::string dataFolder;
  std::string screenName;   // the screen file's name, for output to the screen
};

// Columns 1-138 of the run line for `choices`. Nothing, after the error box,
// when the print file's path does not fit the run line (never cut) or holds
// the byte that stands for a blank.
std::optional<std::string> RunLineColumns(const printing::PrintChoices& choices, const RunLineParts& parts);

// The run line as it leaves VEXOS: every blank the byte 0x84.
std::string RunLineAsSent(std::string runLine);

}  // namespace vexo::designer
