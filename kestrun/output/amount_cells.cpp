// The amount and per-cent cells of a record in their printed form, and the
// day separator of docket reports.
#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>

#include "common/date.h"
#include "common/delphi_format.h"
#include "kestrun/output/exact_math.h"
#include "kestrun/output/group_totals.h"
#include "kestrun/output/print_record.h"
#include "kestrun/setup/periods.h"
#include "kestrun/setup/range_tests.h"

namespace kestrun::output {
namespace {

using vexo::common::AppendDecimalRight;
using vexo::common::FormatCents;
using vexo::common::FormatDecimal;
using vexo::common::padLeft;

constexpr const char* kRateMask = "#,###,##0.00 ;#,###,##0.00-";

// Strips only blank characters, not tabs, from both ends; a cell that is empty or all blanks gives
// an empty string.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string_view trimmedView(std::string_view text) { return WithoutBlanks(text); }

// Gives an empty string when `from` lies past the end; a `count` that runs past the end is cut
// short by substr, so a short cell yields a short half.
std::string chars(const std::string& text, std::size_t from, std::size_t count) {
  return from < text.size() ? text.substr(from, count) : std::string();
}

// A negative column width counts as zero.
std::string rightIn(const std::string& text, int width) {
  return padLeft(text, static_cast<std::size_t>(std::max(width, 0)));
}

bool anyPairedFlag(const setup::TVEXODat& field) {
  return std::any_of(field.PairedAmountFlags.begin(), field.PairedAmountFlags.end(), [](bool b) { return b; });
}

// A cell that holds a numerator and a denominator instead of one amount.
bool isPercentCell(const PrintContext& ctx, const setup::TVEXODat& field) {
  if (!ctx.Setup().SubtotalOnly || !ctx.RowsFromWorkFile || ctx.PrintingSecondPass) return false;
  if (ctx.Family() == ReportFamily::RevenueAllocation && !field.PlainAmount) return true;
  return anyPairedFlag(field) && field.Code != "F99";
}

bool rangePasses(const PrintContext& ctx, int index, std::int64_t value) {
  return setup::RecordAmountPasses(ctx.Setup(), index, value);
}

// The per-cent rules of one cell; false when the cell's range fails.
bool convertPercentCell(PrintContext& ctx, int index, const setup::TVEXODat& field, std::string& text) {
  const std::string& raw = ctx.RowBuffer.at(field.PrintColumn, std::max(field.PrintLine, 1));
  const auto& f = ctx.Run.Format;
  const std::string& mask = field.DisplayMask;
  const bool allocation = ctx.Family() == ReportFamily::RevenueAllocation;
  const int number = field.FieldNumber;
  std::int64_t n = 0;
  std::int64_t d = 0;
  // Allocation field 26 prints only the employee rate, so it never reads or tests the two halves.
  if (!(allocation && number == 26)) {
    n = CellInteger(chars(raw, 0, 15), field.PrintColumn, field.PrintLine);
    d = CellInteger(chars(raw, 15, 15), field.PrintColumn, field.PrintLine);
    // Nothing to relate, or nothing to relate to (a zero base never divides).
    if ((n == 0 && d == 0) || d == 0) {
      // The zero texts keep each kind's printed width: 13 with a trailing blank for allocation
      // fields 21-23, 12 for other allocation fields, and 14 elsewhere.
      if (allocation && number >= 21 && number <= 23) {
        text = "        0.00 ";
      } else if (allocation) {
        text = "        0.00";
      } else {
        text = "          0.00";
      }
      return rangePasses(ctx, index, 0);
    }
  }
  if (allocation && number == 23) {
    // The product is taken in 128 bits so that it cannot overflow before the division. For
    // example, n=1 and d=3 give 10000/3 = 3333.33, which rounds half-even to 3333 and prints as
    // 33.33.
    const std::int64_t v = NarrowToInt64(DivideHalfEven(static_cast<Int128>(n) * 10000, d));
    text = rightIn(FormatDecimal(mask, v, 2, f), 13);
    return rangePasses(ctx, index, v);
  }
  // These fields divide by the employee rate. When there is no hook, no record, or a zero rate,
  // `value` stays default-built. Field 26 is the rate divided by 100. The others are n/d/rate
  // scaled by 100 when the raw cell already has a decimal separator, and by 10000 when it does
  // not.
  if (allocation && (number == 21 || number == 22 || number == 24 || number == 25 || number == 26)) {
    std::optional<std::int64_t> rate;
    if (ctx.Hooks.AllocationRate) rate = ctx.Hooks.AllocationRate(ctx, ctx.RateKey);
    ExactNumber value;
    if (rate && *rate != 0) {
      if (number == 26) {
        value = ExactNumber::FromInt(*rate).DividedBy(ExactNumber::FromInt(100));
      } else {
        const bool decimals = raw.find(f.decimalSeparator) != std::string::npos;
        value = ExactNumber::FromInt(n).DividedBy(ExactNumber::FromInt(d)).DividedBy(ExactNumber::FromInt(*rate)) *
                ExactNumber::FromInt(decimals ? 100 : 10000);
      }
    }
    // The range is tested in hundredths: the exact value is cut to its full scale, then divided by
    // 10^(scale-2) with half-even rounding.
    const std::int64_t tested =
        NarrowToInt64(DivideHalfEven(value.Truncated(ExactNumber::kMaxScale), Power10(ExactNumber::kMaxScale - 2)));
    text = rightIn(value.Format(mask, f), 13);
    // Field 26 gets two leading blanks, which makes it 15 wide.
    if (number == 26) text = "  " + text;
    return rangePasses(ctx, index, tested);
  }
  if (allocation) {
    // Other allocation ratios are tested as n*100/d, rounded half-even; for example n=5 and d=2
    // give 250.
    text = rightIn(FormatRatio(mask, n, d, f), 13);
    return rangePasses(ctx, index, NarrowToInt64(DivideHalfEven(static_cast<Int128>(n) * 100, d)));
  }
  // With n=1 and d=4, a scale of 10000 gives 2500, which prints as 25.00; transaction fields from
  // 41 on use a scale of 100 and give 25, which prints as 0.25.
  const int scale = (ctx.Family() == ReportFamily::Transactions && number >= 41) ? 100 : 10000;
  const std::int64_t v = NarrowToInt64(DivideHalfEven(static_cast<Int128>(n) * scale, d));
  // A percentage with two decimals (the plain ratio for transaction fields 41 on).
  text = rightIn(FormatDecimal(mask, v, 2, f), 15);
  return rangePasses(ctx, index, v);
}

// The display mask of amount field `index` taken apart, kept for the run.
const vexo::common::DecimalMask& amountMask(PrintContext& ctx, int index, const std::string& mask) {
  auto& masks = ctx.AmountMasks;
  const auto at = static_cast<std::size_t>(index);
  if (masks.size() <= at) masks.resize(at + 1);
  std::optional<vexo::common::DecimalMask>& kept = masks.at(at);
  if (!kept || kept->text() != mask) kept.emplace(mask);
  return *kept;
}

// The money rules of one cell that holds amounts, written over the cell
// (a blank and the printed amount); false when its range fails.
bool convertMoneyCell(PrintContext& ctx, int index, const setup::TVEXODat& field, std::string& cell) {
  const auto& f = ctx.Run.Format;
  const int width = ctx.ColumnWidth(field.PrintColumn);
  const bool allocation = ctx.Family() == ReportFamily::RevenueAllocation;
  // For these allocation cells only the first 15-character half is the amount; the rest of the
  // cell is not read.
  const bool firstAmountOnly =
      allocation && (field.Code == "X11" || field.Code == "X12" || field.Code == "X21" || field.Code == "X22" ||
                     field.Code == "X23" || field.FieldNumber == 26);
  const bool rateCell = ctx.Family() == ReportFamily::Transactions && field.FieldNumber == 99;
  // In a transaction rate cell (field 99), text starting with '^' is a rate key that a sorted run
  // stored, not an amount.
  const bool rateText = rateCell && trimmedView(cell).rfind('^', 0) == 0;
  std::int64_t cents = 0;
  if (!rateText) {
    // The cell itself, not a copy, when its whole text is the amount.
    cents = firstAmountOnly ? CellInteger(chars(cell, 0, 15), field.PrintColumn, field.PrintLine)
                            : CellInteger(cell, field.PrintColumn, field.PrintLine);
  }
  // Only subtotal-only runs outside Transactions test the range here. A rejected cell is left as a
  // single blank.
  if (ctx.Setup().SubtotalOnly && ctx.Family() != ReportFamily::Transactions && !rangePasses(ctx, index, cents)) {
    cell.assign(1, ' ');
    return false;
  }
  if (rateText) {
    // Without a FormatRateCell hook, a stored rate key prints as 0.00 in the rate mask.
    const std::string text = ctx.Hooks.FormatRateCell ? ctx.Hooks.FormatRateCell(ctx, trimmed(cell))
                                                      : rightIn(FormatCents(kRateMask, 0, f), 15);
    cell.assign(1, ' ');
    cell += text;
    return true;
  }
  // Amounts are formatted into the cell's own storage: this runs for every
  // money cell of every record.
  cell.assign(1, ' ');
  if (rateCell) {
    // Rate cells always use the fixed rate mask at width 15; other amounts use the field's own
    // mask at the column's width.
    AppendDecimalRight(cell, kRateMask, cents, 2, f, 15);
  } else {
    amountMask(ctx, index, field.DisplayMask)
        .appendRight(cell, cents, 2, f, static_cast<std::size_t>(std::max(width, 0)));
  }
  return true;
}

const std::array<const char*, 12> kMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
const std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};

}  // namespace

