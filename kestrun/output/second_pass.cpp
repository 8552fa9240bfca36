// The records of the second sort file.
#include "kestrun/output/second_pass.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "common/delphi_format.h"
#include "kestrun/output/exact_math.h"
#include "kestrun/output/group_totals.h"
#include "kestrun/output/value_format.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/work_file_layout.h"

namespace kestrun::output {

namespace {

using setup::TVEXODat;
using vexo::common::padLeft;

using setup::kDescendingAmountBase;

// Looks up RunFields by index with at(), so an index outside the vector throws std::out_of_range.
const TVEXODat& entryOf(const PrintContext& ctx, int index) {
  return ctx.Setup().RunFields.at(static_cast<std::size_t>(index));
}

const std::string& cellOf(const PrintContext& ctx, const TVEXODat& e) {
  return ctx.RowBuffer.at(e.PrintColumn, std::max(e.PrintLine, 1));
}

bool rangePasses(const PrintContext& ctx, int index, std::int64_t value) {
  return setup::RecordAmountPasses(ctx.Setup(), index, value);
}

bool anyPairedFlag(const TVEXODat& e) {
  return std::any_of(e.PairedAmountFlags.begin(), e.PairedAmountFlags.end(), [](bool b) { return b; });
}

// A cell that holds a numerator and a denominator (as the print engine's
// amount conversion sees it).
bool isRatioCell(const PrintContext& ctx, const TVEXODat& e) {
  // A ratio cell exists only in subtotal-only reports. A revenue-allocation entry that is not a
  // plain amount is always one; otherwise any paired-amount flag makes one, except on the code
  // F99.
  if (!ctx.Setup().SubtotalOnly) return false;
  if (ctx.Family() == ReportFamily::RevenueAllocation && !e.PlainAmount) return true;
  return anyPairedFlag(e) && e.Code != "F99";
}

// Numerator and denominator of a ratio cell.
std::pair<std::int64_t, std::int64_t> ratioParts(const PrintContext& ctx, const TVEXODat& e) {
  // The cell holds two 15-character fields: the numerator at offset 0 and the denominator at
  // offset 15. A part that would start past the cell's end is parsed from an empty string.
  const std::string& cell = cellOf(ctx, e);
  auto part = [&](std::size_t at) {
    return CellInteger(at < cell.size() ? cell.substr(at, 15) : std::string(), e.PrintColumn, e.PrintLine);
  };
  return {part(0), part(15)};
}

// The complement against kDescendingAmountBase reverses the order, so an ascending sort on keys
// puts larger values first. For values 5 and 7 the keys are base-5 and base-7, and 7 sorts first.
std::int64_t descendingOf(std::int64_t value) { return kDescendingAmountBase - value; }

// Revenue allocation per-cent cells.
bool allocationSortKey(const PrintContext& ctx, int index, std::int64_t& value, bool descending) {
  const TVEXODat& e = entryOf(ctx, index);
  const int number = e.FieldNumber;
  // Plain names, not a structured binding: the lambdas below use them.
  const std::pair<std::int64_t, std::int64_t> parts =
      number == 26 ? std::pair<std::int64_t, std::int64_t>{0, 1} : ratioParts(ctx, e);
  const std::int64_t n = parts.first;
  const std::int64_t d = parts.second;
  // The range is tested on the ascending value before any complement. Unlike AmountSortKey, a
  // descending allocation key can therefore still fail its range.
  auto finish = [&](std::int64_t v) {
    if (!rangePasses(ctx, index, v)) return false;
    value = descending ? descendingOf(v) : v;
    return true;
  };
  // The per-cent of the worker's rate (AllocationPercent).
  auto ratePercent = [&]() -> ExactNumber {
    std::optional<std::int64_t> rate;
    // The hook takes a mutable context, hence the const_casts. Without the hook the rate stays
    // empty and the per-cent is a default ExactNumber.
    if (const_cast<PrintContext&>(ctx).Hooks.AllocationRate) {
      rate = const_cast<PrintContext&>(ctx).Hooks.AllocationRate(const_cast<PrintContext&>(ctx), ctx.RateKey);
    }
    if (!rate || *rate == 0) return ExactNumber();
    if (number == 26) return ExactNumber::FromInt(*rate).DividedBy(ExactNumber::FromInt(100));
    // The factor depends on whether the cell text shows the run's decimal separator. The per-cent
    // is n / d / rate, times 100 when the separator is shown and times 10000 when it is not.
    const bool decimals = cellOf(ctx, e).find(ctx.Run.Format.decimalSeparator) != std::string::npos;
    return ExactNumber::FromInt(n).DividedBy(ExactNumber::FromInt(d)).DividedBy(ExactNumber::FromInt(*rate)) *
           ExactNumber::FromInt(decimals ? 100 : 10000);
  };
  // Field 26 is the rate itself divided by 100. It is rounded half away from zero at 2 decimals,
  // then narrowed to 64 bits.
  if (number == 26) return finish(NarrowToInt64(ratePercent().RoundedHalfAway(2)));
  // A zero denominator gives the value 0, or the bare base when descending. The row is kept only
  // when 0 passes the range.
  if (d == 0) {
    if (!rangePasses(ctx, index, 0)) return false;
    value = descending ? kDescendingAmountBase : 0;
    return true;
  }
  // Fields 21 and 22 use the rate per-cent. Every other field is n x scale / d with halves to
  // even; scale is 10000 for field 23 and 100 otherwise. For example, n=1 and d=8 at scale 100
  // give 12.5, which becomes 12.
  if (number == 21 || number == 22) return finish(NarrowToInt64(ratePercent().RoundedHalfAway(2)));
  const Int128 scale = number == 23 ? 10000 : 100;
  return finish(NarrowToInt64(DivideHalfEven(static_cast<Int128>(n) * scale, d)));
}

// Writes `text` into the record at the column, which it must fit.
void place(std::string& record, const setup::WorkColumn& column, const std::string& text) {
  // The record arrives pre-filled with blanks. Text shorter than the column overwrites only its
  // own length from the column's 1-based Position, and the rest of the column stays blank.
  if (static_cast<int>(text.size()) > column.Width) {
    throw std::runtime_error("The value \"" + text + "\" does not fit its sort column of " +
                             std::to_string(column.Width) + " characters.");
  }
  record.replace(static_cast<std::size_t>(column.Position - 1), text.size(), text);
}

std::string textColumn(const PrintContext& ctx, const TVEXODat& e, int width) {
  return setup::FitLeft(setup::TrimmedRight(cellOf(ctx, e)), width);
}

// The sort or stored form of an amount field's cell; nothing when the row is
// not written.
std::optional<std::string> amountColumn(const PrintContext& ctx, int index, bool descending, bool ranged, int width) {
  const TVEXODat& e = entryOf(ctx, index);
  std::int64_t value = 0;
  bool passes = true;
  if (isRatioCell(ctx, e)) {
    passes = ctx.Family() == ReportFamily::RevenueAllocation ? allocationSortKey(ctx, index, value, descending)
                                                             : RatioSortKey(ctx, index, value, descending);
    // A revenue-allocation ratio other than field 26 is stored in a 45-character form: the key
    // padded to 15 characters, then the cell fitted to 30. UndoDescendingValue recognises this
    // form by its length.
    if (passes && ctx.Family() == ReportFamily::RevenueAllocation && e.FieldNumber != 26) {
      return padLeft(std::to_string(value), 15) + setup::FitLeft(cellOf(ctx, e), 30);
    }
  } else if (ranged) {
    passes = AmountSortKey(ctx, index, value, descending);
  } else {
    // An unranged amount, the stored form of a printed field, is always complemented and never
    // range-tested; the loader turns it back with UndoDescendingValue.
    value = descendingOf(CellInteger(cellOf(ctx, e), e.PrintColumn, e.PrintLine));
  }
  // A cell that is no number has raised already: every value here is a real
  // amount (-99,999.99 too), and only a failed range leaves the row out.
  if (!passes) return std::nullopt;
  // The number is left-padded to the column width; a longer result makes place() throw.
  return padLeft(std::to_string(value), static_cast<std::size_t>(width));
}

}  // namespace

bool AmountSortKey(const PrintContext& ctx, int index, std::int64_t& value, bool descending) {
  const TVEXODat& e = entryOf(ctx, index);
  value = CellInteger(setup::TrimmedRight(cellOf(ctx, e)), e.PrintColumn, e.PrintLine);
  // Only an ascending value is range-tested; a descending key always passes.
  if (!descending) return rangePasses(ctx, index, value);
  value = descendingOf(value);
  return true;
}

bool RatioSortKey(const PrintContext& ctx, int index, std::int64_t& value, bool descending) {
  const TVEXODat& e = entryOf(ctx, index);
  const auto [n, d] = ratioParts(ctx, e);
  if (d == 0) {
    if (!rangePasses(ctx, index, 0)) return false;
    value = descending ? kDescendingAmountBase : 0;
    return true;
  }
  // The scale is 10000 for the Cases family and 100 for every other family.
  const Int128 scale = ctx.Family() == ReportFamily::Cases ? 10000 : 100;
  const std::int64_t ratio = NarrowToInt64(DivideHalfEven(static_cast<Int128>(n) * scale, d));
  if (!descending) {
    value = ratio;
    return rangePasses(ctx, index, value);
  }
  value = descendingOf(ratio);
  return true;
}

std::string TotalSortKey(const PrintContext& ctx, int n) {
  const auto& fields = ctx.Run.Calc.Fields;
  if (n < 1 || n > static_cast<int>(fields.size())) {
    throw std::out_of_range("The report has no calculated field " + std::to_string(n) + ".");
  }
  const setup::TCalcFld& field = fields.at(static_cast<std::size_t>(n - 1));
  ExactNumber value;
  try {
    // A field whose value cannot be read keeps the default ExactNumber.
    value = CellNumber(ctx, field.Column);
  } catch (const std::exception&) {
    value = ExactNumber();  // a calculated field without a value sorts as 0
  }
  const int decimals = std::clamp(field.Decimals, 0, ExactNumber::kMaxScale);
  // Larger values get smaller keys, so ascending key order is descending value order. With width
  // 7, 2 decimals and value 12.34, the key is 10^5 - 1234 - 1 = 98765. The exponent is clamped to
  // the range 0 to 36.
  const Int128 key = Power10(std::clamp(field.Width - 2, 0, 36)) - value.Truncated(decimals) - 1;
  std::string digits;
  // Int128 has no std::to_string, so the digits are built one at a time from the magnitude. A
  // value above the key's limit gives a negative key, which gets a leading '-'.
  Int128 rest = key < 0 ? -key : key;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
    rest /= 10;
  } while (rest > 0);
  if (key < 0) digits.insert(digits.begin(), '-');
  return padLeft(digits, setup::kCalcSortWidth);
}

