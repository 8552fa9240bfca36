// Reads calculated fields from their definition records and orders them for
// evaluation.
#include "kestrun/setup/calc_fields.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "common/delphi_format.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::setup {

namespace {

// Reads the 1-based columns first..last of the record and parses them as an integer. The message
// names the field code and the raw text, so a bad definition record can be traced.
int numberAt(const std::string& record, int first, int last, const char* what, const std::string& code) {
  std::string text = ColumnsOf(record, first, last);
  auto value = ToInteger(text);
  if (!value) {
    throw std::runtime_error("The " + std::string(what) + " \"" + text + "\" of calculated field " + code +
                             " is not a number.");
  }
  return *value;
}

// Same as numberAt, but the value must also be a report column from 1 to kColumnCount.
int columnAt(const std::string& record, int first, int last, const char* what, const std::string& code) {
  int column = numberAt(record, first, last, what, code);
  if (column < 1 || column > kColumnCount) {
    throw std::runtime_error("The " + std::string(what) + " " + std::to_string(column) + " of calculated field " +
                             code + " is not a column of the report (1-26).");
  }
  return column;
}

// "%12.2f" of a range text read as a number (the run's decimal separator is ".").
std::string rangeNumber(const std::string& text, const std::string& code) {
  // The parsed value is in hundredths. For example, 1250 becomes "12.50", left-padded to 12
  // characters, and -5 becomes "-0.05".
  auto cents = vexo::common::ParseScaled(Trimmed(text), 2, '.');
  if (!cents) {
    throw std::runtime_error("The range value \"" + Trimmed(text) + "\" of calculated field " + code +
                             " is not a number.");
  }
  std::int64_t v = *cents;
  bool negative = v < 0;
  // Negating through the unsigned type keeps the most negative int64 from overflowing when its
  // magnitude is taken.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char digits[40];
  std::snprintf(digits, sizeof digits, "%s%llu.%02llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
  return vexo::common::padLeft(digits, 12);
}

// Pads to the column width plus one, matching FormatShort. A negative width pads to nothing.
std::string formatShort(const TCalcFld& field, const std::string& text) {
  return vexo::common::padLeft(text, static_cast<std::size_t>(std::max(0, field.Width + 1)));
}

// Splits a long name at a blank near its middle into two heading lines.
void buildHeading(TCalcFld& field) {
  const std::string& name = field.Name;
  const int length = static_cast<int>(name.size());
  if (length > field.Width - 3) {
    const int middle = length / 2;
    int at = 0;
    for (int i = middle; i <= middle + 7 && i <= length && at == 0; ++i) {
      if (CharAt(name, i) == ' ') at = i;
    }
    for (int i = middle; i >= middle - 7 && i >= 1 && at == 0; --i) {
      if (CharAt(name, i) == ' ') at = i;
    }
    if (at > 0) {
      field.HeadingLines[0] = formatShort(field, ColumnsOf(name, 1, at - 1));
      field.HeadingLines[1] = formatShort(field, ColumnsOf(name, at + 1, length));
      return;
    }
  }
  field.HeadingLines[1] = formatShort(field, Trimmed(name));
}

}  // namespace

// Builds a positive section and a trailing-minus negative section. Width minus decimals equal to 2
// gets a fixed all-decimal mask.
std::string BuildCalcMask(int width, int decimals, char option) {
  if (width - decimals == 2) return ".0000 ;.0000-";
  std::string decimal = decimals > 0 ? "." + std::string(static_cast<std::size_t>(decimals), '0') : "";
  // The whole part is width - decimals - 3 '#' signs and a final '0'. For example, width 10 with 2
  // decimals gives "#####0".
  std::string whole(static_cast<std::size_t>(std::max(0, width - decimals - 3)), '#');
  whole += '0';
  // A comma replaces every fourth character from the right, so the whole part keeps its length.
  // "#####0" becomes "##,##0" and the mask is "##,##0.00 ;##,##0.00-". With width 8, ",##0" loses
  // its leading comma and becomes "##0".
  if (whole.size() >= 4 && decimals < 3 && option != '1' && option != '2') {
    for (std::size_t fromRight = 4; fromRight <= whole.size(); fromRight += 4) {
      whole[whole.size() - fromRight] = ',';
    }
    if (whole.front() == ',') whole.erase(0, 1);
  }
  return whole + decimal + " ;" + whole + decimal + "-";
}

// Message for two calculated fields that use each other; x is reported as using y.
std::string CircularReferenceText(const std::string& x, const std::string& y) {
  return "\r\rCircular reference error:  The calculated field " + x + " depends on the " + " calculated field " +
         y + " to calculate its value, " + " but " + y + " itself depends on the value of " + x + "." +
         "\r\rYour report must be redesigned.";
}

// `first` and `second` are the field's two definition records. The Cases family reads its sort and
// range columns at other positions than the other families.
void ReadCalculatedField(RunState& state, const std::string& first, const std::string& second) {
  const bool cases = state.Line.FamilyLetter == ReportFamily::Cases;
  CalcFieldTable& calc = state.Calc;
  ReportSetup& setup = state.Setup;
  const std::string code = ColumnsOf(first, 8, 10);
  if (calc.CalcFieldCount() >= kMaxCalcFields) {
    throw std::runtime_error("The report holds more than " + std::to_string(kMaxCalcFields) +
                             " calculated fields.");
  }

  // 1. The entry and its column.
  TCalcFld field;
  field.Code = code;
  field.Column = columnAt(first, 12, 13, "column", code);
  // A negative column-table entry marks a column already taken by a calculated field, so a second
  // field on that column is refused.
  if (calc.ColumnTable.at(static_cast<std::size_t>(field.Column - 1)).Column < 0) {
    throw std::runtime_error("Two calculated fields share column " + std::to_string(field.Column) + ".");
  }
  calc.Fields.push_back(field);
  calc.HasCalcFields = true;
  // The new field's 1-based number, used for its sort slot and the range slot's field index.
  const int number = calc.CalcFieldCount();
  TCalcFld& entry = calc.Fields.back();
  setup.MaxColumn = std::max(setup.MaxColumn, entry.Column);
  calc.ColumnTable.at(static_cast<std::size_t>(entry.Column - 1)).Column = -entry.Column;

  // 2. A calculated sort.
  const int sortAt = cases ? 29 : 41;
  std::string sortText = ColumnsOf(first, sortAt, sortAt);
  entry.SortOrder = Trimmed(sortText).empty() ? 0 : numberAt(first, sortAt, sortAt, "sort order", code);
  if (entry.SortOrder < 0 || entry.SortOrder > kSortSlotCount) {
    throw std::runtime_error("The sort order " + std::to_string(entry.SortOrder) + " of calculated field " + code +
                             " is not a sort level (1-5).");
  }
  if (entry.SortOrder > 0) {
    ++setup.SortFieldCount;
    // The sort slot at the field's level refers to calculated field `number` under the letter "z".
    setup.SortSlots.at(static_cast<std::size_t>(entry.SortOrder - 1)) = SortSlot{"z", number, 0, ' '};
  }

  // 3. The range kind and texts of the first record.
  entry.SortLetter = CharAt(first, cases ? 31 : 43);
  // The from and to texts are 20 columns each and stay raw until step 5 normalises them.
  entry.RangeFrom = Trimmed(cases ? ColumnsOf(first, 32, 51) : ColumnsOf(first, 44, 63));
  entry.RangeTo = Trimmed(cases ? ColumnsOf(first, 52, 71) : ColumnsOf(first, 64, 83));

  // 4. The second record.
  entry.Name = Trimmed(ColumnsOf(second, 11, 46) + ColumnsOf(first, 16, 27));
  entry.Decimals = numberAt(second, 47, 47, "decimal places", code);
  char kind = CharAt(second, 48);
  // The action digit sets ResultKind, and for 2, 3, 5 and 6 also ResultFlag. Digits 0 and 1 both
  // give kind 3.
  switch (kind) {
    case '0': case '1': entry.ResultKind = 3; break;
    case '2': entry.ResultKind = 1; entry.ResultFlag = 0; break;
    case '3': entry.ResultKind = 1; entry.ResultFlag = 1; break;
    case '4': entry.ResultKind = 4; break;
    case '5': entry.ResultKind = 2; entry.ResultFlag = 0; break;
    case '6': entry.ResultKind = 2; entry.ResultFlag = 1; break;
    default:
      throw std::runtime_error("The action \"" + std::string(1, kind) + "\" of calculated field " + code +
                               " is not a number.");
  }
  entry.Option = CharAt(second, 49);
  entry.Width = numberAt(second, 68, 69, "width", code);
  if (entry.Width < 1) {
    throw std::runtime_error("The width " + std::to_string(entry.Width) + " of calculated field " + code +
                             " is not a column width.");
  }
  // The report column is one wider than the field, the same width FormatShort pads to.
  setup.ColumnWidths.at(static_cast<std::size_t>(entry.Column - 1)) = entry.Width + 1;
  entry.Mask = BuildCalcMask(entry.Width, entry.Decimals, entry.Option);
  entry.FormatShort = "%" + std::to_string(entry.Width + 1) + "s";
  entry.FormatLong = "%" + std::to_string(entry.Width + 2) + "s";

  // 5. A range takes the first empty range slot.
  if (!entry.RangeFrom.empty()) {
    entry.RangeFrom = rangeNumber(entry.RangeFrom, code);
    entry.RangeTo = rangeNumber(entry.RangeTo, code);
    for (RangeSlot& slot : state.Comm.RangeSlots) {
      if (!slot.Code.empty()) continue;
      slot.Code = code;
      slot.Caption = entry.Name + " (column " + std::to_string(entry.Column) + ") ";
      slot.FromText = entry.RangeFrom;
      slot.ToText = entry.RangeTo;
      slot.Kind = entry.SortLetter;
      slot.FieldIndexText = std::to_string(number);
      break;
    }
  }

  // 6. The heading.
  buildHeading(entry);

  // 7. The operand columns.
  std::string operands = Trimmed(ColumnsOf(second, 50, 67));
  for (std::size_t at = 0; at + 3 <= operands.size(); at += 3) {
    std::string columnText = operands.substr(at, 2);
    auto column = ToInteger(columnText);
    if (!column) {
      throw std::runtime_error("The component column \"" + columnText + "\" of calculated field " + code +
                               " is not a number.");
    }
    if (*column == 0) break;
    if (*column < 1 || *column > kColumnCount) {
      throw std::runtime_error("The component column " + std::to_string(*column) + " of calculated field " +
                               code + " is not a column of the report (1-26).");
    }
    entry.Operands.push_back(*column);
    if (operands[at + 2] == 'N') calc.HiddenOperand.at(static_cast<std::size_t>(*column - 1)) = true;
  }
}

// A field is ready once every calculated field whose column it uses has been placed. Columns
// computed by no calculated field impose no order.
void OrderCalculatedFields(RunState& state) {
  CalcFieldTable& calc = state.Calc;
  const int count = calc.CalcFieldCount();
  // The calculated field (1-based) that computes each column, 0 for none.
  std::array<int, kColumnCount + 1> byColumn{};
  for (int f = 1; f <= count; ++f) {
    byColumn.at(static_cast<std::size_t>(calc.Fields[static_cast<std::size_t>(f - 1)].Column)) = f;
  }
  auto uses = [&](int f) {
    std::vector<int> used;
    for (int column : calc.Fields[static_cast<std::size_t>(f - 1)].Operands) {
      int other = byColumn.at(static_cast<std::size_t>(column));
      if (other != 0) used.push_back(other);
    }
    return used;
  };

  std::vector<int> order;
  std::vector<bool> placed(static_cast<std::size_t>(count) + 1, false);
  // The first pass takes fields that use no calculated field, in field-number order.
  for (int f = 1; f <= count; ++f) {
    if (uses(f).empty()) {
      order.push_back(f);
      placed[static_cast<std::size_t>(f)] = true;
    }
  }
  // Each round places the lowest-numbered ready field and starts over. It ends when all fields are
  // placed, none is ready, or 1000 rounds have passed. For example, if field 1 uses field 2's
  // column, the first pass gives [2] and round one gives [2, 1].
  for (int round = 0; round < 1000 && static_cast<int>(order.size()) < count; ++round) {
    bool progress = false;
    for (int f = 1; f <= count; ++f) {
      if (placed[static_cast<std::size_t>(f)]) continue;
      auto used = uses(f);
      bool ready = std::all_of(used.begin(), used.end(), [&](int u) { return placed[static_cast<std::size_t>(u)]; });
      if (ready) {
        order.push_back(f);
        placed[static_cast<std::size_t>(f)] = true;
        progress = true;
        break;
      }
    }
    if (!progress) break;
  }

  if (static_cast<int>(order.size()) < count) {
    // Some fields wait on each other: find a circle among them (a field
    // that waits only on a circle is not itself the fault) and name the
    // first field of it with the field it uses.
    std::vector<int> state_(static_cast<std::size_t>(count) + 1, 0);  // 0 new, 1 on path, 2 done
    std::vector<int> path;
    // Depth-first walk over the uses relation. A field found again while still on the path closes
    // a circle. x is that field and y the path's next field, which x uses. A field that uses
    // itself gives x == y.
    std::function<bool(int, int&, int&)> visit = [&](int f, int& x, int& y) {
      state_[static_cast<std::size_t>(f)] = 1;
      path.push_back(f);
      for (int u : uses(f)) {
        if (state_[static_cast<std::size_t>(u)] == 1) {
          // The circle runs from u along the path back to f, and f uses u.
          auto start = std::find(path.begin(), path.end(), u);
          x = *start;
          y = start + 1 != path.end() ? *(start + 1) : *start;
          return true;
        }
        if (state_[static_cast<std::size_t>(u)] == 0 && visit(u, x, y)) return true;
      }
      path.pop_back();
      state_[static_cast<std::size_t>(f)] = 2;
      return false;
    };
    for (int f = 1; f <= count; ++f) {
      int x = 0, y = 0;
      if (state_[static_cast<std::size_t>(f)] == 0 && visit(f, x, y)) {
        throw CircularCalcFieldError(CircularReferenceText(calc.Fields[static_cast<std::size_t>(x - 1)].Name,
                                                           calc.Fields[static_cast<std::size_t>(y - 1)].Name));
      }
    }
  }

  // Calculated entries of the column table, which are still negative, are refilled front to back
  // with the fields' columns in evaluation order. For example, with fields at columns 3 and 7
  // ordered [2, 1], entry 3 becomes -7 and entry 7 becomes -3.
  calc.EvaluationOrder = order;
  // The calculated columns of the column table, visited in that order.
  std::size_t next = 0;
  for (CalcColumn& entry : calc.ColumnTable) {
    if (entry.Column < 0 && next < order.size()) {
      entry.Column = -calc.Fields[static_cast<std::size_t>(order[next] - 1)].Column;
      ++next;
    }
  }
}

}  // namespace kestrun::setup