// This is true for any digit 1-9 anywhere in the text, so "0.00" is false and "-0.05" is true.
bool HasNonZeroDigit(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
}

// `nonZero` and `rejected` are only ever set to true, so the caller must start them false for each
// record.
void ConvertAmountCells(PrintContext& ctx, bool& nonZero, bool& rejected) {
  const setup::ReportSetup& s = ctx.Setup();
  for (int index = 0; index <= s.LastFieldIndex && index < setup::kRunFieldCount; ++index) {
    const setup::TVEXODat& field = s.RunFields.at(static_cast<std::size_t>(index));
    // Range-only amounts have no printed cell.
    if (!field.InUse() || field.ValueKind != setup::kValueAmount || field.PrintColumn < 1) continue;
    const int line = std::max(field.PrintLine, 1);
    std::string& cell = ctx.RowBuffer.at(field.PrintColumn, line);
    const std::string_view value = trimmedView(cell);
    // A blank cell or a "0.00" cell becomes "0" so that CellInteger reads a zero.
    if (value.empty() || value == "0.00") cell = "0";
    std::string& held = ctx.PreviousRow.at(field.PrintColumn, line);
    // The previous row keeps the marker and the cell before conversion. This happens in both
    // passes, which is why it comes before the second-pass skip.
    held.assign(1, kHeldMarker);
    held += cell;
    if (ctx.SecondPass) continue;
    bool passes = true;
    if (isPercentCell(ctx, field)) {
      std::string text;
      passes = convertPercentCell(ctx, index, field, text);
      cell.assign(1, ' ');
      cell += text;
    } else {
      passes = convertMoneyCell(ctx, index, field, cell);
    }
    if (!passes) rejected = true;
    // Once one shown cell is not zero the record's answer stands.
    if (!nonZero && !ctx.HiddenColumn(field.PrintColumn) && HasNonZeroDigit(cell)) nonZero = true;
  }
}

