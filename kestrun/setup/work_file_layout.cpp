// The plan of the run's work files: direct printing or the sort work file,
// the docket index file, the second pass, and the sort record's columns.
#include "kestrun/setup/work_file_layout.h"

#include <algorithm>
#include <stdexcept>

#include "kestrun/setup/run_state.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::setup {

namespace {

// The case budgets, which their loader complements only in the first sort slot.
bool isBudget(const TVEXODat& field) { return field.Code == "B22" || field.Code == "B23"; }

using sources::kCaseSlot;
constexpr int kAllocationKeyColumns = 21;

bool isOneOf(const std::string& text, std::initializer_list<const char*> list) {
  for (const char* item : list) {
    if (text == item) return true;
  }
  return false;
}

// A sort slot of the report (0-based), checked.
struct SlotView {
  const SortSlot* Slot = nullptr;
  const TVEXODat* Field = nullptr;  // nullptr for a calculated field
  int CalcNumber = 0;               // 1-12 for a calculated field

  bool Calculated() const { return Field == nullptr; }
  bool Amount() const { return Field && Field->ValueKind == kValueAmount; }
  std::string Code() const { return Field ? Field->Code : std::string(); }
};

SlotView slotAt(const RunState& state, int s) {
  const ReportSetup& setup = state.Setup;
  SlotView view;
  view.Slot = &setup.SortSlots.at(static_cast<std::size_t>(s));
  if (view.Slot->Caption == "z") {
    view.CalcNumber = view.Slot->FieldIndex;
    if (view.CalcNumber < 1 || view.CalcNumber > state.Calc.CalcFieldCount())
      throw std::out_of_range("Sort slot " + std::to_string(s + 1) + " names calculated field " +
                              std::to_string(view.CalcNumber) + ", which the report does not hold.");
    return view;
  }
  if (view.Slot->FieldIndex < 0 || view.Slot->FieldIndex >= kRunFieldCount)
    throw std::out_of_range("Sort slot " + std::to_string(s + 1) + " names no report field.");
  view.Field = &setup.RunFields.at(static_cast<std::size_t>(view.Slot->FieldIndex));
  return view;
}

int slotCount(const RunState& state) { return std::clamp(state.Setup.SortFieldCount, 0, kSortSlotCount); }

int subtypeOf(const RunState& state) {
  const ReportFamily family = state.Line.FamilyLetter;
  return family == ReportFamily::Transactions || family == ReportFamily::RevenueAllocation ? state.Comm.ReportSubtype
                                                                                           : -1;
}

// The case file is read by the run (its loop walks cases).
bool readsCases(const RunState& state) {
  if (!state.Files.BtrIsOpen(kCaseSlot)) return false;
  auto structure = state.Files.Structure(kCaseSlot);
  return structure && structure->GetFieldCount() > 0;
}

bool usesAttorneyName(const RunState& state) {
  for (const TVEXODat& field : state.Setup.RunFields) {
    if (field.Code == "F21") return true;
  }
  return false;
}

// The calendar key path ChooseCalendarStartKey chose.
int calendarKey(const RunState& state) { return state.Sources.CalendarKeyNumber; }

// Docket reports print directly when the calendar key already gives the
// order of their sort fields.
bool docketPrintsDirectly(const RunState& state) {
  const int count = slotCount(state);
  if (count == 0) return true;
  if (count != state.Setup.CalendarKeyFieldCount) return false;
  std::vector<int> numbers;
  for (int s = 0; s < count; ++s) {
    const SlotView slot = slotAt(state, s);
    if (slot.Calculated()) return false;
    numbers.push_back(slot.Slot->FieldNumber);
  }
  using List = std::vector<int>;
  switch (calendarKey(state)) {
    case 1: return numbers == List{1};
    case 2: return numbers == List{3} || numbers == List{3, 4} || numbers == List{3, 4, 1};
    case 3:
      return numbers == List{3} || numbers == List{3, 4} || numbers == List{3, 4, 20} || numbers == List{3, 4, 20, 1};
    case 4: return numbers == List{20} || numbers == List{20, 1};
    default: return false;
  }
}

bool otherFamilyPrintsDirectly(const RunState& state) {
  const ReportSetup& setup = state.Setup;
  const ReportFamily family = state.Line.FamilyLetter;
  if (family == ReportFamily::RevenueAllocation || subtypeOf(state) == 0) return false;
  if (setup.SubtotalOnly || setup.AnySortOption || setup.HasFinancialRanges) return false;
  const int count = slotCount(state);
  bool direct = count == 0;
  if (!direct && family != ReportFamily::Transactions) {
    if (count == 1) {
      const SlotView only = slotAt(state, 0);
      direct = !only.Calculated() && isOneOf(only.Code(), {"A01", "A03", "B01", "B02"});
    } else if (count == 2) {
      const SlotView first = slotAt(state, 0);
      const SlotView second = slotAt(state, 1);
      direct = first.Code() == "A01" && second.Code() == "B01";
    }
  }
  if (!direct) return false;
  // Cases are read in their own key order, not in the client order.
  if (count == 1 && StartsWith(slotAt(state, 0).Code(), "A") && readsCases(state)) return false;
  return !setup.CoordAttyBreakdown;
}

// Step "key and total width": TotalSortWidth and, for revenue allocation,
// the grouping and the key fields that follow the sort columns.
void totalWidthAndAllocationKey(const RunState& state, WorkFilePlan& plan) {
  const ReportSetup& setup = state.Setup;
  const bool allocation = state.Line.FamilyLetter == ReportFamily::RevenueAllocation;
  int total = 0;
  int workerSlot = 0, groupSlot = 0, clientSlot = 0;
  for (int s = 0; s < slotCount(state); ++s) {
    const SlotView slot = slotAt(state, s);
    if (slot.Calculated()) {
      total = kCalcSortWidth;
      continue;
    }
    if (setup.SubtotalOnly && slot.Amount() && (s == 0 || allocation)) total = slot.Field->Width;
    if (!allocation) continue;
    const std::string code = slot.Code();
    const int number = slot.Field->FieldNumber;
    if (workerSlot == 0 && StartsWith(code, "F") && number >= 20 && number <= 25) workerSlot = s + 1;
    if (groupSlot == 0 && code == "F04") groupSlot = s + 1;
    if (clientSlot == 0 && isOneOf(code, {"A01", "A03", "B01", "B02"})) clientSlot = s + 1;
  }
  plan.Layout.TotalSortWidth = total;
  if (!allocation) return;

  const int highest = std::max({workerSlot, groupSlot, clientSlot});
  plan.AllocationGroupBy = 'N';
  if (highest != 0 && highest == workerSlot) plan.AllocationGroupBy = 'W';
  else if (highest != 0 && highest == groupSlot) plan.AllocationGroupBy = 'G';
  if (plan.AllocationGroupBy == 'N') {
    for (const TVEXODat& field : setup.RunFields) {
      if (!field.InUse() || field.ValueKind == kValueAmount) continue;
      if (StartsWith(field.Code, "F") && field.FieldNumber >= 20 && field.FieldNumber <= 25) {
        plan.AllocationGroupBy = 'W';
        break;
      }
      if (field.Code == "F04") {
        plan.AllocationGroupBy = 'G';
        break;
      }
    }
  }
  const int lines = std::max(setup.LinesPerRecord, 1);
  for (int column = 1; column <= kAllocationKeyColumns; ++column) {
    for (int line = 1; line <= lines; ++line) {
      for (int i = 0; i < kRunFieldCount; ++i) {
        const TVEXODat& field = setup.RunFields.at(static_cast<std::size_t>(i));
        if (!field.InUse() || field.ValueKind == kValueAmount || field.SortOrder != 0) continue;
        if (field.PrintColumn != column || field.PrintLine != line) continue;
        if (static_cast<int>(plan.AllocationKeyFields.size()) < kAllocationKeyColumns)
          plan.AllocationKeyFields.push_back(i);
      }
    }
  }
}

bool firstSlotFinancial(const RunState& state) {
  if (slotCount(state) == 0) return false;
  const SlotView first = slotAt(state, 0);
  if (first.Calculated()) return false;
  const std::string code = first.Code();
  switch (state.Line.FamilyLetter) {
    case ReportFamily::Cases: return StartsWith(code, "F") || StartsWith(code, "X");
    case ReportFamily::Transactions:
      return StartsWith(code, "F1") || StartsWith(code, "F4") ||
             (code.size() >= 2 && code[0] == 'X' && code[1] >= '1' && code[1] <= '9');
    default: return false;
  }
}

void add(WorkFileLayout& layout, WorkColumnKind kind, int tag, int width, bool inKey, int sortSlot = 0) {
  WorkColumn column;
  column.Kind = kind;
  column.Tag = tag;
  column.Width = std::max(width, 0);
  column.SortSlot = sortSlot;
  column.InKey = inKey;
  layout.Columns.push_back(column);
}

// A revenue allocation writes one record per invoice and worker, which the
// print pass of a subtotal-only report merges into far fewer rows. The
// records may be summed before they are written when that provably prints
// the same: every cell the pass keeps from a row's first record lies in the
// key (records of one key are then alike there, adjacent, and merge into one
// row), and every cell it sums lies outside the key, alone in its print
// column, in a column wide enough for its sum's form. A second pass, a
// coordinating-attorney split (which rewrites records) and cells the loader
// does not take plainly keep the records as they are.
bool mergedRecordsFold(const RunState& state, const WorkFilePlan& plan) {
  const ReportSetup& setup = state.Setup;
  if (state.Line.FamilyLetter != ReportFamily::RevenueAllocation || !setup.SubtotalOnly || plan.SecondPass ||
      setup.CoordAttyBreakdown) {
    return false;
  }
  const WorkFileLayout& layout = plan.Layout;
  auto printed = [](const TVEXODat& field) {
    return field.InUse() && field.PrintColumn >= 1 && field.PrintColumn <= kColumnCount;
  };
  std::vector<int> columnsPerField(kRunFieldCount, 0);
  std::vector<int> fieldsPerPrintColumn(kColumnCount + 1, 0);
  for (const WorkColumn& column : layout.Columns) {
    if (!IsRunFieldTag(column.Tag) || column.Tag >= kRunFieldCount) return false;
    const TVEXODat& field = setup.RunFields.at(static_cast<std::size_t>(column.Tag));
    ++columnsPerField.at(static_cast<std::size_t>(column.Tag));
    if (!printed(field)) continue;
    ++fieldsPerPrintColumn.at(static_cast<std::size_t>(field.PrintColumn));
    const bool inKey = column.Position + column.Width - 1 <= layout.KeyLength;
    const MergedCellRule rule = MergedCellRuleOf(setup, column.Tag, false);
    if (rule == MergedCellRule::KeepFirst) {
      if (!inKey) return false;
    } else if (inKey || field.ValueKind != kValueAmount || (rule == MergedCellRule::SumPair && column.Width < 30)) {
      return false;
    }
  }
  // Every summed field has one column of its own.
  for (int index = 0; index < kRunFieldCount; ++index) {
    const TVEXODat& field = setup.RunFields.at(static_cast<std::size_t>(index));
    if (!printed(field) || MergedCellRuleOf(setup, index, false) == MergedCellRule::KeepFirst) continue;
    if (columnsPerField.at(static_cast<std::size_t>(index)) != 1) return false;
    if (fieldsPerPrintColumn.at(static_cast<std::size_t>(field.PrintColumn)) != 1) return false;
  }
  return true;
}

void layColumns(const RunState& state, WorkFilePlan& plan) {
  const ReportSetup& setup = state.Setup;
  WorkFileLayout& layout = plan.Layout;
  const int total = layout.TotalSortWidth;

  // 1. The sort slots.
  for (int s = 0; s < slotCount(state); ++s) {
    const SlotView slot = slotAt(state, s);
    if (slot.Calculated()) {
      add(layout, WorkColumnKind::SortPlaceholder, kTagCalcBase + slot.CalcNumber, total, true, s + 1);
    } else if (total != 0 && slot.Amount()) {
      add(layout, WorkColumnKind::SortPlaceholder, kTagGroupTotal, total, true, s + 1);
    } else {
      add(layout, WorkColumnKind::SortField, slot.Slot->FieldIndex, slot.Field->Width, true, s + 1);
    }
  }
  // 2. Revenue allocation key fields.
  for (int index : plan.AllocationKeyFields) {
    add(layout, WorkColumnKind::AllocationKey, index, setup.RunFields.at(static_cast<std::size_t>(index)).Width,
        true);
  }
  // 3. The value behind the group total sorted on.
  int firstValueSlot = -1;
  if (total != 0) {
    for (int s = 0; s < slotCount(state); ++s) {
      const SlotView slot = slotAt(state, s);
      if (slot.Calculated()) {
        const int width = state.Calc.Fields.at(static_cast<std::size_t>(slot.CalcNumber - 1)).Width;
        add(layout, WorkColumnKind::TotalSortValue, kTagCalcBase + slot.CalcNumber, width, false);
        firstValueSlot = s;
        break;
      }
      if (slot.Amount()) {
        add(layout, WorkColumnKind::TotalSortValue, slot.Slot->FieldIndex, slot.Field->Width, true);
        firstValueSlot = s;
        break;
      }
    }
    // Every other amount sort slot has only a placeholder in its sort
    // column too: its own value follows, outside the key, or the column
    // would print nothing and add nothing to its totals.
    for (int s = 0; s < slotCount(state); ++s) {
      const SlotView slot = slotAt(state, s);
      if (s == firstValueSlot || !slot.Amount()) continue;
      add(layout, WorkColumnKind::TotalSortValue, slot.Slot->FieldIndex, slot.Field->Width, false);
    }
  }
  // 4. The other printed fields.
  for (int i = 0; i < kRunFieldCount; ++i) {
    const TVEXODat& field = setup.RunFields.at(static_cast<std::size_t>(i));
    if (!field.InUse() || field.PrintColumn == 0 || field.SortOrder != 0) continue;
    if (std::find(plan.AllocationKeyFields.begin(), plan.AllocationKeyFields.end(), i) !=
        plan.AllocationKeyFields.end())
      continue;
    add(layout, WorkColumnKind::PrintedField, i, field.Width, false);
  }
  // 5. The record count of the second pass.
  if (plan.SecondPass && setup.CountColumn) add(layout, WorkColumnKind::RecordCount, kTagRecordCount, kRecordCountWidth, false);

  // Positions, the key over the leading key columns, the record length.
  int position = 1;
  int key = 0;
  bool keyOpen = true;
  for (WorkColumn& column : layout.Columns) {
    column.Position = position;
    position += column.Width;
    if (column.InKey && keyOpen) {
      key += column.Width;
    } else {
      keyOpen = false;  // the key is one segment from the first byte
      column.InKey = false;
    }
  }
  layout.KeyLength = std::clamp(key, 1, kMaxSortKeyLength);
  layout.RecordLength = std::max(position - 1, kMinWorkRecordLength);

  // 6. The folded count, after the record as laid out so far.
  if (mergedRecordsFold(state, plan)) {
    add(layout, WorkColumnKind::FoldedCount, kTagFoldedCount, kRecordCountWidth, false);
    layout.Columns.back().Position = layout.RecordLength + 1;
    layout.RecordLength += kRecordCountWidth;
  }

  // The columns the coordinating-attorney split rewrites. Every column of a
  // totalled printed field is listed, sorted ones too, so that no amount
  // escapes the split.
  if (!setup.CoordAttyBreakdown) return;
  for (const WorkColumn& column : layout.Columns) {
    if (!IsRunFieldTag(column.Tag)) continue;
    const bool own = column.Kind == WorkColumnKind::SortField || column.Kind == WorkColumnKind::PrintedField;
    const bool value = own || column.Kind == WorkColumnKind::TotalSortValue;
    if (!value) continue;
    const TVEXODat& field = setup.RunFields.at(static_cast<std::size_t>(column.Tag));
    WorkColumnSpan span{column.Position, column.Width};
    if (own && field.Code == "A12" && plan.CoordAtty.Code.Position < 0) plan.CoordAtty.Code = span;
    if (own && field.Code == "A23" && plan.CoordAtty.Name.Position < 0) plan.CoordAtty.Name = span;
    if (field.Totalled && field.ValueKind == kValueAmount && field.PrintColumn > 0) {
      span.Complement = WorkColumnHoldsComplement(field, plan.SecondPass);
      plan.CoordAtty.Money.push_back(span);
    }
  }
}

}  // namespace

