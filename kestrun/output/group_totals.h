// Group totals and subtotals: the 64-bit accumulators behind subtotal and
// total lines, the break level of a new record, the hand-over of the printed
// record as the previous row, the calculated-field totals, the per-cent
// columns of financial ranges, and the subtotal and total lines themselves.
//
// States: a group is open from its first record; FindBreakLevel detects its
// end; PrintSubtotalLine prints the block and leaves its closing underline
// owed (SubtotalsPending) until the next printed line; the end-of-report call
// prints the last block and the total line (PrintGroupTotals).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kestrun/output/print_context.h"

namespace kestrun::output {

// One sort field that makes a subtotal level (levels in order, from 1).
struct BreakField {
  int Slot = 0;         // sort slot 0-4
  int FieldIndex = -1;  // RunFields index
  char Letter = ' ';
  bool PeriodField = false;  // the date field with a month, quarter or year break
};
std::vector<BreakField> BreakFields(const PrintContext& ctx);

// The columns in the order totals are computed: calculated columns after
// the columns they use (negative for a calculated column).
std::vector<int> TotalVisitOrder(const PrintContext& ctx);
// The calculated field (0-based) that computes `column`, -1 when none.
int CalcFieldOfColumn(const PrintContext& ctx, int column);

// True when the report adds columns into totals.
bool HasTotalledColumns(const PrintContext& ctx);

void AccumulateTotals(PrintContext& ctx);
void AccumulateGroupTotals(PrintContext& ctx);
// The first level whose value differs between RowBuffer and PreviousRow (0
// when none); accumulates the previous row into every level.
int FindBreakLevel(PrintContext& ctx);
void CarryRowForward(PrintContext& ctx, bool rejected, bool rejectedByFinancialRange, bool dropped);

// Fills TotalCells for the calculated field of column abs(column) at `level`
// (0 = report total) and stores its value as the level's running sum.
void CalcFieldTotalCell(PrintContext& ctx, int column, int level);
std::string MakeUnderline(const std::string& text, char mark);

void PrintSubtotalLine(PrintContext& ctx, PageCursor& cursor, int breakLevel, bool closing);
void PrintTotalLine(PrintContext& ctx, PageCursor& cursor, int recordCount, bool withGroupLine);
// The end-of-report call's lines: the last subtotal block and the total line
// (the cursor's report end is then Ended).
void PrintGroupTotals(PrintContext& ctx, PageCursor& cursor, int recordCount, int level);
void SpaceBetweenRecords(PrintContext& ctx, PageCursor& cursor);

// The per-cent columns of the financial-range slots: `percents[n]` receives
// slot n's percentage x 10000 (hundredths of a per cent); `excluded` is set
// when a value fails its slot's range.
void ComputePercentColumns(PrintContext& ctx, bool& excluded, std::array<std::int64_t, kRowColumns>& percents);

// The text without the blanks at either end, in place (amount cells stand
// right-aligned in blanks).
inline std::string_view WithoutBlanks(std::string_view text) {
  std::size_t first = 0, end = text.size();
  // Amount cells stand right-aligned in their width: their leading blanks
  // go eight at a time first.
  constexpr std::string_view kBlanks = "        ";
  while (end - first >= kBlanks.size() && text.substr(first, kBlanks.size()) == kBlanks) first += kBlanks.size();
  while (first < end && text[first] == ' ') ++first;
  while (end > first && text[end - 1] == ' ') --end;
  return text.substr(first, end - first);
}

// A cell holding a whole number (blanks around it allowed); "" is 0. Raises
// std::runtime_error naming the cell when it is not a number.
std::int64_t CellInteger(const std::string& text, int column, int line);

}  // namespace kestrun::output
