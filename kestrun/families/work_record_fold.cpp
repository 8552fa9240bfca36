// The folded sort work file of a revenue allocation.
#include "kestrun/families/work_record_fold.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "common/delphi_format.h"
#include "kestrun/setup/work_file_layout.h"

namespace kestrun::families {

namespace {

// Each half of a paired column is 15 characters: the first sum sits at offset 0 of the cell, the
// second at 15.
constexpr std::size_t kHalfWidth = 15;

// A cell's whole number as the print pass reads it (blank is 0). The usual
// cell, a number of up to 18 digits between blanks, is read here; any other
// by the print pass's own reading.
bool wholeNumber(std::string_view text, std::int64_t& value) {
  std::size_t i = 0, end = text.size();
  // Cells are right-aligned: the blanks before the number eight at a time.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020u;
  // The loop stops at the first group of eight that is not all blanks, or when fewer than eight
  // characters are left; the trims below finish the job.
  for (std::uint64_t eight = 0; end - i >= 8; i += 8) {
    std::memcpy(&eight, text.data() + i, 8);
    if (eight != kEightBlanks) break;
  }
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  // An all-blank or empty cell counts as 0, so a blank amount still folds.
  if (i == end) {
    value = 0;
    return true;
  }
  const bool negative = text[i] == '-';
  if (negative || text[i] == '+') ++i;
  // At most 18 digits, so the running magnitude cannot overflow an int64. For example, "   -42"
  // leaves `i` on '-', reads "42" and gives -42. A sign with no digits, 19 or more digits, or any
  // other character goes to ParseWholeNumber.
  if (i < end && end - i <= 18) {
    std::int64_t magnitude = 0;
    std::size_t j = i;
    for (; j < end && text[j] >= '0' && text[j] <= '9'; ++j) magnitude = magnitude * 10 + (text[j] - '0');
    if (j == end) {
      value = negative ? -magnitude : magnitude;
      return true;
    }
  }
  const auto number = vexo::common::ParseWholeNumber(text);
  if (number) value = *number;
  return number.has_value();
}

std::string_view slice(const std::string& record, std::size_t at, std::size_t width) {
  // A column that starts past the end of a short record reads as empty, and so as 0. substr also
  // shortens a column that runs past the end.
  if (at >= record.size()) return {};
  return std::string_view(record).substr(at, width);
}

// The characters of the value's decimal text (a minus included).
std::size_t decimalWidth(std::int64_t value) {
  // A negative value starts at 2 for the minus and its first digit. 0 minus the unsigned value
  // gives the magnitude even for the int64 minimum. For example, -123 counts 2, 3, 4.
  std::size_t width = value < 0 ? 2 : 1;
  for (std::uint64_t rest = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
       rest >= 10; rest /= 10) {
    ++width;
  }
  return width;
}

// The value's decimal text fits `width` characters: a quick answer for the
// usual small amounts, else counted.
bool fitsWidth(std::int64_t value, std::size_t width) {
  // From width 7 up, any value from -99999 to 999999 needs at most 6 characters, so no counting is
  // needed.
  if (width >= 7 && value > -100000 && value < 1000000) return true;
  return decimalWidth(value) <= width;
}

void put(std::string& record, std::size_t at, std::size_t width, const std::string& text) {
  // The text is padded or cut to exactly `width` characters, so the record keeps its length.
  // Callers make sure `at` lies inside the record.
  record.replace(at, width, vexo::common::padRight(text, width).substr(0, width));
}

}  // namespace

WorkRecordFold::WorkRecordFold(const setup::RunState& state, std::size_t boundBytes) : m_boundBytes(boundBytes) {
  const setup::WorkFileLayout& layout = state.Work.Layout;
  // Only the work-file column tagged as the folded count locates the count. Without it the layout
  // cannot fold.
  const setup::WorkColumn* count = layout.ColumnOfTag(setup::kTagFoldedCount);
  if (!count) throw std::logic_error("The sort work file is not folded.");
  m_countPosition = static_cast<std::size_t>(count->Position - 1);
  m_recordLength = static_cast<std::size_t>(layout.RecordLength);
  for (const setup::WorkColumn& column : layout.Columns) {
    if (!setup::IsRunFieldTag(column.Tag)) continue;
    // Columns of run fields whose merged-cell rule keeps the first value stay part of the key.
    // Every other rule is summed, as a pair when the rule is SumPair.
    const setup::MergedCellRule rule = setup::MergedCellRuleOf(state.Setup, column.Tag, false);
    if (rule == setup::MergedCellRule::KeepFirst) continue;
    m_summed.push_back({static_cast<std::size_t>(column.Position - 1), static_cast<std::size_t>(column.Width),
                        rule == setup::MergedCellRule::SumPair});
  }
  // The runs of the record outside the summed columns and the count.
  std::vector<bool> left(m_recordLength, true);
  auto leaveOut = [&left](std::size_t at, std::size_t width) {
    for (std::size_t i = at; i < at + width && i < left.size(); ++i) left[i] = false;
  };
  for (const SummedColumn& column : m_summed) leaveOut(column.Position, column.Width);
  leaveOut(m_countPosition, setup::kRecordCountWidth);
  // Each stretch of positions outside the summed columns and the count becomes a key part. For
  // example, length 10 with a sum at 2 (width 3) and the count at 7 (width 2) gives the parts
  // (0,2), (5,2) and (9,1).
  for (std::size_t i = 0; i < left.size();) {
    if (!left[i]) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < left.size() && left[end]) ++end;
    m_keyParts.emplace_back(i, end - i);
    i = end;
  }
}

