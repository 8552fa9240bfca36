// Where the product's client and case display fields lie: the table of
// field locations (value file, position, up to two lookups), the split of a
// display code into its place on the report, the last-comma-first name
// form, and the range test of one value against the report's ranges.
#pragma once

#include <optional>
#include <string>

#include "vexos/store/report_definition.h"

namespace vexo::casemanager {

// ---- Files and table types --------------------------------------------------------------
// File numbers of the locations.
inline constexpr int kClientFile = 1;
inline constexpr int kCaseFile = 2;
inline constexpr int kEmployeeFile = 3;
inline constexpr int kFileLookup4 = 4;  // resolved by the caller: read from the case record as it stands
inline constexpr int kFileLookup5 = 5;
inline constexpr int kTableFile = 6;
inline constexpr int kCaseAddressFile = 7;

// The table file's type letter of table type index n (1-7); ' ' outside.
char TableTypeLetter(int index);

// ---- Locations --------------------------------------------------------------------------------
// TFieldLocation: one per report slot; ValueFile 0 = unused.
struct FieldLocation {
  int ValueFile = 0;
  int ValueOffset = 0, ValueLength = 0;
  int LookupFile = 0;  // 1 client, 3 employee, 6 table, 7 case address (4, 5 the caller's)
  int LookupOffset = 0;
  int LookupLength = 0;  // a table lookup: the table type index; its result is 30 characters
  int SecondLookupFile = 0;  // 3 employee, 6 table
  int SecondLookupOffset = 0, SecondLookupLength = 0;
  int DisplayCode = 0;  // the caller's place of the value: line x 100 + column (SplitReportCode)
};

inline constexpr int kTableResultLength = 30;

// The location of product field `number`: client-based (the report lists
// clients) or case-based. Nothing for a number the tables do not list.
std::optional<FieldLocation> LocationOfField(int number, bool clientBased);

// ---- Display codes ----------------------------------------------------------------------------
// SplitReportCode: entry := code mod 100 (1-26, else 1), column := code div
// 100 (1-21, else 1).
void SplitReportCode(int code, int& entry, int& column);

// FormatLastFirstName: the first part (characters 1..first, trimmed) and the
// second (the next `second`, trimmed) as "second, first"; only the first:
// it alone; first part empty: the second part untrimmed.
std::string FormatLastFirstName(const std::string& text, int first, int second);

// ---- Ranges -----------------------------------------------------------------------------------
// One cell of the range table: its kind, limits and report slot.
struct RangeCell {
  int kind = 0;  // 0 none, 1 include, 2 exclude
  std::string from, to;
  int slot = 0;
  bool multiple = false;  // the slot with multiple ranges: the pairs decide
  bool numeric = false;   // compare as numbers where value and limits are numbers
};

// The range table: 26 entries by 21 columns, all checked.
class RangeTable {
 public:
  RangeCell& at(int entry, int column) { return m_cells[entry][column]; }
  const RangeCell& at(int entry, int column) const { return m_cells[entry][column]; }
  void clear() { *this = RangeTable{}; }

 private:
  store::NumberedTable<store::NumberedTable<RangeCell, 1, 21>, 1, 26> m_cells;
};

// ValueInRanges: true when the trimmed value passes the cell's range
// (limits included in an include range, excluded from an exclude range; the
// multiple-range slot against its pairs, read up to the first empty pair).
// Texts compare byte by byte; a numeric cell compares values and limits as
// decimal numbers when all of them are numbers.
bool ValueInRanges(const std::string& value, const RangeCell& cell,
                   const store::NumberedTable<store::RangePair, 1, store::ReportDefinition::kRangePairs>& pairs);

}  // namespace vexo::casemanager
