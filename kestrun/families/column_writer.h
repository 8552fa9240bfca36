// Where a column of a fee or billing record puts its value (the row being
// printed, or the record's work column when the run sorts), and the column
// rules both kinds of record share.
#pragma once

#include <cstdint>
#include <string>

#include "kestrun/families/transaction_row.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families {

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
  // The value: `cell` into the printed row (row mode), `work` into the work
  // column (sort mode, when the field has one; cut to the column).
  void Store(const setup::TVEXODat& e, const std::string& cell, const std::string& work);
  // An amount in hundredths as a right-aligned whole number; a sort field's
  // work column holds DescendingAmountBase minus the amount.
  void StoreAmount(const setup::TVEXODat& e, std::int64_t value);
  // Empties the field's lines and spreads `text` over them (row mode).
  void WrapText(const setup::TVEXODat& e, const std::string& text);
  void ClearLines(const setup::TVEXODat& e);

  // The display form of a file date ("" for a blank one).
  std::string DisplayDate(const std::string& fileDate) const;
  // The work value of a date: reduced to the first day of its period when
  // the field groups by period and hides the detail.
  std::string GroupedDate(int index, const std::string& fileDate) const;

 private:
  setup::RunState& m_state;
  TransactionRowOutput& m_rows;
  bool m_sorted;
};

// The first day of the period (0 month, 1 quarter, 2 year) of a file date
// YYMMDD; a text that is no file date stays as it is.
std::string PeriodStart(const std::string& fileDate, int period);

// An amount as text: its decimal digits right-aligned in `width`, and never
// longer than `limit` characters of which only leading blanks are dropped.
std::string AmountText(std::int64_t value, int width, int limit);

// The amount the sort work file stores for a sort field, so that larger amounts sort first.
inline constexpr std::int64_t kDescendingAmountBase = 99999999999LL;

}  // namespace kestrun::families
