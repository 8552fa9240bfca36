// Revenue allocation lines.
#include "kestrun/families/allocation_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <numeric>

#include "common/delphi_format.h"
#include "common/qc_file_structure.h"
#include "kestrun/families/client_case_loops.h"
#include "kestrun/families/column_values.h"
#include "kestrun/families/record_loop.h"
#include "kestrun/families/work_record_fold.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/period_slots.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/text_lookups.h"
#include "kestrun/setup/work_file_layout.h"

namespace kestrun::families {

namespace {

using setup::FinancialColumnSlots;
using setup::RunState;
__extension__ using Wide = __int128;

// Appends the value's decimal text right-aligned in `width` characters (or
// longer when it needs more).
void appendRight(std::string& text, std::int64_t value, std::size_t width) {
  char digits[24];
  const auto length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  if (length < width) text.append(width - length, ' ');
  text.append(digits, length);
}

std::string amountText(std::int64_t value, std::size_t width) {
  std::string text;
  appendRight(text, value, width);
  return text;
}

std::string amount15(std::int64_t value) { return amountText(value, 15); }

std::string pair(std::int64_t a, std::int64_t b) {
  std::string text;
  appendRight(text, a, 15);
  appendRight(text, b, 15);
  return text;
}

// The cell of an X column for one group: nothing, one amount, or two amounts
// and a blank third, made into text when the line is written.
struct XCell {
  enum class Shape : char { None, Single, Triple };
  Shape Kind = Shape::None;
  std::int64_t A = 0, B = 0;
  bool NonZero = false;

  static XCell Single(std::int64_t value) { return {Shape::Single, value, 0, value != 0}; }
  static XCell Triple(std::int64_t a, std::int64_t b, bool nonZero) { return {Shape::Triple, a, b, nonZero}; }
  // Its text in `text`, reused from cell to cell.
  void Text(std::string& text) const {
    text.clear();
    appendRight(text, A, 15);
    if (Kind == Shape::Single) return;
    appendRight(text, B, 15);
    text.append(15, ' ');
  }
};

// `width` characters of a group key from `first` (from 0), blank-padded.
std::string keyPart(std::string_view key, std::size_t first, std::size_t width) {
  std::string part(key.substr(std::min(first, key.size()), width));
  part.resize(width, ' ');
  return part;
}

// One allocation line being filled: the values of its columns and whether
// any amount is not zero.
struct Line {
  bool NonZero = false;
  void Amount(std::int64_t value) {
    if (value != 0) NonZero = true;
  }
};

class LineWriter {
 public:
  LineWriter(LoopRun& run, WorkerTextMemory& names, const AllocationPass& pass, int lineMode)
      : m_run(run), m_state(run.State), m_names(names), m_pass(pass), m_mode(lineMode) {}

  // The groups written: only group 0, or 1 to the highest group met.
  std::vector<int> Groups(bool groupZeroOnly) const {
    if (groupZeroOnly) return {0};
    std::vector<int> groups;
    const int highest = std::max(m_pass.Matrix.HighestGroup(), static_cast<int>(m_pass.GroupKeys.size()));
    for (int k = 1; k <= highest; ++k) groups.push_back(k);
    return groups;
  }

  // A matrix row of group k summed over the column's periods.
  std::int64_t ColumnSum(const AllocationColumn& column, int row, int k) const {
    return m_pass.Matrix.Sum(column.Periods, row, k);
  }

  // A matrix row of group k summed over every period.
  std::int64_t RowTotal(int row, int k) const {
    return m_pass.Matrix.Total(row, k);
  }

  // The group's billed amounts in the payment periods of the column.
  std::int64_t PaymentPeriodWeight(int index, int k) const {
    const FinancialColumnSlots& c = m_state.Slots.Column(index);
    std::int64_t sum = 0;
    for (int q = 1; q <= setup::kMaxPeriods; ++q) {
      if (c.PaymentPeriodUsed.at(static_cast<std::size_t>(q))) sum += m_pass.Matrix.Second(q, k);
    }
    return sum;
  }