void WriteSecondPassRecord(PrintContext& ctx) {
  const setup::WorkFileLayout& layout = ctx.Run.Work.Layout;
  const setup::ReportSetup& s = ctx.Setup();
  // The record begins as RecordLength blanks; each column then writes its text over them.
  std::string record(static_cast<std::size_t>(layout.RecordLength), ' ');
  for (const setup::WorkColumn& column : layout.Columns) {
    std::string text;
    const bool calc = setup::IsCalcFieldTag(column.Tag);
    switch (column.Kind) {
      case setup::WorkColumnKind::SortField:
      case setup::WorkColumnKind::SortPlaceholder: {
        // Columns of sort slot 1 build descending keys; every other slot builds ascending ones.
        const bool descending = column.SortSlot == 1;
        if (calc) {
          text = TotalSortKey(ctx, setup::CalcFieldOfTag(column.Tag));
          break;
        }
        const setup::SortSlot& slot = s.SortSlots.at(static_cast<std::size_t>(column.SortSlot - 1));
        // A group-total column takes its RunFields index from its sort slot; any other tag is the
        // RunFields index itself.
        const int index = column.Tag == setup::kTagGroupTotal ? slot.FieldIndex : column.Tag;
        const TVEXODat& e = entryOf(ctx, index);
        if (e.ValueKind == setup::kValueAmount) {
          auto value = amountColumn(ctx, index, descending, true, column.Width);
          // An amount that fails its range ends the call before the insert, so this row gets no
          // record in the second sort file.
          if (!value) return;
          text = *value;
        } else {
          text = textColumn(ctx, e, column.Width);
        }
        break;
      }
      case setup::WorkColumnKind::TotalSortValue:
        if (calc) {
          // The value as printed, so that the second pass prints it exactly.
          const int n = setup::CalcFieldOfTag(column.Tag);
          const int at = ctx.Run.Calc.Fields.at(static_cast<std::size_t>(n - 1)).Column;
          text = setup::FitLeft(setup::TrimmedRight(ctx.RowBuffer.at(at, 1)), column.Width);
          break;
        }
        // A TotalSortValue column of an ordinary field is filled like a printed field.
        [[fallthrough]];
      case setup::WorkColumnKind::AllocationKey:
      case setup::WorkColumnKind::PrintedField: {
        // A tag that is no run field, or an entry without a print column, leaves the column blank.
        if (!setup::IsRunFieldTag(column.Tag)) break;
        const TVEXODat& e = entryOf(ctx, column.Tag);
        if (e.PrintColumn < 1) break;
        // Amounts are stored as their complement, unranged. A transactions F99 amount is the
        // exception and is stored as text.
        if (e.ValueKind == setup::kValueAmount && !(ctx.Family() == ReportFamily::Transactions && e.Code == "F99")) {
          // Stored as its complement, which the second pass turns back.
          auto value = amountColumn(ctx, column.Tag, true, false, column.Width);
          if (!value) return;
          text = *value;
        } else {
          text = textColumn(ctx, e, column.Width);
        }
        break;
      }
      case setup::WorkColumnKind::RecordCount:
        text = padLeft(std::to_string(ctx.MergedRowCount), setup::kRecordCountWidth);
        break;
      case setup::WorkColumnKind::FoldedCount:
        // A folded count is left blank.
        break;  // only a file without a second pass is folded
    }
    place(record, column, text);
  }
  // The finished record goes into the second sort file's slot.
  ctx.Run.Files.BtrInsertText(setup::kSecondSortSlot, record);
}

}  // namespace kestrun::output
