// Subtotal and total lines: the cells of each column, the calculated-field
// totals and the underlines.
#include <algorithm>
#include <stdexcept>

#include "common/delphi_format.h"
#include "kestrun/output/exact_math.h"
#include "kestrun/output/group_totals.h"
#include "kestrun/output/line_format.h"
#include "kestrun/output/page_layout.h"

namespace kestrun::output {
namespace {

using vexo::common::FormatCents;
using vexo::common::FormatDecimal;
using vexo::common::padLeft;

// The amount masks put a blank after a positive value and a minus after a negative one, so both
// take the same width: kMask12 serves the 12- and 13-wide columns, kMask14 the 14-wide ones and
// kMask15 the 15-wide ones.
constexpr const char* kMask12 = "#,###,##0.00 ;#,###,##0.00-";
constexpr const char* kMask14 = "##,###,##0.00 ;##,###,##0.00-";
constexpr const char* kMask15 = "###,###,##0.00 ;###,###,##0.00-";
// kRatioMask formats the two-part ratios, including the zero shown when the divisor is 0.
constexpr const char* kRatioMask = "########0.00 ;########0.00-";

// An empty string also counts as blank, so an empty underline row is treated as nothing to print.
bool isBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// A negative count gives an empty string instead of a length error.
std::string blanks(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ' '); }

// "%Ns " of a text.
std::string rightIn(const std::string& text, int width) { return padLeft(text, static_cast<std::size_t>(width)) + " "; }

// Level 0 reads the grand totals and any other level its group totals; at() raises
// std::out_of_range outside the vectors, and the reference lets a calculated field store its
// result back.
std::int64_t& levelSum(TotalsState& t, int level, int column) {
  if (level == 0) return t.GrandTotals.at(static_cast<std::size_t>(column));
  return t.GroupTotals.at(static_cast<std::size_t>(level)).at(static_cast<std::size_t>(column));
}

// The row grows so that any non-negative column has a cell; a negative column raises, and the row
// index itself is checked by at().
std::string& cell(TotalsState& t, int row, int column) {
  auto& cells = t.TotalCells.at(static_cast<std::size_t>(row));
  if (column < 0) throw std::out_of_range("Total cell " + std::to_string(column));
  if (static_cast<std::size_t>(column) >= cells.size()) cells.resize(static_cast<std::size_t>(column) + 1);
  return cells.at(static_cast<std::size_t>(column));
}

// A two-part column's 13-wide text (before "%14s "): B = 0 shows 0.
std::string twoPartText(const PrintContext& ctx, const AmountPair& pair, int xField, bool leadingBlank) {
  // Subtotals pass leadingBlank, shifting their text one place left of the total line's.
  const std::string lead = leadingBlank ? " " : "";
  if (pair.B == 0) return lead + FormatDecimal(kRatioMask, 0, 2, ctx.Run.Format);
  // X-field 23 divides A times 100 by B, widened to Int128 so the product cannot overflow int64.
  if (xField == 23) return lead + FormatRatio(kRatioMask, static_cast<Int128>(pair.A) * 100, pair.B, ctx.Run.Format);
  // X-fields 21 and 22 show no amount, only the lead blank.
  if (xField == 21 || xField == 22) return lead;
  return lead + FormatRatio(kRatioMask, pair.A, pair.B, ctx.Run.Format);
}

// "Var" after the fourth character or a "Standard" heading asks for one more blank.
bool wideBlankHeading(const PrintContext& ctx, int column) {
  // A first text line of 0 is taken as a column with no heading text.
  const int line = ctx.HeadingGrid.firstTextLine(column);
  if (line == 0) return false;
  const std::string& heading = ctx.HeadingGrid.at(column, line);
  const auto var = heading.find("Var");
  // "Var" only counts from the fifth character on ("Net Var" has it at 4), while "Standard" must
  // start the heading.
  return (var != std::string::npos && var >= 4) || heading.rfind("Standard", 0) == 0;
}

// The cells of a column that holds no total.
void plainCells(PrintContext& ctx, int column, bool subtotal) {
  TotalsState& t = ctx.Totals;
  const int width = ctx.ColumnWidth(column);
  std::string text;
  // ColumnXField is zero-based while columns count from 1; a subtotal in an X-field 22 column gets
  // width plus two blanks whatever its heading.
  if (subtotal && ctx.Setup().ColumnXField.at(static_cast<std::size_t>(column - 1)) == 22) {
    text = blanks(width + 1) + " ";
  } else if (width > 0) {
    // A width of 0 leaves the text empty, so the column takes no room.
    text = blanks(width) + (width == 13 && wideBlankHeading(ctx, column) ? "  " : " ");
  }
  // Both rows get the same blanks so the value and underline rows stay aligned.
  cell(t, 0, column) = text;
  cell(t, 1, column) = text;
}

// The cells of column `column` for `level` (0: the total line).
void buildColumnCells(PrintContext& ctx, int column, int level, int recordCount) {
  const setup::ReportSetup& s = ctx.Setup();
  TotalsState& t = ctx.Totals;
  const bool subtotal = level > 0;
  const char mark = subtotal ? '-' : '=';
  const auto at = static_cast<std::size_t>(column - 1);
  // Built before the hidden check, so the calculated sum is stored even when the column is not
  // shown.
  if (CalcFieldOfColumn(ctx, column) >= 0) {
    // Also for a hidden one: the fields computed from it read its sum.
    CalcFieldTotalCell(ctx, column, level);
  }
  if (ctx.HiddenColumn(column)) {
    // A hidden operand takes no room on the detail line, nor here.
    cell(t, 0, column).clear();
    cell(t, 1, column).clear();
    return;
  }
  // A visible calculated column already got both its cells from CalcFieldTotalCell.
  if (CalcFieldOfColumn(ctx, column) >= 0) return;
  const int width = ctx.ColumnWidth(column);
  // The count column is the highest one: a subtotal shows the group's record count, the total line
  // `recordCount`.
  if (s.CountColumn && column == ctx.HighestColumn()) {
    const int count = subtotal ? t.GroupRecordCount : recordCount;
    cell(t, 0, column) = padLeft(std::to_string(count), 9);
    cell(t, 1, column) = MakeUnderline(cell(t, 0, column), mark);
    return;
  }
  const bool totalled = s.TotalledColumns.at(at);
  const bool twoPart = s.TwoPartColumns.at(at);
  if (!totalled && !twoPart) {
    plainCells(ctx, column, subtotal);
    return;
  }
  const AmountPair pair = subtotal ? t.GroupPairTotals.at(static_cast<std::size_t>(level)).at(static_cast<std::size_t>(column))
                                   : t.GrandPairTotals.at(static_cast<std::size_t>(column));
  // A two-part column sums its first part A; any other column reads the level's plain sum.
  std::int64_t sum = twoPart ? pair.A : levelSum(t, level, column);
  const auto& f = ctx.Run.Format;
  std::string text;
  if (width == 9) {
    if (subtotal) {
      // Subtotals in 9-wide columns show four decimals, not cents.
      text = rightIn(FormatDecimal("##0.0000", sum, 4, f), 9) + " ";
    } else if (twoPart) {
      const std::string ratio = pair.B == 0 ? FormatDecimal(kRatioMask, 0, 2, f)
                                            : FormatRatio(kRatioMask, static_cast<Int128>(pair.A) * 100, pair.B, f);
      text = rightIn(ratio, 9) + " ";
    } else {
      // A 9-wide total that is not two-part shows only blanks, eleven places in all.
      text = rightIn(" ", 9) + " ";
    }
  } else if (width == 12) {
    text = rightIn(FormatCents(kMask12, sum, f), 12) + " ";
  } else if (width == 13) {
    if (twoPart) {
      text = rightIn(twoPartText(ctx, pair, s.ColumnXField.at(at), subtotal), 14);
    } else {
      // A subtotal of a column with a financial range slot in use shows the range total instead of
      // the plain sum.
      if (subtotal && s.FinancialRangeSlots.at(at).InUse()) {
        sum = t.GroupRangeTotals.at(static_cast<std::size_t>(level)).at(static_cast<std::size_t>(column));
      }
      text = rightIn((subtotal ? " " : "") + FormatCents(kMask12, sum, f), 14);
    }
  } else if (width == 14) {
    text = rightIn(" " + FormatCents(kMask14, sum, f), 15);
  } else if (width == 15) {
    text = rightIn(FormatCents(kMask15, sum, f), 16);
  } else if (width > 0) {
    // Widths the set-up does not give amount columns: the nearest pattern,
    // in the column's own room.
    text = rightIn(FormatCents(width < 14 ? kMask12 : kMask15, sum, f), width + 1);
  }
  cell(t, 0, column) = text;
  // The underline follows the text's digits, so its length and position match the value above it.
  cell(t, 1, column) = MakeUnderline(text, mark);
}

// Cell 0 is never joined; the loop also stops early when the row is shorter than HighestColumn.
std::string joinedRow(const PrintContext& ctx, int row) {
  std::string line;
  const auto& cells = ctx.Totals.TotalCells.at(static_cast<std::size_t>(row));
  for (int column = 1; column <= ctx.HighestColumn() && static_cast<std::size_t>(column) < cells.size(); ++column) {
    line += cells.at(static_cast<std::size_t>(column));
  }
  return line;
}

void buildCells(PrintContext& ctx, int level, int recordCount) {
  // Rows get indices 0 through HighestColumn; a negative HighestColumn still leaves one cell.
  const int cells = std::max(ctx.HighestColumn(), 0) + 1;
  for (auto& row : ctx.Totals.TotalCells) {
    if (static_cast<int>(row.size()) < cells) row.resize(static_cast<std::size_t>(cells));
  }
  // Entries may be negative, so abs gives the column; the order counts because a calculated field
  // stores its result into its column's sum, which fields built later read.
  for (int entry : TotalVisitOrder(ctx)) buildColumnCells(ctx, std::abs(entry), level, recordCount);
}

}  // namespace