  // The group part and the worker part of a key.
  std::string GroupCode(int k) const {
    const std::string_view key = m_pass.KeyOf(k);
    if (key.empty()) return "  ";
    return keyPart(key, m_state.Work.AllocationGroupBy == 'G' ? 0 : 4, 2);
  }
  std::string WorkerCode(int k) const {
    const std::string_view key = m_pass.KeyOf(k);
    if (key.empty()) return "";
    return keyPart(key, m_state.Work.AllocationGroupBy == 'G' ? 2 : 0, 4);
  }

  // The F columns that name the group and the worker and mark the kind.
  void NameColumns(int index, int k) {
    const int n = m_state.Setup.RunFields.at(static_cast<std::size_t>(index)).FieldNumber;
    if (n == 4 || n == 5) {
      std::string text = GroupCode(k);
      if (n == 5) text += m_mode == 0 ? "F" : m_mode == 1 ? "D" : "I";
      StoreText(m_state, index, text);
    } else if (n == 6) {
      const int kind = m_state.Comm.AllocationKind;
      if (kind == 1) StoreText(m_state, index, m_mode == 1 ? "D" : "I");
      if (kind == 2) StoreText(m_state, index, "D");
      if (kind == 3) StoreText(m_state, index, "I");
    } else if (n >= 20 && n <= 26) {
      const std::string worker = WorkerCode(k);
      // A code of blanks and control characters names no worker.
      if (std::all_of(worker.begin(), worker.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; })) {
        StoreText(m_state, index, std::string());
      } else {
        StoreText(m_state, index, WorkerColumnText(n, worker));
      }
    }
  }

  // The text of worker column n: made again for every line, or for the
  // columns made from the employee's record alone, remembered while a fresh
  // read gives the same record.
  const std::string& WorkerColumnText(int n, const std::string& worker) {
    bool found = false;
    if (n != 21 && n != 22 && n != 24) return m_names.Scratch = WorkerText(n, worker, found);
    setup::CodeLookups& lookups = setup::SourceLookups(m_state);
    const std::string* record = lookups.PersonRecord(worker);
    std::string& key = m_names.Key;
    key.assign(1, static_cast<char>(n));
    key += worker;
    auto known = m_names.Texts.find(key);
    if (known != m_names.Texts.end() && known->second.Found == (record != nullptr) &&
        (record == nullptr || known->second.Record == *record)) {
      return known->second.Text;
    }
    std::string text = WorkerText(n, worker, found);
    // The record the text was made from, as that lookup read it.
    const std::string* made = found ? lookups.LastPersonRecord() : nullptr;
    if (known == m_names.Texts.end() && m_names.Texts.size() >= WorkerTextMemory::kMaxWorkerTexts) {
      m_names.Texts.clear();
    }
    WorkerTextMemory::Entry& entry = m_names.Texts[key];
    entry.Found = made != nullptr;
    entry.Record = made ? *made : std::string();
    entry.Text = std::move(text);
    return entry.Text;
  }

  std::string WorkerText(int n, const std::string& worker, bool& found) {
    setup::CodeLookups& lookups = setup::SourceLookups(m_state);
    std::string text = worker;
    switch (n) {
      case 20: return worker;
      case 21:
        found = lookups.LookupPerson(1, text);
        return setup::FitLeft(setup::NameLastFirst(text), 41);
      case 22:
      case 24: found = lookups.LookupPerson(n == 22 ? 2 : 3, text); return text;
      case 23:
      case 25:
        lookups.LookupPerson(n == 23 ? 2 : 3, text);
        lookups.LookupCodeDescription(n, text);
        return text;
      case 26: return setup::FitLeft(worker, 15);
      default: return text;
    }
  }

  void StoreHoursOrAmount(int index, int n, std::int64_t value, Line& line) {
    line.Amount(value);
    StoreAmountText(m_state, index, amountText(value, n % 2 == 1 ? 13 : 15));
  }

