// Value parsing and formatting of the print engine.
#include "kestrun/output/value_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "common/delphi_format.h"
#include "kestrun/output/group_totals.h"
#include "kestrun/output/line_format.h"

namespace kestrun::output {
namespace {

// Month abbreviations in calendar order; PeriodLabel picks entry m - 1 for a month number m from 1
// to 12.
constexpr std::array<const char*, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Strips only space characters, not tabs, from both ends; an empty or all-blank text gives "".
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string rightTrimmed(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A 1-based substring: `from` 1 is the first character. A `from` past the end gives "", and so
// does a `from` of 0 or less, because from - 1 wraps to a huge index.
std::string part(const std::string& text, int from, int count) {
  const auto at = static_cast<std::size_t>(from - 1);
  return at < text.size() ? text.substr(at, static_cast<std::size_t>(count)) : std::string();
}

// The calculated fields are computed on line 1, except while the first pass
// of a report sorted on totals collects records and no calculated field sorts.
bool evaluatesCalcFields(const PrintContext& ctx) {
  // With SecondPass set, the fields are evaluated only when at least one calculated field has a
  // SortOrder above zero.
  if (!ctx.Run.Calc.HasCalcFields) return false;
  if (!ctx.SecondPass) return true;
  for (const setup::TCalcFld& field : ctx.Run.Calc.Fields) {
    if (field.SortOrder > 0) return true;
  }
  return false;
}

// The tolerance used both for near-zero divisors and for the slack around range limits.
ExactNumber hundredth() { return ExactNumber::FromUnits(5, 5); }  // 0.00005

// One calculated field's value for the record; false when it has none.
bool calcValue(const PrintContext& ctx, const setup::TCalcFld& field, ExactNumber& value) {
  // Operands past the stored list read as 0, and column 0 reads as the number zero, so unused
  // operand slots add nothing.
  auto component = [&](std::size_t i) { return i < field.Operands.size() ? field.Operands[i] : 0; };
  auto number = [&](int column) { return column == 0 ? ExactNumber() : CellNumber(ctx, column); };
  // A ResultFlag of 1 reverses the operand order of a difference or a ratio.
  const bool swapped = field.ResultFlag == 1;
  value = ExactNumber();
  // Kind 0 copies one column, 1 subtracts, 2 divides, 3 sums, and any other kind multiplies.
  switch (field.ResultKind) {
    case 0:
      value = number(component(0));
      return true;
    case 1:
      value = swapped ? number(component(1)) - number(component(0)) : number(component(0)) - number(component(1));
      return true;
    case 2: {
      const ExactNumber a = swapped ? number(component(1)) : number(component(0));
      const ExactNumber b = swapped ? number(component(0)) : number(component(1));
      // A divisor within the tolerance of zero gives no value, so the cell is left as it was and
      // no division takes place; for example, b = 0.00003 returns false.
      if (b.Abs().Compare(hundredth()) <= 0) return false;
      // Option '1' is a percentage: a = 50 and b = 200 give 25. Option '2' is a percentage change
      // that also needs a non-negligible a: a = 150 and b = 100 give 50.
      if (field.Option == '1') {
        value = a.DividedBy(b) * ExactNumber::FromInt(100);
      } else if (field.Option == '2') {
        if (a.Abs().Compare(hundredth()) <= 0) return false;
        value = (a - b).DividedBy(b) * ExactNumber::FromInt(100);
      } else {
        value = a.DividedBy(b);
      }
      return true;
    }
    case 3:
      // The sum stops at the first empty operand slot or after 20 operands, whichever comes first.
      for (std::size_t i = 0; i < 20 && component(i) != 0; ++i) value = value + number(component(i));
      return true;
    default: {
      value = ExactNumber::FromInt(1);
      bool any = false;
      for (std::size_t i = 0; i < 20 && component(i) != 0; ++i) {
        value = value * number(component(i));
        any = true;
      }
      // A product with no operands is zero, not the starting 1.
      if (!any) value = ExactNumber();
      return true;
    }
  }
}

// The range of a calculated field against its value (or its missing value).
bool calcRangeExcludes(const setup::TCalcFld& field, bool hasValue, const ExactNumber& value) {
  // Only SortLetter 'I' or 'E' with a non-empty RangeFrom applies a range. A record with no value
  // is dropped under 'I' and kept under 'E'.
  const char kind = field.SortLetter;
  if (field.RangeFrom.empty() || (kind != 'I' && kind != 'E')) return false;
  if (!hasValue) return kind == 'I';
  // The value as "%12.2f" shows it, against the limits with half a ten-thousandth of room.
  const ExactNumber shown = ExactNumber::FromUnits(value.RoundedHalfAway(2), 2);
  auto from = ExactNumber::Parse(field.RangeFrom, '.');
  auto to = ExactNumber::Parse(field.RangeTo, '.');
  if (!from || !to) throw std::runtime_error("The range of calculated field " + field.Name + " is not a number.");
  // Under 'I', with limits 10 and 20, the value 9.99 is outside the widened range [9.99995,
  // 20.00005] and is dropped, while 10.00 is kept.
  if (kind == 'I') {
    return shown.Compare(*from - hundredth()) < 0 || shown.Compare(*to + hundredth()) > 0;
  }
  // Under 'E' only values strictly inside the narrowed range are dropped: with limits 10 and 20,
  // 15 is dropped and 10 is kept.
  return (*from + hundredth()).Compare(shown) < 0 && shown.Compare(*to - hundredth()) < 0;
}

void evaluateCalcFields(PrintContext& ctx, bool& nonZero, bool& excluded) {
  const auto& fields = ctx.Run.Calc.Fields;
  for (int entry : TotalVisitOrder(ctx)) {
    if (excluded) return;
    if (entry >= 0) continue;
    const int column = -entry;
    const int f = CalcFieldOfColumn(ctx, column);
    if (f < 0) continue;
    const setup::TCalcFld& field = fields.at(static_cast<std::size_t>(f));
    ExactNumber value;
    const bool hasValue = calcValue(ctx, field, value);
    // Product values, truncated to two decimals, are queued rather than totalled, because the
    // record may still be left out.
    if (hasValue && field.ResultKind == 4) {
      // Added to the totals once the record is printed (PrintRecord).
      ctx.PendingProducts.emplace_back(column, NarrowToInt64(value.Truncated(2)));
    }
    // Ranges exclude records only while SecondPass is unset.
    if (!ctx.SecondPass && calcRangeExcludes(field, hasValue, value)) excluded = true;
    if (excluded) return;
    // Only a visible column whose value exceeds 0.000001 in magnitude makes the record count as
    // non-zero.
    if (value.Abs().Compare(ExactNumber::FromUnits(1, 6)) > 0 && !ctx.HiddenColumn(column)) nonZero = true;
    ctx.RowBuffer.at(column, 1) = FormatTexts(field.FormatShort, {value.Format(field.Mask, ctx.Run.Format)});
  }
}

// --- Mailing labels --------------------------------------------------------------------------

class LabelWriter {
 public:
  // Clears every line. Slot 0 is never written, so lines are numbered from 1, and adds beyond the
  // last slot are silently dropped.
  explicit LabelWriter(LabelLines& lines) : m_lines(lines) { m_lines.fill(std::string()); }
  void add(const std::string& text) {
    if (m_used + 1 < static_cast<int>(m_lines.size())) m_lines.at(static_cast<std::size_t>(++m_used)) = text;
  }
  // Does nothing when no line has been written yet.
  void appendToLast(const std::string& text) {
    if (m_used > 0) m_lines.at(static_cast<std::size_t>(m_used)) += text;
  }
  int used() const { return m_used; }

 private:
  LabelLines& m_lines;
  int m_used = 0;
};

struct LabelTexts {
  std::string First, Last, Name, Second, Address1, Address2, City, State, Phone1, Phone2;
  bool UseNameLine = false;  // a case address: the record's full name
};

// Lines are added in a fixed order and blank parts are skipped. Without a last name there is no
// name line, even if a first name exists.
void writeLabel(LabelWriter& out, const LabelTexts& t) {
  if (t.UseNameLine) {
    if (!t.Name.empty()) out.add(t.Name);
  } else if (!t.Last.empty()) {
    if (t.First.empty()) {
      out.add(t.Last);
    } else if (t.First.size() + t.Last.size() + 1 < 61) {
      out.add(t.First + " " + t.Last);
    } else {
      const auto keep = static_cast<std::size_t>(std::max(59 - static_cast<int>(t.Last.size()), 0));
      out.add(t.First.substr(0, keep) + " " + t.Last);
    }
  }
  for (const std::string* line : {&t.Second, &t.Address1, &t.Address2}) {
    if (!line->empty()) out.add(*line);
  }
  std::string state = t.State;
  if (!state.empty()) FormatStateZip(state);
  if (!t.City.empty() && !state.empty()) {
    out.add(t.City + "  " + state);
  } else if (!t.City.empty()) {
    out.add(t.City);
  } else if (!state.empty()) {
    out.add(state);
  }
  if (!t.Phone1.empty()) out.add(t.Phone1);
  if (!t.Phone2.empty()) {
    // A seventh line would not fit the label: phone 2 follows phone 1.
    if (out.used() < 6) {
      out.add(t.Phone2);
    } else if (!t.Phone1.empty()) {
      out.appendToLast("  " + t.Phone2);
    }
  }
}

// Writes label slot NextLabel, growing LabelBuffer so the slot exists, then advances the slot.
// Slot 0 is never filled.
void formatLabel(PrintContext& ctx, bool clientAddress) {
  if (ctx.NextLabel < 1) ctx.NextLabel = 1;
  if (static_cast<int>(ctx.LabelBuffer.size()) < ctx.NextLabel + 1) {
    ctx.LabelBuffer.resize(static_cast<std::size_t>(ctx.NextLabel) + 1);
  }
  LabelWriter out(ctx.LabelBuffer.at(static_cast<std::size_t>(ctx.NextLabel)));
  // A label field whose cell has no column or line reads as "".
  auto field = [&](int n) -> std::string {
    const setup::CellPosition& cell = ctx.LabelFields.Field(n);
    if (cell.Column < 1 || cell.Line < 1) return "";
    return trimmed(ctx.RowBuffer.at(cell.Column, cell.Line));
  };
  LabelTexts t;
  // Label fields come from the row cells for a client address or when there is no case address.
  // Otherwise they come from the case address record, whose full name is printed only if a
  // first-name or last-name cell is placed.
  if (clientAddress || !ctx.CurrentAddress) {
    t.First = field(2);
    t.Last = field(3);
    t.Second = field(4);
    t.Address1 = field(5);
    t.Address2 = field(6);
    t.City = field(7);
    t.State = field(8);
    t.Phone1 = field(9);
    t.Phone2 = field(10);
  } else {
    const CaseAddressRecord& a = *ctx.CurrentAddress;
    const bool namePrinted = ctx.LabelFields.Field(2).Column > 0 || ctx.LabelFields.Field(3).Column > 0;
    t.UseNameLine = true;
    t.Name = namePrinted ? trimmed(a.FullName) : "";
    t.Second = trimmed(a.SecondNameLine);
    t.Address1 = trimmed(a.AddLine1);
    t.Address2 = trimmed(a.AddLine2);
    t.City = rightTrimmed(trimmed(a.City));
    t.State = trimmed(a.StateZip);
    t.Phone1 = trimmed(a.Phone1);
    t.Phone2 = trimmed(a.Phone2);
  }
  writeLabel(out, t);
  ++ctx.NextLabel;
}

}  // namespace

// Removes the run's thousands separator, so "1,234.50" reads as "1234.50" when that separator is
// ','.
std::string CellNumberText(const PrintContext& ctx, int column) {
  std::string text = ctx.RowBuffer.at(column, 1);
  text.erase(std::remove(text.begin(), text.end(), ctx.Run.Format.thousandSeparator), text.end());
  if (trimmed(text).empty()) return "0";
  return text;
}

// Only the last two characters are searched: "12.50- " becomes "-12.50". A leading minus is left
// as it is.
void MoveTrailingMinus(std::string& text) {
  const std::size_t from = text.size() >= 2 ? text.size() - 2 : 0;
  const auto minus = text.find('-', from);
  if (minus == std::string::npos) return;
  text.erase(minus, 1);
  text = "-" + trimmed(text);
}

ExactNumber CellNumber(const PrintContext& ctx, int column) {
  std::string text = CellNumberText(ctx, column);
  MoveTrailingMinus(text);
  // Parses with the run's decimal separator. Failing text throws with the column number.
  auto number = ExactNumber::Parse(trimmed(text), ctx.Run.Format.decimalSeparator);
  if (!number) {
    throw std::runtime_error("'" + trimmed(text) + "' is not a valid floating point value (column " +
                             std::to_string(column) + ").");
  }
  return *number;
}

// Unlike CellNumberText, this always removes ',' and always uses '.' as the decimal point,
// whatever the run's format is. Blank text gives 0.
std::optional<std::int64_t> AmountTextCents(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  MoveTrailingMinus(text);
  const std::string value = trimmed(text);
  if (value.empty()) return 0;
  return vexo::common::ParseScaled(value, 2, '.');
}

// "CA90210" gets two blanks inserted and becomes "CA  90210". "CA 90210 1234" gets one blank
// inserted and its blank before the extension turned into "-", giving "CA  90210-1234". The length
// checks stop the insertions from growing a long text.
void FormatStateZip(std::string& text) {
  auto at = [&](int position) { return position <= static_cast<int>(text.size()) ? text[static_cast<std::size_t>(position - 1)] : '\0'; };
  auto length = [&] { return static_cast<int>(text.size()); };
  if (length() < 7) return;
  if (length() < 29 && isDigit(at(3))) text.insert(2, "  ");
  if (length() < 30 && at(3) == ' ' && at(4) != ' ') text.insert(3, " ");
  if (length() < 9 || at(3) != ' ' || at(4) != ' ') return;
  for (int p = 5; p <= 9; ++p) {
    if (!isDigit(at(p))) return;
  }
  if (length() >= 13) {
    if (at(10) == ' ' && isDigit(at(11))) {
      text[9] = '-';
    } else if (isDigit(at(10)) && length() < 30) {
      text.insert(9, "-");
    }
  }
}

void SplitNameCells(PrintContext& ctx, RowTable& row) {
  const setup::CellPosition& firstCell = ctx.LabelFields.Field(2);
  const setup::CellPosition& lastCell = ctx.LabelFields.Field(3);
  if (firstCell.Column < 1 || lastCell.Column < 1) return;
  std::string& first = row.at(firstCell.Column, std::max(firstCell.Line, 1));
  std::string& last = row.at(lastCell.Column, std::max(lastCell.Line, 1));
  const int firstWidth = ctx.ColumnWidth(firstCell.Column);
  const auto lastWidth = static_cast<std::size_t>(std::max(ctx.ColumnWidth(lastCell.Column), 0));
  auto from = [&](int position) {
    const auto at = static_cast<std::size_t>(std::max(position - 1, 0));
    return at < last.size() ? last.substr(at, lastWidth) : std::string();
  };
  // With a blank first name, the first width + 1 characters go to the first cell and the text from
  // width + 2 onward, up to the last cell's width, goes to the last cell.
  if (trimmed(first).empty()) {
    first = last.substr(0, static_cast<std::size_t>(std::max(firstWidth + 1, 0)));
    last = from(firstWidth + 2);
    return;
  }
  const std::string name = trimmed(first);
  // A first name longer than its cell's width leaves both cells unchanged.
  const int n = firstWidth - static_cast<int>(name.size());
  if (n >= 0) {
    first = last.substr(0, static_cast<std::size_t>(n + 1)) + " " + name;
    last = from(n + 2);
  }
}

std::string PeriodLabel(const PrintContext& ctx, const std::string& dateText) {
  if (trimmed(dateText).empty()) return "";
  // The month is read at position 4 when MonthPosition is 4, otherwise at position 1. The
  // two-digit year is at positions 7 and 8, and a year below "80" is taken as 20xx.
  const int monthAt = ctx.Run.Control.MonthPosition == 4 ? 4 : 1;
  const std::string month = part(dateText, monthAt, 2);
  const std::string year = part(dateText, 7, 2);
  const std::string century = year < "80" ? " 20" : " 19";
  // For "03/15/24" the result is "Mar 2024" under GroupPeriod 0, "Q1  2024" under 1 and "2024"
  // under any other value.
  switch (ctx.Setup().GroupPeriod) {
    case 0: {
      const int m = (month.size() == 2 && isDigit(month[0]) && isDigit(month[1])) ? std::stoi(month) : 0;
      const std::string name = (m >= 1 && m <= 12) ? kShortMonths.at(static_cast<std::size_t>(m - 1)) : "";
      return name + century + year;
    }
    case 1: {
      static const std::string kMonths = "01 02 03 04 05 06 07 08 09 10 11 12";
      const auto at = month.size() == 2 ? kMonths.find(month) : std::string::npos;
      // The month's offset in kMonths sets the quarter: "04" is at 9, and (9 + 1) / 9 + 1 gives 2.
      // "12" is at 33, giving 4.
      const int quarter = at == std::string::npos ? 0 : static_cast<int>((at + 1) / 9) + 1;
      return "Q" + std::to_string(quarter) + " " + century + year;
    }
    default:
      return century.substr(1) + year;
  }
}

void FormatFieldValue(PrintContext& ctx, std::string& text, int line, int /*breakLevel*/, bool /*subtotalsFirst*/,
                      bool& nonZero, bool& excluded) {
  if (ctx.Run.Comm.MailLabels) {
    excluded = false;
    if (line == 1) formatLabel(ctx, text == "C");
    return;
  }
  excluded = false;
  const setup::ReportSetup& s = ctx.Setup();
  if (line == 1 && evaluatesCalcFields(ctx)) {
    evaluateCalcFields(ctx, nonZero, excluded);
    if (excluded) return;
  }
  if (line == 1) {
    for (int column = 1; column <= setup::kColumnCount; ++column) {
      if (!s.TotalledColumns.at(static_cast<std::size_t>(column - 1))) continue;
      const int width = ctx.ColumnWidth(column);
      std::string& cell = ctx.RowBuffer.at(column, 1);
      // An overflowing totalled cell is replaced by asterisks: width 6 with "1,234,567" becomes
      // "******".
      if (width > 0 && static_cast<int>(WithoutBlanks(cell).size()) > width) cell = std::string(static_cast<std::size_t>(width), '*');
    }
    if (s.HideDetailGrouping && s.DateGroupEntry >= 0 && s.DateGroupEntry < setup::kRunFieldCount) {
      const setup::TVEXODat& field = s.RunFields.at(static_cast<std::size_t>(s.DateGroupEntry));
      if (field.PrintColumn >= 1) {
        std::string& cell = ctx.RowBuffer.at(field.PrintColumn, std::max(field.PrintLine, 1));
        // Under a hidden date grouping, a record without a date is excluded; otherwise the date
        // cell is replaced by its period label.
        if (trimmed(cell).empty()) {
          excluded = true;
          return;
        }
        cell = PeriodLabel(ctx, cell);
      }
    }
  }
  FormatRowLineInto(text, ctx.Layout.LineFormat, ctx.RowBuffer, line);
}

bool EvaluateCalculatedFields(PrintContext& ctx, bool& nonZero) {
  // When calculated fields do not apply, returns true without touching the row.
  if (!evaluatesCalcFields(ctx)) return true;
  bool excluded = false;
  evaluateCalcFields(ctx, nonZero, excluded);
  return !excluded;
}

void ApplyPendingProducts(PrintContext& ctx) {
  TotalsState& t = ctx.Totals;
  // Each queued product is added to the grand total and to group levels 1 up to the smaller of
  // SubtotalLevelCount and kSubtotalLevels. Clearing the queue afterwards keeps a record's
  // products from being added twice.
  const int levels = std::min(ctx.Setup().SubtotalLevelCount, kSubtotalLevels);
  for (const auto& [column, value] : ctx.PendingProducts) {
    t.GrandTotals.at(static_cast<std::size_t>(column)) += value;
    for (int level = 1; level <= levels; ++level) {
      t.GroupTotals.at(static_cast<std::size_t>(level)).at(static_cast<std::size_t>(column)) += value;
    }
  }
  ctx.PendingProducts.clear();
}

}  // namespace kestrun::output