void PrintDaySeparator(PrintContext& ctx, PageCursor& cursor) {
  // Nothing prints unless the separator column is within 1..kColumnCount.
  const int column = ctx.Setup().DaySeparatorColumn;
  if (column < 1 || column > setup::kColumnCount) return;
  const std::string text = ctx.RowBuffer.at(column, 1);
  // A separator prints only when the day cell's text changes from the last separator's text.
  if (text == ctx.LastDayText) return;
  const auto date = vexo::common::StrToDate(trimmed(text), ctx.Run.Format);
  // A day text that is not a date prints as it stands, with day number 0.
  const std::int32_t day = date ? setup::DayNumber(*date) : 0;
  bool newMonth = false;
  // A LastDayDate of 0 means there is no earlier parsed day, so the first separator, and one after
  // an unparsed day, uses '-'.
  if (ctx.LastDayDate != 0 && date) newMonth = setup::DateOfDayNumber(ctx.LastDayDate).month != date->month;
  std::string longDate = trimmed(text);
  if (date) {
    // c_encoding counts from 0 for Sunday, which matches the order of kDayNames.
    const auto weekday = std::chrono::weekday(std::chrono::sys_days(date->toChrono())).c_encoding();
    longDate = std::string(kDayNames.at(weekday)) + ", " + kMonthNames.at(static_cast<std::size_t>(date->month - 1)) +
               " " + std::to_string(date->day) + ", " + std::to_string(date->year);
  }
  const char mark = newMonth ? '=' : '-';
  auto padRight = [](const std::string& t, std::size_t width) { return t.size() < width ? t + std::string(width - t.size(), ' ') : t; };
  const std::string rule(static_cast<std::size_t>(std::max(ctx.Layout.LineWidth, 0)), mark);
  // The line is ten marks padded to 11, the long date padded to 30, then a rule as wide as the
  // layout's line, padded to 255.
  EmitLine(ctx, cursor, padRight(std::string(10, mark), 11) + padRight(longDate, 30) + padRight(rule, 255), 0);
  // Both values are kept so that the next call can compare its text and its month against this
  // day.
  ctx.LastDayText = text;
  ctx.LastDayDate = day;
}

}  // namespace kestrun::output