// Marks every character but blanks and minus signs, then two places left of the first mark: "
// 1,234.00 " becomes ten '=' and a blank, the trailing minus of a negative value staying unmarked.
std::string MakeUnderline(const std::string& text, char mark) {
  std::string under(text.size(), ' ');
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ' ' && text[i] != '-') under[i] = mark;
  }
  const auto first = under.find(mark);
  if (first != std::string::npos) {
    if (first >= 1) under[first - 1] = mark;
    if (first >= 2) under[first - 2] = mark;
  }
  return under;
}

void CalcFieldTotalCell(PrintContext& ctx, int column, int level) {
  column = std::abs(column);
  const int f = CalcFieldOfColumn(ctx, column);
  if (f < 0) return;
  const setup::TCalcFld& field = ctx.Run.Calc.Fields.at(static_cast<std::size_t>(f));
  TotalsState& t = ctx.Totals;
  // Operands outside 1..kColumnCount, including the 0 of a missing operand, add nothing.
  auto sumOf = [&](int k) -> std::int64_t {
    if (k < 1 || k > setup::kColumnCount) return 0;
    return levelSum(t, level, k);
  };
  auto component = [&](std::size_t i) { return i < field.Operands.size() ? field.Operands[i] : 0; };
  const int c1 = component(0);
  const int c2 = component(1);
  // ResultFlag 1 swaps the operand order for differences and ratios.
  const bool swapped = field.ResultFlag == 1;
  const auto& settings = ctx.Run.Format;

  std::string text;
  bool hasValue = true;
  std::int64_t stored = 0;
  switch (field.ResultKind) {
    // Kind 0 copies the first operand's sum, 1 takes a difference, 2 a ratio, 3 adds up to twenty
    // operands until the first 0, and any other kind keeps the column's own sum.
    case 0:
      stored = sumOf(c1);
      break;
    case 1:
      stored = swapped ? sumOf(c2) - sumOf(c1) : sumOf(c1) - sumOf(c2);
      break;
    case 2: {
      const std::int64_t a = swapped ? sumOf(c2) : sumOf(c1);
      const std::int64_t b = swapped ? sumOf(c1) : sumOf(c2);
      // A ratio has a value only once a division succeeds: a zero divisor leaves the cell blank
      // and the column's sum untouched.
      hasValue = false;
      if (b != 0) {
        ExactNumber value = ExactNumber::FromInt(a).DividedBy(ExactNumber::FromInt(b));
        if (field.Option == '1') {
          value = value * ExactNumber::FromInt(100);
          hasValue = true;
        } else if (field.Option == '2') {
          if (a != 0) {
            value = ExactNumber::FromInt(a - b).DividedBy(ExactNumber::FromInt(b)) * ExactNumber::FromInt(100);
            hasValue = true;
          }
        } else {
          hasValue = true;
        }
        if (hasValue) {
          text = value.Format(field.Mask, settings);
          // The stored sum is the value cut by Truncated(2) and narrowed to int64, so later fields
          // read it like the column sums.
          stored = NarrowToInt64(value.Truncated(2));
        }
      }
      break;
    }
    case 3:
      for (std::size_t i = 0; i < 20; ++i) {
        const int k = component(i);
        if (k == 0) break;
        stored += sumOf(k);
      }
      break;
    default:
      stored = sumOf(column);
      break;
  }
  if (field.ResultKind != 2) text = FormatCents(field.Mask, stored, settings);
  // Only a value is written back, so a blank ratio leaves the accumulated sum in place.
  if (hasValue) levelSum(t, level, column) = stored;

  const std::string shown = FormatTexts(field.FormatShort, {hasValue ? text : std::string(" ")});
  // Width minus 3, capped at 11 and never below 0: Width 10 gives 7 marks with a blank on each
  // side.
  const int dashes = std::min(field.Width - 3, 11);
  const std::string under = FormatTexts(field.FormatShort, {" " + std::string(static_cast<std::size_t>(std::max(dashes, 0)), level > 0 ? '-' : '=') + " "});
  // The detail line holds the cell format's text at the left of its column
  // (one place wider than the text): the blank goes after the total, so that
  // its decimal point stands under the detail lines' ones.
  if (!ctx.HiddenColumn(column)) {
    cell(t, 0, column) = shown + " ";
    cell(t, 1, column) = under + " ";
  }
}

