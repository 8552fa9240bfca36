// The files the programs keep: the product's record files, the report sets,
// the settings files and the other files of the office that a report output
// must never append to or replace, and the Communication file's own name form.
// One rule for every place that names an output from outside.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexo::common {

// The kind of the runs' own work files (sort and index files, report set
// copies): never written over by a report, and removed by the manager's
// clean-up of temporary files.
inline constexpr char kWorkFileKind[] = "work file";

// What kind of kept file `path` names ("record file", "report set",
// "settings file", ...), or nothing when a report may be written there. Told
// by the name (extension and the product's name forms, any letter case), by
// the registry file in use, and for an existing file by its content (every
// record file is an SQLite database, whatever its name).
std::optional<std::string> KeptFileKind(const std::string& path);

// The refusal of an output at `path` that is a kept file, for messages:
// "The <what> <path> is a <kind> of the office: a report may not be written
// there." Nothing when the path may be written.
std::optional<std::string> KeptFileRefusal(const std::string& path, const std::string& what);

// True for the Communication file's own name: a report-kind code ("VC",
// "VD", "VT", "VW"), a four-character time name of letters and digits and
// ".txt" ("VCAB12.txt"), in any letter case.
bool IsCommunicationFileName(std::string_view name);

}  // namespace vexo::common
