// Where a column of a fee or billing record puts its value (the row being
// printed, or the record's work column when the run sorts), and the column
// rules both kinds of record share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kestrun/families/transaction_row.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families {

// The work column of a field, resolved once for a walk: where a sorted run
// puts the field's value record after record.
struct WorkTarget {
  vexo::common::TFieldInfo* Field = nullptr;  // none: the value goes nowhere
  std::size_t Size = 0;
  bool PlainText = false;   // SetAsString stores the text as it is: written in place
  int Width = 0;            // the print width an amount is aligned to
  bool Complement = false;  // setup::StoredAsComplement
};

// A report column resolved once before a walk: every record walks them all.
struct ResolvedColumn {
  int Index = 0;
  int Number = 0;
  const setup::TVEXODat* Entry = nullptr;
  bool Ranged = false;
  bool Grouped = false;  // the work value of a date is its period's first day
  WorkTarget Work;
};

// The work column emptied: the record is rejected at this column. False.
bool RejectColumn(const ResolvedColumn& column);
// A sorted run's date column: the range tried on the file date, the work
// value the date or, grouped, its period's first day. False rejects.
bool PutWorkDate(const setup::ReportSetup& s, const ResolvedColumn& column, std::string_view fileDate);

class ColumnWriter {
 public:
  ColumnWriter(setup::RunState& state, TransactionRowOutput& rows);

  bool Sorted() const { return m_sorted; }
  const setup::TVEXODat& Entry(int index) const;
  bool Printed(const setup::TVEXODat& e) const;
  // The print width of the field's column (its own width when not printed).
  int PrintWidth(const setup::TVEXODat& e) const;

  // Empties the field's work column (sort mode).
  void ClearWork(const setup::TVEXODat& e);
  // The field's work column (sort mode; no field without one or printing).
  WorkTarget ResolveWork(const setup::TVEXODat& e) const;
  // Sort mode, through a resolved column: as Store and StoreAmount do.
  static void PutWork(const WorkTarget& target, std::string_view work);
  void PutWorkAmount(const WorkTarget& target, std::int64_t value);
  // The value: `cell` into the printed row (row mode), `work` into the work
  // column (sort mode, when the field has one; cut to the column).
  void Store(const setup::TVEXODat& e, const std::string& cell, const std::string& work);
  // An amount in hundredths as a right-aligned whole number; a sort field's
  // work column holds its complement (setup::StoredAsComplement).
  void StoreAmount(const setup::TVEXODat& e, std::int64_t value);
  // An amount column of a walk: the range tried on `value` (false rejects),
  // then the value stored as the run's mode says.
  bool PutAmountColumn(const setup::ReportSetup& s, const ResolvedColumn& column, std::int64_t value);
  // Empties the field's lines and spreads `text` over them (row mode).
  void WrapText(const setup::TVEXODat& e, const std::string& text);
  void ClearLines(const setup::TVEXODat& e);

  // The display form of a file date ("" for a blank one).
  std::string DisplayDate(const std::string& fileDate) const;
  // The work value of a date: reduced to the first day of its period when
  // the field groups by period and hides the detail.
  std::string GroupedDate(int index, const std::string& fileDate) const;

  // --- The column rules fee and billing records share; false rejects the record ---

  // A date of the record (YYMMDD as stored): tested as stored, shown as a
  // date, its work value grouped by period.
  bool DateColumn(int index, const setup::TVEXODat& e, const std::string& fileDate);
  // The billing date of the record's invoice, `date` blank when it has none:
  // an include range wants a date in the range, an exclude range tests only
  // a date there is; the date the sorted run groups on must be there.
  bool BillingDateColumn(int index, const setup::TVEXODat& e, const std::string& date);
  // An amount (hundredths) tested against the field's range.
  bool AmountColumn(int index, const setup::TVEXODat& e, std::int64_t value);
  // The description of group `code`, whose code-table key is `key`: the
  // key itself into the work column (blanks for no group), the description
  // with its narrative codes written out into the row.
  void GroupDescriptionColumn(const setup::TVEXODat& e, const std::string& code, const std::string& key);
  // The description of the transaction `sequence`: the sequence into the
  // work column (the print pass reads the description), tested here against
  // the description terms when the field has no work column; in the row, the
  // description with its narrative codes written out. A description without
  // the terms rejects the record.
  bool DescriptionColumn(const setup::TVEXODat& e, const std::string& sequence);

 private:
  // The cell of a date in the printed row (row mode only).
  std::string rowDate(const std::string& fileDate) const;
  // The text with its narrative codes written out.
  std::string expandedNarrative(const std::string& text) const;

  setup::RunState& m_state;
  TransactionRowOutput& m_rows;
  bool m_sorted;
  std::string m_amountText;  // the work value of the amount being stored
};

// The first day of the period (0 month, 1 quarter, 2 year) of a file date
// YYMMDD; a text that is no file date stays as it is.
std::string PeriodStart(const std::string& fileDate, int period);

// An amount as text: its decimal digits right-aligned in `width`, and never
// longer than `limit` characters of which only leading blanks are dropped.
std::string AmountText(std::int64_t value, int width, int limit);
// The same into `text`, replacing what it held.
void AmountTextInto(std::string& text, std::int64_t value, int width, int limit);
// The same into `out`: its length, or 0 when it needs more than `room` characters.
std::size_t AmountTextIn(char* out, std::size_t room, std::int64_t value, int width, int limit);

}  // namespace kestrun::families