void PrintSubtotalLine(PrintContext& ctx, PageCursor& cursor, int breakLevel, bool closing) {
  const setup::ReportSetup& s = ctx.Setup();
  TotalsState& t = ctx.Totals;
  // Levels are capped at kSubtotalLevels; a break above them prints nothing and one below 1 is
  // raised to 1.
  const int levels = std::min(s.SubtotalLevelCount, kSubtotalLevels);
  if (breakLevel > levels) return;
  breakLevel = std::max(breakLevel, 1);
  // After a printed block, a call that is not closing only emits the pending underline and a blank
  // line, then returns without totals.
  if (!closing && t.SubtotalsPending) {
    EmitGridLine(ctx, cursor, t.PendingUnderline, 0);
    EmitLine(ctx, cursor, "", 0);
    t.SubtotalsPending = false;
    return;
  }
  t.SubtotalsPending = true;
  // Room for one line per level plus four.
  EnsureRoom(ctx, cursor, levels - breakLevel + 4);

  const std::vector<BreakField> fields = BreakFields(ctx);
  int lastSlot = -1;
  // lastSlot ends as the index of the last sort slot in use, stopping at the first slot with
  // neither caption nor field.
  for (int i = 0; i < setup::kSortSlotCount; ++i) {
    const setup::SortSlot& slot = s.SortSlots.at(static_cast<std::size_t>(i));
    if (slot.Caption.empty() && slot.FieldIndex < 0) break;
    lastSlot = i;
  }
  t.PendingUnderline.clear();
  bool printed = false;
  // Levels go from the innermost (highest) down to the break level, each preceded by the
  // underline.
  for (int level = levels; level >= breakLevel; --level) {
    if (level <= static_cast<int>(fields.size())) {
      const BreakField& field = fields.at(static_cast<std::size_t>(level - 1));
      // The period field that is the last sort field already shows its totals as detail.
      if (field.PeriodField && s.HideDetailGrouping && field.Slot == lastSlot) continue;
    }
    buildCells(ctx, level, 0);
    const std::string line = joinedRow(ctx, 0);
    // The underline taken from the first level with one is reused for every later level.
    if (isBlank(t.PendingUnderline)) t.PendingUnderline = joinedRow(ctx, 1);
    EmitGridLine(ctx, cursor, t.PendingUnderline, 0);
    EmitGridLine(ctx, cursor, line, 0);
    printed = true;
  }
  if (!printed) return;
  t.IncludedRowsInGroup = 0;
  // Only the levels that printed, from breakLevel inward, are zeroed; outer levels keep
  // accumulating.
  for (int level = breakLevel; level <= levels; ++level) {
    for (int entry : TotalVisitOrder(ctx)) {
      const auto column = static_cast<std::size_t>(std::abs(entry));
      t.GroupTotals.at(static_cast<std::size_t>(level)).at(column) = 0;
      t.GroupPairTotals.at(static_cast<std::size_t>(level)).at(column) = AmountPair{};
      t.GroupRangeTotals.at(static_cast<std::size_t>(level)).at(column) = 0;
    }
  }
  if (s.CountColumn) t.GroupRecordCount = t.PreparedGroupRecordCount;
}