  // Writes the line's work record when some amount is not zero.
  void Finish(const Line& line) {
    if (!line.NonZero) return;
    auto work = SortWorkStructure(m_state);
    work->PackFields();
    if (m_state.Setup.HasFinancialRanges) AccumulatePercentBases(m_run);
    if (setup::FoldsMergedRecords(m_state.Work.Layout)) {
      if (!m_run.Loop.Fold) m_run.Loop.Fold = std::make_shared<WorkRecordFold>(m_state);
      m_run.Loop.Fold->Add(m_state, work->GetBuffer());
    } else {
      m_state.Files.BtrInsertText(setup::kSortWorkSlot, work->GetBuffer());
    }
    ++m_run.Loop.RecordsCounted;
  }

  RunState& State() { return m_state; }

 private:
  LoopRun& m_run;
  RunState& m_state;
  WorkerTextMemory& m_names;
  const AllocationPass& m_pass;
  int m_mode;
};

std::vector<AllocationColumn> columnsOf(const RunState& state, const std::vector<int>& indexes) {
  std::vector<AllocationColumn> columns;
  for (int index : indexes) {
    const setup::TVEXODat& field = state.Setup.RunFields.at(static_cast<std::size_t>(index));
    std::vector<int> periods;
    const auto& used = state.Slots.Column(index).PeriodUsed;
    for (int p = 1; p < static_cast<int>(used.size()); ++p) {
      if (used.at(static_cast<std::size_t>(p))) periods.push_back(p);
    }
    columns.push_back({index, field.FieldNumber, setup::NormalizedFileDate(state, field.BillDateFrom),
                       setup::NormalizedFileDate(state, field.BillDateTo), std::move(periods)});
  }
  return columns;
}

// The items of a pass all fall to group 0 only when the report groups by
// neither worker nor group code and has no worker or group column: the
// group keys are empty then (AllocationGroupKey).
bool onlyGroupZero(const RunState& state) {
  return state.Work.AllocationGroupBy == 'N' && !state.Setup.HasWorkerField && !state.Setup.HasGroupField;
}

// A net amount within five hundredths of zero shows as zero.
std::int64_t netShown(std::int64_t value) { return value > -5 && value < 5 ? 0 : value; }

}  // namespace

AllocationColumns AllocationColumnsOf(const RunState& state) {
  return {columnsOf(state, setup::BillingColumnsInOrder(state)), columnsOf(state, setup::FeeColumnsInOrder(state))};
}

// Up to this many parts are ordered by an insertion sort.
constexpr std::size_t kFewParts = 24;

