// Forms the records that store an in-memory report definition in a report
// set file: calculated-field pairs, one definition record per field in the
// family's layout, and the multiple-range and field date-range records.
// Pure: nothing is written here; the report set writes what this forms.
#pragma once

#include <string>
#include <vector>

#include "common/format_settings.h"
#include "platform/ui/ui.h"
#include "vexos/store/report_definition.h"
#include "vexos/store/report_family.h"

namespace vexo::store {

// One record of a report set file without its autoincrement key.
struct StoredRecord {
  std::string rptnum;   // 3 characters
  std::string rptdata;  // the family's rptdata width
  bool operator==(const StoredRecord&) const = default;
};

struct WriteOptions {
  // The manager's option "Omit text between double slashes": transaction
  // fields F06 and X06 carry "/" as their sort type.
  bool OmitDblSlashText = false;
};

// A value of the definition that its record cannot hold (a column of three
// digits, a thirteenth calculated field, multiple ranges that do not fit...).
// Raised before anything is written; the text names the field.
class DefinitionError : public platform::ui::SilentAbort {
 public:
  using SilentAbort::SilentAbort;
};

// The records of report `number` (1-999) in the order they are written. The
// definition is updated as the save leaves it: calculated slots take their
// codes z00, z02 ..., fields with a payment date range their date-range
// letter (marked in DateRangeLetters), the day-count fields A16, B12, B20
// their stored values, and a revenue-allocation payment range its letter in
// position 19 of RangeTo. Raises DefinitionError.
std::vector<StoredRecord> FormDefinitionRecords(ReportDefinition& definition, ReportFamily family,
                                                int number, const WriteOptions& options,
                                                const common::FormatSettings& settings);

// True for the revenue allocation payment fields X01, X02, X03 and X30 (only
// in the revenue allocation family).
bool IsAllocationPaymentField(ReportFamily family, const std::string& code);

// The code of the n-th calculated-field record: "z" and two digits (z00, z01 ...).
std::string CalculatedFieldCode(int n);

// Adds a calculated column as the designer does: the next CalcFields entry,
// shown in ReportFields `slot` at print `column` under `name`; `components`
// are two-digit columns with "Y" (shown) or "N" (hidden) and `action` the
// operation on them. Gives the entry for its remaining settings. Raises
// DefinitionError when all twelve entries are in use.
TCalcFld& AddCalculatedColumn(ReportDefinition& definition, int slot, int column, const std::string& name,
                              const std::string& components, int action, int width);

// True for the day-count fields A16, B12 and B20, whose range is "Y" or "N".
bool IsDayCountField(const std::string& code);

}  // namespace vexo::store