void PrintTotalLine(PrintContext& ctx, PageCursor& cursor, int recordCount, bool withGroupLine) {
  EnsureRoom(ctx, cursor, 3);
  buildCells(ctx, 0, recordCount);
  const std::string line = joinedRow(ctx, 0);
  const std::string under = joinedRow(ctx, 1);
  // With nothing totalled the underline is blank and no total line is printed.
  if (isBlank(under)) return;
  std::string dashes = under;
  std::replace(dashes.begin(), dashes.end(), '=', '-');
  if (withGroupLine) {
    EmitGridLine(ctx, cursor, dashes, 0);
    // Records in the group are RecordsPrinted - GroupRecordMark + 1, e.g. 40 - 31 + 1 = 10.
    EmitLine(ctx, cursor, "Total records this group:  " + std::to_string(ctx.RecordsPrinted - ctx.GroupRecordMark + 1), 0);
    EmitLine(ctx, cursor, "", 0);
  }
  // Above the top line (Y 0) the cursor moves up one line instead of printing dashes; a negative Y
  // does neither.
  if (cursor.Y() > 0) {
    EmitGridLine(ctx, cursor, dashes, 0);
  } else if (cursor.Y() == 0) {
    cursor.Up(ctx.Metrics.LineHeight);
  }
  EmitGridLine(ctx, cursor, line, 0);
  EmitGridLine(ctx, cursor, under, 0);
}

void PrintGroupTotals(PrintContext& ctx, PageCursor& cursor, int recordCount, int level) {
  const setup::ReportSetup& s = ctx.Setup();
  cursor.ReportEnded();
  // The report's last group closes at every level.
  if (s.SubtotalLevelCount > 0 && ctx.Totals.IncludedRowsInGroup != 0) PrintSubtotalLine(ctx, cursor, std::max(level, 1), true);
  if (HasTotalledColumns(ctx) || s.CountColumn) {
    // Totals are accumulated before the total line is built from them.
    AccumulateTotals(ctx);
    PrintTotalLine(ctx, cursor, recordCount, s.PaginateOnBreak);
  } else if (s.PaginateOnBreak) {
    // Without totalled or count columns only the group count line and one blank line are written.
    EmitLine(ctx, cursor, "Total records this group:  " + std::to_string(ctx.RecordsPrinted - ctx.GroupRecordMark + 1), 1);
  }
}

}  // namespace kestrun::output
