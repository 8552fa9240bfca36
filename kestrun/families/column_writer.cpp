// Where a transaction column's value goes, and the shared column rules.
#include "kestrun/families/column_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <typeinfo>

#include "common/delphi_format.h"
#include "common/field_info.h"
#include "common/file_date.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/text_lookups.h"
#include "kestrun/setup/work_file_layout.h"

namespace kestrun::families {

using setup::RunState;
using setup::TVEXODat;

// The sort mode is read once here, so the writer keeps the mode it was built with even if
// SortToWorkFile changes later.
ColumnWriter::ColumnWriter(RunState& state, TransactionRowOutput& rows)
    : m_state(state), m_rows(rows), m_sorted(state.Work.SortToWorkFile) {}

const TVEXODat& ColumnWriter::Entry(int index) const {
  return m_state.Setup.RunFields.at(static_cast<std::size_t>(index));
}

bool ColumnWriter::Printed(const TVEXODat& e) const { return e.PrintColumn >= 1 && e.PrintColumn <= setup::kColumnCount; }

// An unprinted field falls back to its own Width, so amounts in a sort-only work column are still
// aligned.
int ColumnWriter::PrintWidth(const TVEXODat& e) const {
  if (!Printed(e)) return e.Width;
  return m_state.Setup.ColumnWidths.at(static_cast<std::size_t>(e.PrintColumn - 1));
}

void ColumnWriter::ClearWork(const TVEXODat& e) {
  if (m_sorted && e.WorkField) e.WorkField->SetAsString(std::string());
}

// The target stays empty (Field null) in print mode or without a work column; PutWork and
// PutWorkAmount then do nothing. This lets a walk call them unconditionally.
WorkTarget ColumnWriter::ResolveWork(const TVEXODat& e) const {
  WorkTarget target;
  if (!m_sorted || !e.WorkField) return target;
  target.Field = e.WorkField.get();
  target.Size = static_cast<std::size_t>(std::max(e.WorkField->GetSize(), 0));
  // typeid matches only the exact string field type, not derived types; only that type takes the
  // raw assignment in putWhole.
  target.PlainText = typeid(*target.Field) == typeid(vexo::common::TStringFieldInfo);
  target.Width = PrintWidth(e);
  target.Complement = setup::StoredAsComplement(e);
  return target;
}

namespace {

void putWhole(const WorkTarget& target, std::string_view text) {
  if (target.PlainText) {
    target.Field->AssignRawValue(text);
  } else {
    target.Field->SetAsString(std::string(text));
  }
}

}  // namespace

// The text is cut to the column size. RejectColumn passes an empty view, which stores an empty
// value and clears the column.
void ColumnWriter::PutWork(const WorkTarget& target, std::string_view work) {
  if (target.Field) putWhole(target, work.substr(0, std::min(work.size(), target.Size)));
}

// A sort column stores its complement, so 1500 becomes kDescendingAmountBase - 1500 and larger
// amounts sort first. The 64-character stack buffer is tried first; the member string is used only
// when that buffer is too short.
void ColumnWriter::PutWorkAmount(const WorkTarget& target, std::int64_t value) {
  if (!target.Field) return;
  const std::int64_t stored = target.Complement ? setup::kDescendingAmountBase - value : value;
  // Whole, as StoreAmount stores it: only leading blanks give way to the column.
  std::array<char, 64> text;
  if (const auto length = AmountTextIn(text.data(), text.size(), stored, target.Width, static_cast<int>(target.Size))) {
    putWhole(target, std::string_view(text.data(), length));
    return;
  }
  AmountTextInto(m_amountText, stored, target.Width, static_cast<int>(target.Size));
  putWhole(target, m_amountText);
}

// In sort mode only `work` is used, cut to the column size. In print mode only `cell` is used, and
// only for printed fields.
void ColumnWriter::Store(const TVEXODat& e, const std::string& cell, const std::string& work) {
  if (m_sorted) {
    if (!e.WorkField) return;
    const std::size_t size = static_cast<std::size_t>(std::max(e.WorkField->GetSize(), 0));
    // The value itself where it fits: no copy of every stored value.
    if (work.size() > size) {
      e.WorkField->SetAsString(work.substr(0, size));
    } else {
      e.WorkField->SetAsString(work);
    }
  } else if (Printed(e)) {
    m_rows.SetCell(e.PrintColumn, std::max(e.PrintLine, 1), cell);
  }
}

// The printed cell uses limit 0, so it is never trimmed below the width. The work value is limited
// to the work field's size, which drops only leading blanks.
void ColumnWriter::StoreAmount(const TVEXODat& e, std::int64_t value) {
  const int width = PrintWidth(e);
  if (m_sorted) {
    if (!e.WorkField) return;
    const std::int64_t stored = setup::StoredAsComplement(e) ? setup::kDescendingAmountBase - value : value;
    AmountTextInto(m_amountText, stored, width, e.WorkField->GetSize());
    e.WorkField->SetAsString(m_amountText);
  } else if (Printed(e)) {
    m_rows.SetCell(e.PrintColumn, std::max(e.PrintLine, 1), AmountText(value, width, 0));
  }
}

void ColumnWriter::ClearLines(const TVEXODat& e) {
  if (m_sorted || !Printed(e)) return;
  const int first = std::max(e.PrintLine, 1);
  for (int line = first; line < first + std::max(e.Lines, 1); ++line) m_rows.SetCell(e.PrintColumn, line, "");
}

// Clearing first keeps a shorter text from leaving the previous record's lines behind.
void ColumnWriter::WrapText(const TVEXODat& e, const std::string& text) {
  if (m_sorted || !Printed(e)) return;
  ClearLines(e);
  m_rows.WrapIntoColumn(text, e.PrintColumn, std::max(e.PrintLine, 1), std::max(e.Lines, 1));
}

std::string ColumnWriter::DisplayDate(const std::string& fileDate) const {
  if (setup::IsBlank(fileDate)) return "";
  return vexo::common::FileDateToDisplay(fileDate, /*quiet=*/true, m_state.Format);
}

std::string ColumnWriter::rowDate(const std::string& fileDate) const {
  // A sorted run keeps only the work value: no display form to build.
  return m_sorted ? std::string() : DisplayDate(fileDate);
}

// Only the field named as DateGroupEntry is reduced, and only when HideDetailGrouping is set;
// every other date keeps its full value.
std::string ColumnWriter::GroupedDate(int index, const std::string& fileDate) const {
  const setup::ReportSetup& s = m_state.Setup;
  if (index != s.DateGroupEntry || !s.HideDetailGrouping) return fileDate;
  return PeriodStart(fileDate, s.GroupPeriod);
}

// The range sees the full stored date before any grouping, so a record is not let through merely
// because its period start lies in the range.
bool ColumnWriter::DateColumn(int index, const TVEXODat& e, const std::string& fileDate) {
  const setup::ReportSetup& s = m_state.Setup;
  if (setup::HasSimpleRange(s, index) && !setup::TextRangePasses(s, index, fileDate)) return false;
  Store(e, rowDate(fileDate), GroupedDate(index, fileDate));
  return true;
}

// With an include range, a blank date rejects the record. With any other range kind, a blank date
// passes and only a present date is tested. In sort mode, a blank date on the grouping field
// rejects, since there is no period to group under. A blank date is stored as six spaces.
bool ColumnWriter::BillingDateColumn(int index, const TVEXODat& e, const std::string& date) {
  const setup::ReportSetup& s = m_state.Setup;
  const bool ranged = setup::HasSimpleRange(s, index);
  const bool include = ranged && e.RangeKind == 'I';
  const bool none = setup::IsBlank(date);
  if (include && (none || !setup::TextRangePasses(s, index, date))) return false;
  if (ranged && !include && !none && !setup::TextRangePasses(s, index, date)) return false;
  if (m_sorted && index == s.DateGroupEntry && none) return false;
  Store(e, rowDate(date), none ? std::string(6, ' ') : GroupedDate(index, date));
  return true;
}

bool ColumnWriter::AmountColumn(int index, const TVEXODat& e, std::int64_t value) {
  const setup::ReportSetup& s = m_state.Setup;
  if (setup::HasSimpleRange(s, index) && !setup::NumericRangePasses(s, index, value, true)) return false;
  StoreAmount(e, value);
  return true;
}

// In print mode a blank code leaves the row's lines as they were; it neither clears nor writes
// them.
void ColumnWriter::GroupDescriptionColumn(const TVEXODat& e, const std::string& code, const std::string& key) {
  const bool blank = setup::IsBlank(code);
  if (m_sorted) {
    Store(e, "", blank ? std::string(3, ' ') : key);
  } else if (!blank && Printed(e)) {
    WrapText(e, expandedNarrative(m_rows.GroupDescription(key)));
  }
}

// Looking up and expanding the description is skipped wherever nothing needs it. Sort mode stores
// only the sequence, unless the field has no work column and description terms are active. Print
// mode returns early for an unprinted field when no terms apply.
bool ColumnWriter::DescriptionColumn(const TVEXODat& e, const std::string& sequence) {
  const bool terms = m_state.Terms.GlobalTermFilter;
  if (m_sorted && (e.WorkField || !terms)) {
    Store(e, "", sequence);
    return true;
  }
  if (!m_sorted && !Printed(e) && !terms) return true;
  // A blank sequence gives an empty description, which can still fail the terms.
  const std::string description =
      expandedNarrative(setup::IsBlank(sequence) ? std::string() : m_rows.TransactionDescription(sequence));
  if (terms && !setup::MatchesDescriptionTerms(m_state.Terms, description)) return false;
  // In sort mode WrapText does nothing; the lookup above served only the term test.
  WrapText(e, description);
  return true;
}

std::string ColumnWriter::expandedNarrative(const std::string& text) const {
  return setup::ExpandNarrativeCodes(text, setup::SourceLookups(m_state).NarrativeCodes, m_state.Setup.OmitSlashText);
}

// A range failure clears the column's work value through RejectColumn. In print mode the Work
// target is empty, so nothing is written.
bool ColumnWriter::PutAmountColumn(const setup::ReportSetup& s, const ResolvedColumn& column, std::int64_t value) {
  if (column.Ranged && !setup::NumericRangePasses(s, column.Index, value, true)) return RejectColumn(column);
  if (m_sorted) {
    PutWorkAmount(column.Work, value);
  } else {
    StoreAmount(*column.Entry, value);
  }
  return true;
}

bool RejectColumn(const ResolvedColumn& column) {
  ColumnWriter::PutWork(column.Work, std::string_view());
  return false;
}

// The range is tested on the full file date; only the stored value is grouped.
bool PutWorkDate(const setup::ReportSetup& s, const ResolvedColumn& column, std::string_view fileDate) {
  if (column.Ranged && !setup::TextRangePasses(s, column.Index, fileDate)) return RejectColumn(column);
  if (column.Grouped) {
    ColumnWriter::PutWork(column.Work, PeriodStart(std::string(fileDate), s.GroupPeriod));
  } else {
    ColumnWriter::PutWork(column.Work, fileDate);
  }
  return true;
}

// Only a six-digit text is treated as a date. Examples for "240517": period 0 gives "240501",
// period 2 gives "240101". For period 1 the quarter number replaces the month, so "241115" gives
// "240401"; month 00 counts as quarter 1.
std::string PeriodStart(const std::string& fileDate, int period) {
  if (fileDate.size() != 6 || !std::all_of(fileDate.begin(), fileDate.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return fileDate;
  }
  switch (period) {
    case 0: return fileDate.substr(0, 4) + "01";
    case 1: {
      const int month = (fileDate[2] - '0') * 10 + (fileDate[3] - '0');
      const int quarter = month < 1 ? 1 : (month - 1) / 3 + 1;
      return fileDate.substr(0, 2) + (quarter < 10 ? "0" : "") + std::to_string(quarter) + "01";
    }
    case 2: return fileDate.substr(0, 2) + "0101";
    default: return fileDate;
  }
}

std::string AmountText(std::int64_t value, int width, int limit) {
  std::string text;
  AmountTextInto(text, value, width, limit);
  return text;
}

// The magnitude is negated in unsigned arithmetic, so INT64_MIN has no overflow; its 19 digits
// plus sign fit the 24-character array. Example: -1234 has 5 characters; with width 10 and limit 7
// it becomes two blanks then "-1234". With limit 3 it stays the 5 characters, since digits are
// never cut.
std::size_t AmountTextIn(char* out, std::size_t room, std::int64_t value, int width, int limit) {
  // The digits from the last, as std::to_chars writes them.
  std::array<char, 24> digits;
  std::size_t first = digits.size();
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    digits[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--first] = '-';
  const std::size_t count = digits.size() - first;
  std::size_t length = std::max(count, static_cast<std::size_t>(std::max(width, 0)));
  if (limit > 0 && length > static_cast<std::size_t>(limit)) length = std::max(count, static_cast<std::size_t>(limit));
  // No valid text is empty (there is always at least one digit), so 0 reliably signals a buffer
  // that is too small.
  if (length > room) return 0;
  std::fill_n(out, length - count, ' ');
  std::copy_n(digits.data() + first, count, out + (length - count));
  return length;
}

void AmountTextInto(std::string& text, std::int64_t value, int width, int limit) {
  // Into storage the caller keeps: every amount of every walked record
  // passes here. The text is never longer than the width and every digit.
  text.resize(static_cast<std::size_t>(std::max(width, 0)) + 24);
  // Shrinks the string to the text actually written.
  text.resize(AmountTextIn(text.data(), text.size(), value, width, limit));
}

}  // namespace kestrun::families