const WorkColumn* WorkFileLayout::ColumnOfTag(int tag) const {
  for (const WorkColumn& column : Columns) {
    if (column.Tag == tag) return &column;
  }
  return nullptr;
}

std::string WorkColumnName(int column) { return std::to_string(column); }

MergedCellRule MergedCellRuleOf(const ReportSetup& setup, int index, bool printingSecondPass) {
  if (index < 0 || index > setup.LastFieldIndex || index >= kRunFieldCount) return MergedCellRule::KeepFirst;
  const TVEXODat& e = setup.RunFields.at(static_cast<std::size_t>(index));
  if (!e.InUse() || e.PrintColumn < 1 || e.PrintColumn > kColumnCount) return MergedCellRule::KeepFirst;
  const auto& flags = e.PairedAmountFlags;
  if (e.Totalled && !flags[0] && !flags[1] && !flags[4]) return MergedCellRule::Sum;
  const bool paired = (flags[0] && e.Code != "F99") || flags[1] || flags[2] || flags[3] || flags[4] || flags[5];
  if (!printingSecondPass && paired) return MergedCellRule::SumPair;
  return MergedCellRule::KeepFirst;
}

bool FoldsMergedRecords(const WorkFileLayout& layout) { return layout.ColumnOfTag(kTagFoldedCount) != nullptr; }

bool StoredAsComplement(const TVEXODat& field) {
  if (field.ValueKind != kValueAmount || field.SortOrder == 0) return false;
  return !isBudget(field) || field.SortOrder == 1;
}

bool WorkColumnHoldsComplement(const TVEXODat& field, bool secondPass) {
  return StoredAsComplement(field) && (!secondPass || isBudget(field));
}

WorkFilePlan PlanWorkFiles(const RunState& state) {
  WorkFilePlan plan;
  if (state.Line.FamilyLetter == ReportFamily::DocketCalendar) {
    plan.CreateDocketIndex = !usesAttorneyName(state) || calendarKey(state) == 3 || calendarKey(state) == 4;
    plan.SortToWorkFile = !docketPrintsDirectly(state);
  } else {
    plan.SortToWorkFile = !otherFamilyPrintsDirectly(state);
  }
  if (!plan.SortToWorkFile) return plan;

  totalWidthAndAllocationKey(state, plan);
  plan.SecondPass = plan.Layout.TotalSortWidth != 0 || (state.Setup.SubtotalOnly && firstSlotFinancial(state));
  layColumns(state, plan);
  return plan;
}

}  // namespace kestrun::setup