std::vector<std::int64_t> SplitByWeights(std::int64_t amount, const std::vector<std::int64_t>& weights,
                                         std::int64_t divisor) {
  const std::size_t n = weights.size();
  std::vector<std::int64_t> parts(n, 0);
  if (divisor == 0 || amount == 0) return parts;
  Wide d = divisor;
  Wide sign = 1;
  if (d < 0) {
    d = -d;
    sign = -1;
  }
  // The parts and, last, the share of what the weights leave out: on the
  // stack for the few parts of an invoice, else on the heap.
  const std::size_t m = n + 1;
  std::array<Wide, kFewParts + 1> wFew, floorsFew, remaindersFew;
  std::array<std::size_t, kFewParts + 1> orderFew;
  std::vector<Wide> wMany, floorsMany, remaindersMany;
  std::vector<std::size_t> orderMany;
  const bool few = m <= wFew.size();
  if (!few) {
    wMany.resize(m);
    floorsMany.resize(m);
    remaindersMany.resize(m);
    orderMany.resize(m);
  }
  Wide* w = few ? wFew.data() : wMany.data();
  Wide* floors = few ? floorsFew.data() : floorsMany.data();
  Wide* remainders = few ? remaindersFew.data() : remaindersMany.data();
  std::size_t* order = few ? orderFew.data() : orderMany.data();
  Wide covered = 0;
  for (std::size_t i = 0; i < n; ++i) {
    w[i] = sign * weights[i];
    covered += w[i];
  }
  w[n] = d - covered;
  Wide assigned = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const Wide num = static_cast<Wide>(amount) * w[i];
    Wide q = num / d;
    Wide r = num % d;
    if (r < 0) {
      q -= 1;
      r += d;
    }
    floors[i] = q;
    remainders[i] = r;
    assigned += q;
  }
  Wide left = static_cast<Wide>(amount) - assigned;
  std::iota(order, order + m, std::size_t{0});
  auto larger = [remainders](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; };
  if (m <= kFewParts) {
    // An insertion sort: stable, and without the merge buffer for the few
    // parts of an invoice.
    for (std::size_t i = 1; i < m; ++i) {
      for (std::size_t j = i; j > 0 && larger(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
    }
  } else {
    std::stable_sort(order, order + m, larger);
  }
  for (std::size_t i = 0; i < m && left > 0; ++i, --left) floors[order[i]] += 1;
  for (std::size_t i = 0; i < n; ++i) parts[i] = static_cast<std::int64_t>(floors[i]);
  return parts;
}

void WriteAllocationLines(LoopRun& run, const AllocationColumns& columns, WorkerTextMemory& names,
                          const AllocationPass& pass, const std::string& lineDate, int lineMode, std::int64_t hoursSum,
                          std::int64_t billedSum) {
  RunState& state = run.State;
  LineWriter writer(run, names, pass, lineMode);
  const bool invoiceLevel = !lineDate.empty() && lineDate[0] == 'X';
  const std::string label = invoiceLevel ? lineDate.substr(1) : lineDate;
  const bool groupZero = invoiceLevel || onlyGroupZero(state);
  const std::vector<int> groups = writer.Groups(groupZero);
  const std::size_t count = groups.size();

  // The bases of each group.
  std::vector<std::int64_t> base(count), second(count);
  for (std::size_t g = 0; g < count; ++g) {
    const int k = groups[g];
    if (k == 0) {
      base[g] = billedSum;
      second[g] = invoiceLevel ? 0 : hoursSum;
    } else {
      base[g] = billedSum == 0 ? 0 : writer.RowTotal(kRowBilledAmount, k);
      second[g] = writer.RowTotal(kRowActualHours, k);
    }
  }
  // Each group's part of an amount: the whole for group 0, else by its
  // billed amount (or, with the alternative split, by its billed amount in
  // the column's payment periods).
  auto shares = [&](std::int64_t amount) {
    if (groupZero) return std::vector<std::int64_t>(count, amount);
    return SplitByWeights(amount, base, billedSum);
  };
  // The alternative split follows the items' billed amounts; an
  // invoice-level line has no items and takes the whole amount.
  const bool alternative = !state.Periods.PaymentPeriodList.empty() && !invoiceLevel;
  auto alternativeShares = [&](int index, std::int64_t amount) {
    std::vector<std::int64_t> weights(count);
    for (std::size_t g = 0; g < count; ++g) weights[g] = writer.PaymentPeriodWeight(index, groups[g]);
    return SplitByWeights(amount, weights, billedSum);
  };

  // The X columns' cells per group.
  const std::vector<AllocationColumn>& xColumns = columns.Billing;
  std::vector<XCell> xCells(xColumns.size() * count);
  for (std::size_t x = 0; x < xColumns.size(); ++x) {
    const int index = xColumns[x].Index;
    const int n = xColumns[x].Field;
    const bool inRange = xColumns[x].InDateRange(label);
    XCell* cells = xCells.data() + x * count;
    const std::int64_t payments = writer.ColumnSum(xColumns[x], kRowPayments, 0);
    if (n >= 1 && n <= 3) {
      const std::int64_t amount = writer.ColumnSum(xColumns[x], n + 15, 0);
      const std::vector<std::int64_t> parts = alternative ? alternativeShares(index, amount) : shares(amount);
      for (std::size_t g = 0; g < count; ++g) cells[g] = XCell::Single(inRange ? parts[g] : 0);
    } else if (n == 30) {
      const std::int64_t amount = -payments + writer.ColumnSum(xColumns[x], kRowAdjustments, 0) -
                                  writer.ColumnSum(xColumns[x], kRowRetainerTransfers, 0);
      const std::vector<std::int64_t> parts =
          alternative ? alternativeShares(index, billedSum + amount) : shares(amount);
      for (std::size_t g = 0; g < count; ++g) {
        std::int64_t value = 0;
        if (inRange) value = netShown(alternative ? parts[g] : parts[g] + base[g]);
        cells[g] = XCell::Single(value);
      }
    } else if (n == 11 || n == 21) {
      for (std::size_t g = 0; g < count; ++g) {
        cells[g] = inRange ? XCell::Triple(base[g], second[g], base[g] != 0 || second[g] != 0)
                           : XCell::Triple(0, 0, false);
      }
    } else if (n == 12 || n == 22 || n == 23) {
      const std::vector<std::int64_t> parts = shares(payments);
      for (std::size_t g = 0; g < count; ++g) {
        if (n == 23) {
          cells[g] = XCell::Triple(parts[g], base[g], parts[g] != 0 || base[g] != 0);
        } else if (inRange && payments != 0) {
          cells[g] = XCell::Triple(parts[g], second[g], parts[g] != 0 || second[g] != 0);
        } else {
          cells[g] = XCell::Triple(0, 0, false);
        }
      }
    }
  }

  const std::vector<AllocationColumn>& fColumns = columns.Fee;
  // The F columns whose date range takes the invoice's items.
  std::vector<bool> fShown(fColumns.size(), false);
  std::string cellText;
  for (std::size_t f = 0; f < fColumns.size(); ++f) {
    const int n = fColumns[f].Field;
    fShown[f] = n >= 11 && n <= 18 && !invoiceLevel && fColumns[f].InDateRange(label);
  }
  for (std::size_t g = 0; g < count; ++g) {
    const int k = groups[g];
    Line line;
    for (std::size_t x = 0; x < xColumns.size(); ++x) {
      const XCell& cell = xCells.at(x * count + g);
      if (cell.Kind == XCell::Shape::None) continue;
      cell.Text(cellText);
      StoreExactText(state, xColumns[x].Index, cellText);
      if (cell.NonZero) line.NonZero = true;
    }
    for (std::size_t f = 0; f < fColumns.size(); ++f) {
      const int index = fColumns[f].Index;
      const int n = fColumns[f].Field;
      if (n >= 11 && n <= 18) {
        writer.StoreHoursOrAmount(index, n, fShown[f] ? writer.ColumnSum(fColumns[f], n - 11, k) : 0, line);
      } else if (n >= 31 && n <= 38) {
        writer.StoreHoursOrAmount(index, n, 0, line);
      } else {
        writer.NameColumns(index, k);
      }
    }
    writer.Finish(line);
  }
}

void PrintAttorneyBreakdown(LoopRun& run, const AllocationColumns& columns, WorkerTextMemory& names,
                            const AllocationPass& pass, int lineMode) {
  RunState& state = run.State;
  LineWriter writer(run, names, pass, lineMode);
  // The groups of the invoice lines: a group-and-kind column alone (F05)
  // still puts the items of a report grouped by neither into named groups.
  for (int k : writer.Groups(onlyGroupZero(state))) {
    Line line;
    for (const AllocationColumn& column : columns.Billing) {
      const int index = column.Index;
      const int n = column.Field;
      if ((n >= 1 && n <= 3) || n == 30) StoreExactText(state, index, amount15(0));
      if (n == 11 || n == 12 || (n >= 21 && n <= 23)) StoreExactText(state, index, pair(0, 0));
    }
    for (const AllocationColumn& column : columns.Fee) {
      const int index = column.Index;
      const int n = column.Field;
      if (n >= 11 && n <= 18) {
        writer.StoreHoursOrAmount(index, n, 0, line);
      } else if (n >= 31 && n <= 38) {
        writer.StoreHoursOrAmount(index, n, writer.ColumnSum(column, n - 23, k), line);
      } else {
        writer.NameColumns(index, k);
      }
    }
    writer.Finish(line);
  }
}

}  // namespace kestrun::families
