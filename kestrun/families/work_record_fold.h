// The folded sort work file of a revenue allocation: the records the print
// pass would merge into one row are summed in memory, by everything but
// their summed amounts, and written as one record with the number of records
// it stands for (the layout's folded count column). The table is written out
// whenever it outgrows its bound and at the end of the loop, so memory stays
// bounded however many invoices the run reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kestrun/setup/run_state.h"

namespace kestrun::families {

class WorkRecordFold {
 public:
  // The summed columns of the run's folded layout (FoldsMergedRecords).
  explicit WorkRecordFold(const setup::RunState& state, std::size_t boundBytes = kDefaultBoundBytes);

  // Adds a packed work record; writes the table out when it is full.
  void Add(setup::RunState& state, const std::string& record);
  // Writes every record of the table to the sort work file.
  void Flush(setup::RunState& state);

  static constexpr std::size_t kDefaultBoundBytes = 4u << 20;

 private:
  struct SummedColumn {
    std::size_t Position = 0;  // from 0
    std::size_t Width = 0;
    bool Pair = false;  // two 15-character halves
  };
  struct Entry {
    std::string Record;  // the first record
    std::int64_t Count = 0;
    std::vector<std::int64_t> Sums;  // per summed column: one value, or two for a pair
  };

  // The amounts of a record, or false when one is no whole number (the
  // record is then written as it is, and the print pass reports it).
  bool amountsOf(const std::string& record, std::vector<std::int64_t>& sums) const;
  // The record that stands for the entry, its count set.
  std::string recordOf(const Entry& entry) const;
  // The sums still fit their columns.
  bool fits(const std::vector<std::int64_t>& sums, std::int64_t count) const;
  void write(setup::RunState& state, const std::string& record) const;

  std::vector<SummedColumn> m_summed;
  // The table's key: these runs of the record (position from 0, width),
  // those outside the summed columns and the count.
  std::vector<std::pair<std::size_t, std::size_t>> m_keyParts;
  std::size_t m_countPosition = 0;
  std::size_t m_recordLength = 0;
  std::size_t m_boundBytes;
  std::unordered_map<std::string, Entry> m_table;
  // Reused by each Add: the record's amounts, its key, the new sums.
  std::vector<std::int64_t> m_amounts;
  std::string m_key;
  std::vector<std::int64_t> m_sums;
};

}  // namespace kestrun::families
