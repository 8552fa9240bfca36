// Reads the stored records of one report back into the in-memory report
// definition, undoing what the writer folded: codes, invoice status, widths,
// date pieces, range letters and financial tails. Pure: the report set hands
// it the records it read.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/format_settings.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/report_definition.h"
#include "vexos/store/report_family.h"

namespace vexo::store {

struct LoadOptions {
  // A load for a run or for the report stacker: PrintFieldList and
  // LoadedReportNumber are left for the launcher.
  bool ForRun = false;
  // A load from the manager's own report list: the date choice lists are filled.
  bool FromMainList = false;
};

// The rptdata of the first record with the given key (a companion: two hex
// digits and a letter), or nothing when there is none.
using CompanionReader = std::function<std::optional<std::string>(const std::string& key)>;

// The stored fields cannot be placed in the 26 slots (too many fields, two
// fields of a docket or transactions report in one column, a column beyond 26).
class DefinitionLayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fills `definition` with report `number` of a set of `family`. `records` are
// the rptdata texts of every record keyed by the report number, in key order
// (as written). The definition is cleared first, so on any failure it holds
// no report. Raises DefinitionLayoutError, or std::runtime_error for a record
// that is not of the layout (a column that is not a number ...).
void ReadDefinitionRecords(ReportDefinition& definition, ReportFamily family, int number,
                           const std::vector<std::string>& records,
                           const CompanionReader& companions, const LoadOptions& options,
                           const common::FormatSettings& settings);

// Reads report `number` back from the records that FormDefinitionRecords
// formed for it from `design`, as a later load from the file would (its own
// records in their order, the companions by key). A save checks with it that
// what it is about to write can be opened again. Raises what that load would
// raise, and std::runtime_error when it would hold fewer fields than
// `design` shows.
// Where a save says why what it would write could not be opened again.
inline constexpr char kNotOpenedAgainText[] = "The report as designed could not be opened again: ";

// Whether `definition` can be stored and opened again, checked on a copy
// before anything is written: the reason it cannot (the writer's refusal,
// or kNotOpenedAgainText and what reading it back met), or nothing.
std::optional<std::string> StorageFault(const ReportDefinition& definition, ReportFamily family,
                                        const WriteOptions& options, const common::FormatSettings& settings);

ReportDefinition ReadBackDefinitionRecords(const std::vector<StoredRecord>& records, const ReportDefinition& design,
                                           ReportFamily family, int number, const common::FormatSettings& settings);

}  // namespace vexo::store
