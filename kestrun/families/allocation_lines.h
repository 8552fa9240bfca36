// Revenue allocation lines: the allocation matrix of one invoice pass (or
// one unbilled pass) becomes one sort work record per allocation group. A
// group's share of the invoice's payments, adjustments and transfers follows
// its part of the billed amount; the shares are exact hundredths that add up
// to what is allocated (largest remainders first, ties to the first group).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestrun/families/allocation_matrix.h"
#include "kestrun/families/loop_output.h"

namespace kestrun::families {

// The billing (X) and fee (F) columns of the lines, in print order, with
// their field numbers and billing-date ranges as file dates: the report's
// setup, the same for every line of a run.
struct AllocationColumn {
  int Index = 0;  // the run field
  int Field = 0;  // its field number
  std::string DateFrom, DateTo;
  std::vector<int> Periods;  // the periods (1-39) its amounts are summed over
  bool InDateRange(const std::string& date) const { return DateFrom <= date && date <= DateTo; }
};
struct AllocationColumns {
  std::vector<AllocationColumn> Billing, Fee;
};
AllocationColumns AllocationColumnsOf(const setup::RunState& state);

// The texts of the worker columns made from the employee's record alone
// (F21, F22, F24), by column and worker code, kept for the run: a text is
// reused while a fresh read of the employee gives the same record, so a
// change another process commits shows at once. At most kMaxWorkerTexts;
// when full, all are forgotten and made again as needed.
struct WorkerTextMemory {
  struct Entry {
    bool Found = false;
    std::string Record;  // the employee record the text was made from
    std::string Text;
  };
  static constexpr std::size_t kMaxWorkerTexts = 1024;
  std::unordered_map<std::string, Entry> Texts;
  std::string Key;      // reused by each lookup
  std::string Scratch;  // the text of a column not remembered
};

// WriteAllocationLines: the lines of an invoice pass. `lineDate` is the
// invoice's file date, or "X" and the date for an invoice-level line;
// `lineMode` 0 fees, 1 direct costs, 2 indirect costs; `billedSum` divides
// the shares (the payment sum for an invoice-level line).
void WriteAllocationLines(LoopRun& run, const AllocationColumns& columns, WorkerTextMemory& names,
                          const AllocationPass& pass, const std::string& lineDate, int lineMode, std::int64_t hoursSum,
                          std::int64_t billedSum);

// PrintAttorneyBreakdown: the unbilled lines of a pass, one per group as the
// invoice lines are grouped.
void PrintAttorneyBreakdown(LoopRun& run, const AllocationColumns& columns, WorkerTextMemory& names,
                            const AllocationPass& pass, int lineMode);

// Splits `amount` in proportion to `weights` / `divisor`: part i is amount x
// weights[i] / divisor in whole units, the parts rounded down and the units
// left over given one each to the largest remainders (ties to the earlier
// part). What divisor minus the sum of the weights stands for (items outside
// the report's ranges) takes its own share, which is not returned, so the
// returned parts add up to amount exactly when the weights make up the whole
// divisor. A divisor of 0 gives zeros.
std::vector<std::int64_t> SplitByWeights(std::int64_t amount, const std::vector<std::int64_t>& weights,
                                         std::int64_t divisor);

}  // namespace kestrun::families