bool WorkRecordFold::amountsOf(const std::string& record, std::vector<std::int64_t>& sums) const {
  sums.clear();
  for (const SummedColumn& column : m_summed) {
    const std::string_view cell = slice(record, column.Position, column.Width);
    std::int64_t value = 0;
    if (!column.Pair) {
      // One unreadable cell makes the whole record unfoldable.
      if (!wholeNumber(cell, value)) return false;
      sums.push_back(value);
      continue;
    }
    for (std::size_t at : {std::size_t{0}, kHalfWidth}) {
      if (!wholeNumber(at < cell.size() ? cell.substr(at, kHalfWidth) : std::string_view(), value)) return false;
      sums.push_back(value);
    }
  }
  return true;
}

bool WorkRecordFold::fits(const std::vector<std::int64_t>& sums, std::int64_t count) const {
  if (!fitsWidth(count, static_cast<std::size_t>(setup::kRecordCountWidth))) return false;
  std::size_t k = 0;
  for (const SummedColumn& column : m_summed) {
    const std::size_t width = column.Pair ? kHalfWidth : column.Width;
    // `k` runs through the sums in the same order amountsOf filled them: two per pair, one
    // otherwise.
    for (int part = 0; part < (column.Pair ? 2 : 1); ++part, ++k) {
      if (!fitsWidth(sums.at(k), width)) return false;
    }
  }
  return true;
}

std::string WorkRecordFold::recordOf(const Entry& entry) const {
  std::string record = entry.Record;
  if (record.size() < m_recordLength) record.resize(m_recordLength, ' ');
  put(record, m_countPosition, setup::kRecordCountWidth, vexo::common::padLeft(std::to_string(entry.Count), setup::kRecordCountWidth));
  // A single record keeps its own amount cells as they were read. Only the count is written.
  if (entry.Count == 1) return record;
  std::size_t k = 0;
  for (const SummedColumn& column : m_summed) {
    if (column.Pair) {
      put(record, column.Position, column.Width,
          vexo::common::padLeft(std::to_string(entry.Sums.at(k)), kHalfWidth) +
              vexo::common::padLeft(std::to_string(entry.Sums.at(k + 1)), kHalfWidth));
      k += 2;
    } else {
      put(record, column.Position, column.Width, vexo::common::padLeft(std::to_string(entry.Sums.at(k)), column.Width));
      ++k;
    }
  }
  return record;
}

void WorkRecordFold::write(setup::RunState& state, const std::string& record) const {
  state.Files.BtrInsertText(setup::kSortWorkSlot, record);
}

void WorkRecordFold::Add(setup::RunState& state, const std::string& record) {
  std::vector<std::int64_t>& amounts = m_amounts;
  // A record with an amount that cannot be read is written at once, with a count of 1, and never
  // enters the table.
  if (!amountsOf(record, amounts)) {
    write(state, recordOf(Entry{record, 1, {}}));
    return;
  }
  // The table's key: the record without its amounts and count.
  std::string& key = m_key;
  key.clear();
  for (const auto& [at, width] : m_keyParts) {
    const std::string_view part = slice(record, at, width);
    key.append(part);
    // Key parts past the end of a short record are padded with blanks, so a short record and its
    // blank-padded form fold together. Bytes beyond the layout's length are appended to the key.
    key.append(width - part.size(), ' ');
  }
  if (record.size() > m_recordLength) key.append(record, m_recordLength);

  auto found = m_table.find(key);
  if (found == m_table.end()) {
    // Each entry is estimated at twice the record length plus 64 bytes. With a length of 200 and a
    // bound of 464000, the table is flushed when adding to 1000 entries.
    if ((m_table.size() + 1) * (2 * m_recordLength + 64) > m_boundBytes) Flush(state);
    m_table.emplace(key, Entry{record, 1, amounts});
    return;
  }
  Entry& entry = found->second;
  std::vector<std::int64_t>& sums = m_sums;
  sums.assign(entry.Sums.begin(), entry.Sums.end());
  bool overflow = false;
  // Every addition is done even after one overflows. `sums` takes the place of the entry's sums
  // only after both checks pass, so a rejected fold leaves the entry unchanged for writing.
  for (std::size_t k = 0; k < sums.size(); ++k) overflow |= __builtin_add_overflow(sums[k], amounts[k], &sums[k]);
  if (overflow || !fits(sums, entry.Count + 1)) {
    // A sum that would not fit its column: the entry is written as it
    // stands and the record starts a new one; the pass joins both.
    write(state, recordOf(entry));
    entry = Entry{record, 1, amounts};
    return;
  }
  entry.Sums.swap(sums);
  ++entry.Count;
}

void WorkRecordFold::Flush(setup::RunState& state) {
  // A key can reach the work file more than once: after a flush, or after a sum that did not fit.
  for (const auto& [key, entry] : m_table) write(state, recordOf(entry));
  m_table.clear();
}

}  // namespace kestrun::families
