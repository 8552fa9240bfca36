// The record of the sort work file (and of the second sort file, its copy):
// the one place that says which columns a work record holds, in what order,
// how wide, which of them form the sort key, and what each column's Tag
// means. Set-up builds the file from it; the record loops fill it through
// each run field's WorkField; the print pass reads it back by Tag.
//
// Column order (positions from 1, no separators, every column raw text):
//   1. one column per sort slot, slots 1-5 in order:
//        - a calculated field: a placeholder of TotalSortWidth, Tag 200 + n;
//        - with TotalSortWidth set, an amount field in slot 1, or in slots
//          2-5: a placeholder of TotalSortWidth, Tag 99 (slot 1 of a
//          calculated field: Tag 200 + n, as above);
//        - any other slot: the run field's own column, Tag = its index;
//   2. revenue allocation: the printed non-sort fields of AllocationKeyFields;
//   3. with TotalSortWidth set: the real column of the first sort slot that is
//      a calculated field (its width, Tag 200 + n) or an amount field (the
//      run field's width, Tag = its index); then the real column of every
//      other amount sort slot, so that no sorted amount loses its value;
//   4. every printed run field without a sort number that is not in
//      AllocationKeyFields, in run-field order (Tag = its index);
//   5. with SecondPass and the record-count field: the count, 9 wide, Tag 101;
//   6. a folded revenue allocation file (FoldsMergedRecords): the number of
//      records a work record stands for, 9 wide, Tag 102.
// The sort key is one segment from position 1 over the columns of orders 1
// and 2 and over the first real column of order 3 when it is an amount
// field's (a calculated field's value column and the further amount
// columns lie outside the key); 1 to 255 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrun::setup {

struct ReportSetup;
struct RunState;
struct TVEXODat;

// --- Tags -------------------------------------------------------------------------------

// 0-98: the RunFields index whose value the column holds.
inline constexpr int kLastRunFieldTag = 98;
// The group total of the first amount sort field, written in the second pass.
inline constexpr int kTagGroupTotal = 99;
// The number of records merged into a row, written in the second pass.
inline constexpr int kTagRecordCount = 101;
// The number of allocation records summed into one work record.
inline constexpr int kTagFoldedCount = 102;
// 200 + n: calculated field n (1-12), placeholder or value.
inline constexpr int kTagCalcBase = 200;

inline bool IsRunFieldTag(int tag) { return tag >= 0 && tag <= kLastRunFieldTag; }
inline bool IsCalcFieldTag(int tag) { return tag > kTagCalcBase && tag <= kTagCalcBase + 12; }
inline int CalcFieldOfTag(int tag) { return tag - kTagCalcBase; }

// --- Widths ------------------------------------------------------------------------------

inline constexpr int kCalcSortWidth = 20;     // a calculated sort field's key text ("%20s")
inline constexpr int kRecordCountWidth = 9;   // "%9s"
inline constexpr int kMaxSortKeyLength = 255;
inline constexpr int kMinWorkRecordLength = 4;

// --- The layout ----------------------------------------------------------------------------

enum class WorkColumnKind {
  SortField,         // order 1: a sort slot's run field
  SortPlaceholder,   // order 1: blank until the second pass (Tag 99 or 200 + n)
  AllocationKey,     // order 2
  TotalSortValue,    // order 3
  PrintedField,      // order 4
  RecordCount,       // order 5
  FoldedCount,       // order 6
};

struct WorkColumn {
  WorkColumnKind Kind = WorkColumnKind::PrintedField;
  int Tag = 0;
  int Width = 0;
  int Position = 1;    // from 1
  int SortSlot = 0;    // 1-5 for the columns of order 1, else 0
  bool InKey = false;  // part of the sort key (before the cap of 255)
};

struct WorkFileLayout {
  std::vector<WorkColumn> Columns;
  int TotalSortWidth = 0;  // 0 when no group total is sorted on
  int KeyLength = 1;       // the key's bytes from position 1 (1-255)
  int RecordLength = kMinWorkRecordLength;

  // The first column with `tag`, or nullptr.
  const WorkColumn* ColumnOfTag(int tag) const;
};

// Where a column lies in the work record (-1: nowhere).
struct WorkColumnSpan {
  int Position = -1;  // from 1
  int Width = 0;
  bool Complement = false;  // a money column holding 99999999999 minus the amount
};

// The columns the coordinating-attorney split rewrites: the attorney code
// (A12) and name (A23) columns and the columns of the totalled printed
// fields (money), the sorted ones too: a column left whole would count its
// amount once for every attorney.
struct CoordAttyColumns {
  WorkColumnSpan Code;
  WorkColumnSpan Name;
  std::vector<WorkColumnSpan> Money;
};

// The decision of CreateWorkFiles and the record it lays out, worked out
// from the finished set-up without touching a file.
struct WorkFilePlan {
  bool SortToWorkFile = false;
  bool CreateDocketIndex = false;
  bool SecondPass = false;
  WorkFileLayout Layout;                 // meaningful when SortToWorkFile
  std::vector<int> AllocationKeyFields;  // RunFields indexes (revenue allocation)
  char AllocationGroupBy = 'N';          // W worker, G group, N neither
  CoordAttyColumns CoordAtty;            // with CoordAttyBreakdown
};

// A sorted amount's work column holds kDescendingAmountBase minus the
// amount, so that the largest sorts first.
inline constexpr std::int64_t kDescendingAmountBase = 99999999999LL;

// The rule as the record loops store a sorted amount: every amount sort
// field, except a budget (B22, B23) sorted after the first slot, whose
// loader stores it plain.
bool StoredAsComplement(const TVEXODat& field);
// The rule for a run with a second pass or none: the budgets when they are
// the first sort field, the financial columns whenever they are sorted in a
// run without a second pass (which sorts on the printed totals instead).
bool WorkColumnHoldsComplement(const TVEXODat& field, bool secondPass);

// How the print pass of a subtotal-only report joins a merged record's cell
// of run field `index` to the pending row: kept from the row's first record,
// summed as one whole number, or summed as two 15-character halves.
enum class MergedCellRule { KeepFirst, Sum, SumPair };
MergedCellRule MergedCellRuleOf(const ReportSetup& setup, int index, bool printingSecondPass);

// A folded work file: the revenue allocation sums records of one key before
// they are written, as the print pass would merge them (see the count column).
bool FoldsMergedRecords(const WorkFileLayout& layout);

// Works out the plan. Raises std::runtime_error (or std::out_of_range) for
// a set-up it cannot lay out (a sort slot naming no field).
WorkFilePlan PlanWorkFiles(const RunState& state);

// The record's column name: its number in decimal from "0".
std::string WorkColumnName(int column);

}  // namespace kestrun::setup
