// Group totals: accumulation, break levels, the previous row and the per-cent
// columns of financial ranges.
#include "kestrun/output/group_totals.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "common/delphi_format.h"
#include "kestrun/output/exact_math.h"
#include "kestrun/output/output_sink.h"
#include "kestrun/output/value_format.h"
#include "kestrun/setup/range_tests.h"

namespace kestrun::output {
namespace {

std::string trimmed(const std::string& text) {
  // Only spaces are trimmed. A text of nothing but blanks gives "".
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The same without a copy (the break test of every printed record).
std::string_view trimmedView(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string substr15(const std::string& text, std::size_t from) {
  // A 15-character slice. A start past the end gives "", which then fails to parse.
  return from < text.size() ? text.substr(from, 15) : std::string();
}

// The two numbers of a two-part cell; nothing when they do not convert.
std::optional<AmountPair> pairOf(const std::string& cell, std::size_t first) {
  // A two-part cell holds two 15-wide numbers side by side, at [first, first+15) and [first+15,
  // first+30). If either one fails to parse, the pair is dropped.
  auto a = vexo::common::ParseScaled(trimmed(substr15(cell, first)), 0, '.');
  auto b = vexo::common::ParseScaled(trimmed(substr15(cell, first + 15)), 0, '.');
  if (!a || !b) return std::nullopt;
  return AmountPair{*a, *b};
}

// The period comparison is used only for these break letters.
bool isDateGrouping(char letter) { return std::string_view("MmonQquaYyer").find(letter) != std::string_view::npos; }

std::string periodPart(const std::string& cell, int from, int count) {
  // `from` is 1-based. A start past the end of the cell gives "".
  const auto at = static_cast<std::size_t>(from - 1);
  return at < cell.size() ? cell.substr(at, static_cast<std::size_t>(count)) : std::string();
}

// The period-break comparison of a date field (true: a break).
bool periodBreak(const PrintContext& ctx, const std::string& current, const std::string& previous, bool lastField) {
  // With HideDetailGrouping the current date is compared as its period label against the trimmed
  // previous cell. An unchanged label, or the last sort field, never breaks.
  const setup::ReportSetup& s = ctx.Setup();
  const std::string oldText = trimmed(previous);
  std::string newText = current;
  const bool labels = s.HideDetailGrouping;
  if (labels) {
    if (lastField) return false;
    newText = PeriodLabel(ctx, current);
    if (trimmed(newText) == oldText) return false;
  }
  // Dates hold the month at character 1 or 4 and the year at characters 7-8. Quarter example: "01"
  // is found at 0, so (0+1)/9 + 1 = 1. "04" is at 9, so 10/9 + 1 = 2. "12" is at 33, so 34/9 + 1 =
  // 4. An unknown month gives 0.
  const int monthAt = ctx.Run.Control.MonthPosition == 4 ? 4 : 1;
  auto monthOf = [&](const std::string& date) { return periodPart(date, monthAt, 2); };
  auto yearOf = [&](const std::string& date) { return periodPart(date, 7, 2); };
  static const std::string kMonths = "01 02 03 04 05 06 07 08 09 10 11 12";
  auto quarterOfDate = [&](const std::string& date) {
    const auto at = kMonths.find(monthOf(date));
    return at == std::string::npos ? 0 : static_cast<int>((at + 1) / 9) + 1;
  };
  // Case 0 compares month and year, case 1 compares quarter and year, and any other value compares
  // only the year.
  switch (s.GroupPeriod) {
    case 0:
      if (labels) return trimmed(newText) != oldText;
      return monthOf(current) != monthOf(previous) || yearOf(current) != yearOf(previous);
    case 1:
      if (labels) {
        // The digit after "Q" and the year of each label.
        auto quarter = [](const std::string& label) {
          // The quarter digit is the character after the first "Q", and the year is the label's
          // last two characters.
          const auto q = label.find('Q');
          return q == std::string::npos ? std::string() : label.substr(q + 1, 1);
        };
        auto year = [](const std::string& label) { return label.size() >= 2 ? label.substr(label.size() - 2) : label; };
        const std::string a = trimmed(newText);
        return quarter(a) != quarter(oldText) || year(a) != year(oldText);
      }
      return quarterOfDate(current) != quarterOfDate(previous) || yearOf(current) != yearOf(previous);
    default:
      // Labels are compared by their characters 3-4 alone.
      if (labels) return periodPart(trimmed(newText), 3, 2) != periodPart(oldText, 3, 2);
      return yearOf(current) != yearOf(previous);
  }
}

}  // namespace

std::int64_t CellInteger(const std::string& text, int column, int line) {
  // The common cell (blanks, an optional "-" and up to 18 digits) is read
  // here; anything else takes the general parse, which also raises.
  std::size_t i = 0, end = text.size();
  // A cell is mostly leading blanks (amounts stand right-aligned in their
  // width): eight at a time first.
  constexpr std::string_view kBlanks = "        ";
  while (end - i >= kBlanks.size() && std::string_view(text).substr(i, kBlanks.size()) == kBlanks) i += kBlanks.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  const bool minus = i < end && text[i] == '-';
  if (minus) ++i;
  // At most 18 digits always fit int64, so value * 10 cannot overflow. Longer texts, texts with
  // other characters, and blank cells or a lone "-" all take ParseWholeNumber.
  if (i < end && end - i <= 18) {
    std::int64_t value = 0;
    std::size_t j = i;
    for (; j < end && text[j] >= '0' && text[j] <= '9'; ++j) value = value * 10 + (text[j] - '0');
    if (j == end) return minus ? -value : value;
  }
  if (const auto number = vexo::common::ParseWholeNumber(text)) return *number;
  // The message names the cell as [column][line] so a bad row value can be found.
  throw std::runtime_error("'" + std::string(WithoutBlanks(text)) + "' is not a valid integer value (row cell [" +
                           std::to_string(column) + "][" + std::to_string(line) + "]).");
}

namespace {

// The break fields, written over `fields` (the break test of every record
// reuses one list).
void collectBreakFields(const PrintContext& ctx, std::vector<BreakField>& fields) {
  const setup::ReportSetup& s = ctx.Setup();
  // Cleared first because FindBreakLevel passes one reused vector on every call.
  fields.clear();
  // The sort slots in order, up to the first empty one.
  std::size_t count = 0;
  // Slots after the first one with both an empty caption and no field are ignored.
  while (count < s.SortSlots.size() &&
         !(s.SortSlots.at(count).Caption.empty() && s.SortSlots.at(count).FieldIndex < 0)) {
    ++count;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const setup::SortSlot& slot = s.SortSlots.at(i);
    if (slot.BreakLetter == ' ' || slot.BreakLetter == '\0') continue;
    // A closing "totals only" sort makes no subtotal level.
    if (i + 1 == count && slot.BreakLetter == 'O') continue;
    BreakField field;
    field.Slot = static_cast<int>(i);
    // A "z" caption gets no field, so FindBreakLevel compares two empty cells for it. It never
    // breaks, yet it still counts toward the level numbers.
    field.FieldIndex = slot.Caption == "z" ? -1 : slot.FieldIndex;
    field.Letter = slot.BreakLetter;
    // Only the sort field that is the date grouping entry, with a date-grouping letter, uses the
    // period comparison.
    field.PeriodField = field.FieldIndex >= 0 && field.FieldIndex == s.DateGroupEntry && isDateGrouping(slot.BreakLetter);
    fields.push_back(field);
  }
}

}  // namespace

std::vector<BreakField> BreakFields(const PrintContext& ctx) {
  std::vector<BreakField> fields;
  collectBreakFields(ctx, fields);
  return fields;
}

std::vector<int> TotalVisitOrder(const PrintContext& ctx) {
  std::vector<int> order;
  // Visits positions 1 up to the highest column, capped at kColumnCount. With calculated fields, a
  // nonzero ColumnTable entry replaces the position's own column.
  const int highest = std::min(ctx.HighestColumn(), setup::kColumnCount);
  for (int position = 1; position <= highest; ++position) {
    int column = position;
    if (ctx.Run.Calc.HasCalcFields) {
      const int entry = ctx.Run.Calc.ColumnTable.at(static_cast<std::size_t>(position - 1)).Column;
      if (entry != 0) column = entry;
    }
    order.push_back(column);
  }
  return order;
}

int CalcFieldOfColumn(const PrintContext& ctx, int column) {
  const auto& fields = ctx.Run.Calc.Fields;
  // The first calculated field on the column wins. -1 when none is on it.
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (fields[f].Column == column) return static_cast<int>(f);
  }
  return -1;
}

bool HasTotalledColumns(const PrintContext& ctx) {
  const setup::ReportSetup& s = ctx.Setup();
  if (s.AnyTotals) return true;
  for (int c = 0; c < setup::kColumnCount; ++c) {
    if (s.TotalledColumns.at(static_cast<std::size_t>(c)) || s.TwoPartColumns.at(static_cast<std::size_t>(c))) return true;
  }
  return false;
}

void AccumulateTotals(PrintContext& ctx) {
  const setup::ReportSetup& s = ctx.Setup();
  TotalsState& t = ctx.Totals;
  // While the second pass prints, the pair is read from offset 15 of the cell instead of 0.
  const std::size_t pairAt = ctx.PrintingSecondPass ? 15 : 0;
  for (int index = 0; index <= s.LastFieldIndex && index < setup::kRunFieldCount; ++index) {
    const setup::TVEXODat& field = s.RunFields.at(static_cast<std::size_t>(index));
    // Grand totals take only totalled amount fields with a print column, read from PreviousRow
    // (the row carried forward), not RowBuffer.
    if (!field.InUse() || !field.Totalled || field.ValueKind != setup::kValueAmount || field.PrintColumn < 1) continue;
    if (ctx.Family() == ReportFamily::RevenueAllocation && field.Code == "F26") continue;
    const int column = field.PrintColumn;
    const std::string& cell = ctx.PreviousRow.at(column, std::max(field.PrintLine, 1));
    if (s.TwoPartColumns.at(static_cast<std::size_t>(column - 1))) {
      // An unparsable two-part cell adds nothing. A bad single cell raises through CellInteger
      // instead.
      if (auto pair = pairOf(cell, pairAt)) {
        t.GrandPairTotals.at(static_cast<std::size_t>(column)).A += pair->A;
        t.GrandPairTotals.at(static_cast<std::size_t>(column)).B += pair->B;
      }
    } else {
      t.GrandTotals.at(static_cast<std::size_t>(column)) += CellInteger(cell, column, field.PrintLine);
    }
  }
}

void AccumulateGroupTotals(PrintContext& ctx) {
  const setup::ReportSetup& s = ctx.Setup();
  TotalsState& t = ctx.Totals;
  const int levels = s.SubtotalLevelCount;
  // Cell (26,0) is "0" after CarryRowForward kept a record, so only kept records count as included
  // in the group.
  if (ctx.PreviousRow.at(26, 0) == "0" && levels > 0) ++t.IncludedRowsInGroup;
  for (int index = 0; index <= s.LastFieldIndex && index < setup::kRunFieldCount; ++index) {
    const setup::TVEXODat& field = s.RunFields.at(static_cast<std::size_t>(index));
    if (!field.InUse() || !field.Totalled || field.PrintColumn < 1) continue;
    const int column = field.PrintColumn;
    const int line = std::max(field.PrintLine, 1);
    const std::string& cell = ctx.PreviousRow.at(column, line);
    const bool twoPart = s.TwoPartColumns.at(static_cast<std::size_t>(column - 1));
    std::optional<AmountPair> pair;
    std::int64_t value = 0;
    if (twoPart) {
      pair = pairOf(cell, 0);
    } else if (field.ValueKind == setup::kValueAmount) {
      value = CellInteger(cell, column, line);
    } else {
      // Other values drop commas, take their minus to the front, and are stored in
      // ten-thousandths, halves to even. Example: "1,234.56789" gives Truncated(12) =
      // 1234567890000000, and dividing by 10^8 gives 12345679. A blank cell adds 0.
      std::string text = cell;
      text.erase(std::remove(text.begin(), text.end(), ','), text.end());
      MoveTrailingMinus(text);
      const std::string number = trimmed(text);
      if (!number.empty()) {
        auto exact = ExactNumber::Parse(number, '.');
        if (!exact) throw std::runtime_error("'" + number + "' is not a valid floating point value.");
        value = NarrowToInt64(DivideHalfEven(exact->Truncated(ExactNumber::kMaxScale),
                                             Power10(ExactNumber::kMaxScale - 4)));
      }
    }
    // Every active level gets the same amount, up to kSubtotalLevels.
    for (int level = 1; level <= std::min(levels, kSubtotalLevels); ++level) {
      if (twoPart) {
        if (pair) {
          t.GroupPairTotals.at(static_cast<std::size_t>(level)).at(static_cast<std::size_t>(column)).A += pair->A;
          t.GroupPairTotals.at(static_cast<std::size_t>(level)).at(static_cast<std::size_t>(column)).B += pair->B;
        }
      } else {
        t.GroupTotals.at(static_cast<std::size_t>(level)).at(static_cast<std::size_t>(column)) += value;
      }
    }
  }
}

int FindBreakLevel(PrintContext& ctx) {
  const setup::ReportSetup& s = ctx.Setup();
  // thread_local so the list's storage is reused across records without sharing between threads.
  thread_local std::vector<BreakField> fields;
  collectBreakFields(ctx, fields);
  int level = 0;
  int compared = 0;
  // The last sort field of the report (a period field that is last hides its own level).
  int lastSlot = -1;
  // lastSlot is the index of the last non-empty sort slot. periodBreak is told when a field is in
  // it.
  for (int i = 0; i < setup::kSortSlotCount; ++i) {
    const setup::SortSlot& slot = s.SortSlots.at(static_cast<std::size_t>(i));
    if (slot.Caption.empty() && slot.FieldIndex < 0) break;
    lastSlot = i;
  }
  for (const BreakField& field : fields) {
    // Counted before the skip, so a field without a print column still takes its level number. The
    // level is the 1-based position of the first field whose cells differ, or 0 when none does.
    ++compared;
    static const std::string kNoCell;
    const std::string* current = &kNoCell;
    const std::string* previous = &kNoCell;
    if (field.FieldIndex >= 0) {
      const setup::TVEXODat& entry = s.RunFields.at(static_cast<std::size_t>(field.FieldIndex));
      if (entry.PrintColumn < 1) continue;
      current = &ctx.RowBuffer.at(entry.PrintColumn, std::max(entry.PrintLine, 1));
      previous = &ctx.PreviousRow.at(entry.PrintColumn, std::max(entry.PrintLine, 1));
    }
    if (trimmedView(*current) == trimmedView(*previous)) continue;
    if (!field.PeriodField || periodBreak(ctx, *current, *previous, field.Slot == lastSlot)) {
      level = compared;
      break;
    }
  }
  // Runs on every call, whatever level is found, so the carried row always reaches the group
  // totals.
  AccumulateGroupTotals(ctx);
  return level;
}

void CarryRowForward(PrintContext& ctx, bool rejected, bool /*rejectedByFinancialRange*/, bool dropped) {
  const setup::ReportSetup& s = ctx.Setup();
  RowTable& previous = ctx.PreviousRow;
  const RowTable& row = ctx.RowBuffer;
  const int lines = std::min(previous.lineCount(), row.lineCount());
  if (!rejected && !dropped) {
    // Every cell of every record, up to the last line either row ever used
    // (the lines after it are empty on both sides).
    const int used = std::min(lines, std::max(previous.usedLines(), row.usedLines()));
    // A column neither row ever wrote is empty on both sides: only the
    // columns either row wrote are visited.
    for (std::uint32_t columns = used > 0 ? previous.usedColumnBits() | row.usedColumnBits() : 0; columns != 0;
         columns &= columns - 1) {
      const int column = std::countr_zero(columns);
      std::string* cells = previous.columnCells(column, used);
      const std::string* source = row.columnCells(column);
      for (int line = 1; line < used; ++line) {
        std::string& cell = cells[line];
        if (cell.empty()) {
          if (!source[line].empty()) cell = source[line];
        } else if (cell.front() == kHeldMarker) {
          cell.erase(0, 1);  // the raw amount of the printed record
        } else {
          cell = source[line];
        }
      }
    }
    previous.at(26, 0) = "0";
    return;
  }
  // For a rejected or dropped record, cells take the new row's text only while the group has no
  // included record yet. Held cells are never overwritten.
  const bool groupHasRecords = ctx.Totals.IncludedRowsInGroup > 0;
  for (int column = 0; column < kRowColumns; ++column) {
    const bool printColumn = column >= 1 && column <= setup::kColumnCount;
    const bool totalled = printColumn && s.TotalledColumns.at(static_cast<std::size_t>(column - 1));
    const bool twoPart = printColumn && s.TwoPartColumns.at(static_cast<std::size_t>(column - 1));
    for (int line = 1; line < lines; ++line) {
      std::string& cell = previous.at(column, line);
      if (line == 1 && twoPart) {
        // Two right-aligned 15-wide zeros, matching the two slices pairOf reads.
        cell = std::string(14, ' ') + "0" + std::string(14, ' ') + "0";
      } else if (line == 1 && totalled) {
        cell = "0";
      } else if (!(!cell.empty() && cell.front() == kHeldMarker) && !groupHasRecords) {
        cell = row.at(column, line);
      }
    }
  }
  // "1" marks the carried row as not included, so AccumulateGroupTotals does not count it.
  previous.at(26, 0) = "1";
}

void SpaceBetweenRecords(PrintContext& ctx, PageCursor& cursor) {
  const setup::ReportSetup& s = ctx.Setup();
  const bool notes = s.NotesColumn > 0 || s.CaseDescriptionColumn > 0;
  // Records of several lines, with notes or more than one line, get a blank line after each one
  // while there is room on the page.
  if (ctx.LinesPerRecord > 1 || notes || s.MaxLines > 1) {
    if (cursor.Y() < ctx.Page.PageLength) EmitLine(ctx, cursor, "", 0);
    return;
  }
  if (ctx.LinesPerRecord == 1) {
    cursor.CountRow();
    // Single-line records get one blank line after every five rows.
    if (cursor.RowsSinceSeparator() >= 5 && cursor.Y() < ctx.Page.PageLength) {
      EmitLine(ctx, cursor, "", 0);
      cursor.SeparatorPrinted();
    }
  }
}

void ComputePercentColumns(PrintContext& ctx, bool& excluded, std::array<std::int64_t, kRowColumns>& percents) {
  const setup::ReportSetup& s = ctx.Setup();
  excluded = false;
  percents.fill(0);
  for (int slot = 1; slot <= setup::kColumnCount; ++slot) {
    const setup::FinancialRangeSlot& range = s.FinancialRangeSlots.at(static_cast<std::size_t>(slot - 1));
    if (!range.InUse() || range.PrintColumn < 1) continue;
    std::string text = CellNumberText(ctx, range.PrintColumn);
    MoveTrailingMinus(text);
    auto cents = AmountTextCents(text);
    if (!cents) throw std::runtime_error("'" + trimmed(text) + "' is not a valid floating point value.");
    const std::int64_t base = ctx.Totals.PercentBases.at(static_cast<std::size_t>(range.PrintColumn));
    // P x 10000 (hundredths of a per cent); a base of 0 gives 0.
    const Int128 scaled = static_cast<Int128>(*cents) * 10000;
    // The range test uses halves to even while the printed value rounds halves away from zero. The
    // two differ only on exact halves.
    const std::int64_t ranged = base == 0 ? 0 : NarrowToInt64(DivideHalfEven(scaled, base));
    const std::int64_t shown = base == 0 ? 0 : NarrowToInt64(DivideHalfAway(scaled, base));
    // Only a per-cent range filters by the share; without one the base
    // field's own range is a dollar or hour range, tested on its value.
    if (!excluded && range.HasRange() && range.FieldIndex < setup::kRunFieldCount &&
        !setup::NumericRangePasses(s, range.FieldIndex, ranged, true)) {
      // Once a slot is excluded, it and every later slot write to PreviousRow instead of
      // RowBuffer, and their percents stay 0.
      excluded = true;
    }
    // Padded to one more than the column width. A negative width gives a width of 1.
    const std::string cell = vexo::common::padLeft(
        vexo::common::FormatDecimal("##0.00 ;##0.00-", shown, 2, ctx.Run.Format),
        static_cast<std::size_t>(std::max(ctx.ColumnWidth(slot), 0) + 1));
    if (!excluded) {
      ctx.RowBuffer.at(slot, 1) = cell;
      percents.at(static_cast<std::size_t>(slot)) = shown;
    } else {
      ctx.PreviousRow.at(slot, 1) = cell;
    }
  }
}

}  // namespace kestrun::output
