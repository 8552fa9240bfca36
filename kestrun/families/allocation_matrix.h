// The allocation matrix of one invoice pass (or one unbilled pass) of a
// revenue allocation report: per period and allocation group the hours and
// amounts of the billed and unbilled items, and at group 0 the payments,
// adjustments and retainer transfers of the invoice; beside it the billed
// amounts per payment period for the alternative split, the group keys and
// the invoice's sums.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kestrun/setup/period_slot_state.h"

namespace kestrun::families {

// Rows of the matrix.
enum AllocationRow {
  kRowActualHours = 0,
  kRowActualAmount = 1,
  kRowBilledHours = 2,
  kRowBilledAmount = 3,
  kRowHoursWrittenUp = 4,
  kRowAmountWrittenUp = 5,
  kRowHoursWrittenDown = 6,
  kRowAmountWrittenDown = 7,
  kRowUnbilled = 8,  // rows 8-15: the same eight for unbilled items
  kRowPayments = 16,
  kRowAdjustments = 17,
  kRowRetainerTransfers = 18,
  kAllocationRows = 20,
};

class AllocationMatrix {
 public:
  // Adds `amount` at period p (0-39), row, group k (0 and up; the matrix
  // grows with the groups).
  void Add(int p, int row, int k, std::int64_t amount);
  std::int64_t At(int p, int row, int k) const;
  // Row `row` of group k summed over the periods listed (each 1-39), or
  // over every period (0-39).
  std::int64_t Sum(const std::vector<int>& periods, int row, int k) const;
  std::int64_t Total(int row, int k) const;
  // The alternative split's table: billed amounts per payment period and group.
  void AddSecond(int q, int k, std::int64_t amount);
  std::int64_t Second(int q, int k) const;
  int HighestGroup() const { return m_highestGroup; }
  // ClearAllocationMatrix.
  void Clear();

 private:
  using Cell = std::array<std::int64_t, kAllocationRows>;
  std::array<std::vector<Cell>, setup::kPeriodTableSize> m_cells;
  std::array<std::vector<std::int64_t>, setup::kPeriodTableSize> m_second;
  std::vector<Cell> m_totals;  // per group, each row summed over every period
  int m_highestGroup = 0;
  // The periods with cells and with second-table amounts, one bit each:
  // Clear empties only those.
  static_assert(setup::kPeriodTableSize <= 64);
  std::uint64_t m_cellPeriods = 0, m_secondPeriods = 0;
};

// One pass over an invoice (or over a client's or case's unbilled items).
struct AllocationPass {
  AllocationMatrix Matrix;
  std::vector<std::string> GroupKeys;  // position k - 1 holds the key of group k
  int ItemCount = 0;
  std::int64_t BilledSum = 0;      // billed amounts of the invoice's items (the shares' divisor)
  std::int64_t HoursSum = 0;
  std::int64_t PaymentSum = 0;     // fee reports: the payments, as positive amounts
  std::int64_t AdjustmentSum = 0;

  // Empties the pass for the next invoice or unbilled pass, keeping the
  // buffers it grew.
  void Reset();
  // The group index of a key: 0 for an empty key, else its 1-based position
  // in GroupKeys (appended when new).
  int GroupOf(const std::string& key);
  // The key of group k ("" for group 0 or a group not met).
  std::string_view KeyOf(int k) const;
};

}  // namespace kestrun::families
