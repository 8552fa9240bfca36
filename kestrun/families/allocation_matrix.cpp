// The allocation matrix of one invoice or unbilled pass.
#include "kestrun/families/allocation_matrix.h"

#include <algorithm>
#include <stdexcept>

namespace kestrun::families {

namespace {

// Rows run from 0 to kAllocationRows - 1; anything else throws, so a bad row never reaches the
// std::array index in Add or Sum.
void checkRow(int row) {
  if (row < 0 || row >= kAllocationRows) throw std::out_of_range("Allocation row " + std::to_string(row) + " is outside 0-19.");
}

void checkGroup(int k) {
  if (k < 0) throw std::out_of_range("Allocation group " + std::to_string(k) + " is negative.");
}

}  // namespace

// The period p is not range-checked here; m_cells.at throws for a period outside the table,
// negative ones included after the cast, before the bit shift below uses p.
void AllocationMatrix::Add(int p, int row, int k, std::int64_t amount) {
  checkRow(row);
  checkGroup(k);
  auto& cells = m_cells.at(static_cast<std::size_t>(p));
  const auto g = static_cast<std::size_t>(k);
  const auto r = static_cast<std::size_t>(row);
  // Row and group are checked above; the vectors grow to hold the group.
  if (cells.size() <= g) cells.resize(g + 1, Cell{});
  // Marks the period as holding cells, so Clear empties only the periods that were written.
  m_cellPeriods |= std::uint64_t{1} << p;
  cells[g][r] += amount;
  if (m_totals.size() <= g) m_totals.resize(g + 1, Cell{});
  // m_totals keeps the running sum over all periods, so Total needs no loop. For example, Add(3,
  // 1, 2, 500) followed by Add(5, 1, 2, 250) gives Total(1, 2) = 750 and At(3, 1, 2) = 500.
  m_totals[g][r] += amount;
  if (k > m_highestGroup) m_highestGroup = k;
}

std::int64_t AllocationMatrix::At(int p, int row, int k) const {
  checkRow(row);
  checkGroup(k);
  const auto& cells = m_cells.at(static_cast<std::size_t>(p));
  // A group this period never grew to reads as 0 rather than throwing.
  if (k >= static_cast<int>(cells.size())) return 0;
  return cells.at(static_cast<std::size_t>(k)).at(static_cast<std::size_t>(row));
}

std::int64_t AllocationMatrix::Sum(const std::vector<int>& periods, int row, int k) const {
  checkRow(row);
  checkGroup(k);
  const auto r = static_cast<std::size_t>(row);
  const auto g = static_cast<std::size_t>(k);
  std::int64_t sum = 0;
  // Each listed period is added as often as it appears, so a period listed twice counts twice.
  for (int p : periods) {
    const auto& cells = m_cells.at(static_cast<std::size_t>(p));
    if (g < cells.size()) sum += cells[g].at(r);
  }
  return sum;
}

std::int64_t AllocationMatrix::Total(int row, int k) const {
  checkRow(row);
  checkGroup(k);
  const auto g = static_cast<std::size_t>(k);
  return g < m_totals.size() ? m_totals.at(g).at(static_cast<std::size_t>(row)) : 0;
}

void AllocationMatrix::AddSecond(int q, int k, std::int64_t amount) {
  checkGroup(k);
  auto& totals = m_second.at(static_cast<std::size_t>(q));
  const auto g = static_cast<std::size_t>(k);
  if (totals.size() <= g) totals.resize(g + 1, 0);
  m_secondPeriods |= std::uint64_t{1} << q;
  totals[g] += amount;
  if (k > m_highestGroup) m_highestGroup = k;
}

std::int64_t AllocationMatrix::Second(int q, int k) const {
  checkGroup(k);
  const auto& totals = m_second.at(static_cast<std::size_t>(q));
  return k < static_cast<int>(totals.size()) ? totals.at(static_cast<std::size_t>(k)) : 0;
}

void AllocationMatrix::Clear() {
  // Walks only the set bits. left &= left - 1 drops the lowest bit and __builtin_ctzll gives its
  // index, so a mask of 0b1010 clears period 1 and then period 3.
  for (std::uint64_t left = m_cellPeriods; left != 0; left &= left - 1) {
    // clear() keeps each vector's capacity for the next pass.
    m_cells[static_cast<std::size_t>(__builtin_ctzll(left))].clear();
  }
  for (std::uint64_t left = m_secondPeriods; left != 0; left &= left - 1) {
    m_second[static_cast<std::size_t>(__builtin_ctzll(left))].clear();
  }
  m_cellPeriods = m_secondPeriods = 0;
  m_totals.clear();
  m_highestGroup = 0;
}

void AllocationPass::Reset() {
  Matrix.Clear();
  GroupKeys.clear();
  ItemCount = 0;
  BilledSum = 0;
  HoursSum = 0;
  PaymentSum = 0;
  AdjustmentSum = 0;
}

// Linear search over the keys met so far; group 0 is kept for the empty key. With keys "A" and
// "B", GroupOf("B") gives 2 and GroupOf("C") appends "C" and gives 3.
int AllocationPass::GroupOf(const std::string& key) {
  if (key.empty()) return 0;
  auto it = std::find(GroupKeys.begin(), GroupKeys.end(), key);
  if (it == GroupKeys.end()) {
    GroupKeys.push_back(key);
    return static_cast<int>(GroupKeys.size());
  }
  return static_cast<int>(it - GroupKeys.begin()) + 1;
}

std::string_view AllocationPass::KeyOf(int k) const {
  // The view points into GroupKeys, so it should not be held across a GroupOf that appends or
  // across Reset.
  if (k < 1 || k > static_cast<int>(GroupKeys.size())) return {};
  return GroupKeys.at(static_cast<std::size_t>(k - 1));
}

}  // namespace kestrun::families
