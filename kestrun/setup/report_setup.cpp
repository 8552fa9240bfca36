// Reads the definition records of the report being run and places each
// field; then the closing steps that size the tables the loops use.
#include "kestrun/setup/report_setup.h"

#include <algorithm>

#include "common/constants.h"
#include "common/product_layouts.h"
#include "kestrun/setup/calc_fields.h"
#include "kestrun/setup/column_setup.h"
#include "kestrun/setup/periods.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/text_columns.h"
#include "platform/paths/paths.h"
#include "platform/recordengine/whole_files.h"

namespace kestrun::setup {

namespace {

constexpr char kRespAttorneysCaption[] = "Resp Attorneys 1, 2 or 3";
constexpr int kMaxPrintLine = 36;
constexpr int kNotesRowLines = 37;

int numberOr(const std::string& text, int blank, const char* what, const std::string& code) {
  if (Trimmed(text).empty()) return blank;
  auto value = ToInteger(text);
  if (!value) {
    throw std::runtime_error("The " + std::string(what) + " \"" + Trimmed(text) + "\" of field " + code +
                             " is not a number.");
  }
  return *value;
}

void checkRange(int value, int low, int high, const char* what, const std::string& code) {
  if (value < low || value > high) {
    throw std::runtime_error("The " + std::string(what) + " " + std::to_string(value) + " of field " + code +
                             " lies outside " + std::to_string(low) + "-" + std::to_string(high) + ".");
  }
}

std::string printedCaption(const CommFileResults& comm, const std::string& code) {
  for (const PrintedField& printed : comm.PrintedFieldCodes) {
    if (printed.Code == code) return printed.Caption;
  }
  return {};
}

int& columnWidth(ReportSetup& setup, int column) {
  return setup.ColumnWidths.at(static_cast<std::size_t>(column - 1));
}

// Revenue allocation amount fields: transaction, payment and billing date ranges.
void allocationDateRanges(RunState& state, int index, const DefinitionRecord& record, DefinitionSource& source) {
  TVEXODat& field = state.Setup.RunFields.at(static_cast<std::size_t>(index));
  PeriodTables& periods = state.Periods;
  const std::string& code = field.Code;
  if (code == "X11" || code == "X21" || code == "X26") {
    field.TransDateFrom = "010101";
    field.TransDateTo = "991231";
  } else if (code != "F26") {
    field.TransDateFrom = record.Field("TransDateRangeStart");
    field.TransDateTo = record.Field("TransDateRangeEnd");
  }
  if (code != "F26") {
    RegisterPeriodDate(state, index, field.TransDateFrom, true);
    RegisterPeriodDate(state, index, field.TransDateTo, false);
  }
  if (IsAllocationPaymentField(ReportFamily::RevenueAllocation, code)) {
    field.PayDateFrom = "010101";
    field.PayDateTo = "991231";
    const char letter = CharAt(record.Field("RangeEnd"), 19);
    if (letter != ' ') {
      if (auto range = source.Companion(CompanionKey(state.Comm.ReportNumber, letter))) {
        field.PayDateFrom = FitLeft(CopyOf(*range, 8, 6), 6);
        field.PayDateTo = FitLeft(CopyOf(*range, 14, 6), 6);
      }
    }
    RegisterPaymentPeriodDate(state, index, field.PayDateFrom, true);
    RegisterPaymentPeriodDate(state, index, field.PayDateTo, false);
    const std::string range = field.PayDateFrom + field.PayDateTo;
    if (periods.PaymentRangeSeen && range != periods.FirstPaymentRange) periods.PaymentRangesEqual = false;
    if (!periods.PaymentRangeSeen) periods.FirstPaymentRange = range;
    periods.PaymentRangeSeen = true;
  }
  field.BillDateFrom = record.Field("BillDateRangeStart");
  field.BillDateTo = record.Field("BillDateRangeEnd");
  RegisterBillingPeriodDate(state, field.BillDateFrom, true);
  RegisterBillingPeriodDate(state, field.BillDateTo, false);
  const std::string range = field.BillDateFrom + field.BillDateTo;
  if (periods.BillingRangeSeen && range != periods.FirstBillingRange) periods.BillingRangesEqual = false;
  if (!periods.BillingRangeSeen) periods.FirstBillingRange = range;
  periods.BillingRangeSeen = true;
}

// Cases: a relative range, or a column width carried in place of the end date.
void casesDateOptions(RunState& state, int index) {
  ReportSetup& setup = state.Setup;
  TVEXODat& field = setup.RunFields.at(static_cast<std::size_t>(index));
  if (StartsWith(field.FinDateFrom, "d")) {
    RelativeDateRange(state, index);
    return;
  }
  const std::string& to = field.FinDateTo;
  if (!Trimmed(field.FinDateFrom).empty() || !Trimmed(ColumnsOf(to, 1, 3)).empty() || CharAt(to, 6) == ' ') return;
  int width = 0;
  if ((field.Code == "A12" || field.Code == "A23") && CharAt(to, 4) == 'x') {
    width = numberOr(ColumnsOf(to, 5, 6), 0, "column width", field.Code);
    const std::string file = platform::paths::join(state.Program.DataFolder,
                                                   vexo::common::kCoordinatingAttorneyFileName);
    if (platform::recordengine::recordFileExists(file) && OpenCoordinatingAttorneyFile(state)) {
      setup.CoordAttyBreakdown = true;
    }
  } else {
    width = numberOr(ColumnsOf(to, 4, 6), 0, "column width", field.Code);
  }
  // Fields stacked in one column each carry a width: the column takes the
  // widest, so that no field is cut to the width of the one stored after it.
  if (field.PrintColumn >= 1) columnWidth(setup, field.PrintColumn) = std::max(columnWidth(setup, field.PrintColumn), width);
}

void placeReportField(RunState& state, const DefinitionRecord& record, DefinitionSource& source) {
  ReportSetup& setup = state.Setup;
  const ReportFamily family = state.Line.FamilyLetter;
  const bool rowLayout = family == ReportFamily::Cases || family == ReportFamily::RevenueAllocation;
  std::string code = record.Field("FieldCode");
  const char sortOrder = CharAt(record.Field("SortOrder"), 1);

  // 1-2. The entry.
  if (family == ReportFamily::Cases) {
    if (sortOrder == '9') code = "B05";
    if (code == "A00") code = "A99";
  }
  const int index = FindOrAddFieldEntry(state, code);
  TVEXODat& field = setup.RunFields.at(static_cast<std::size_t>(index));
  field.Code = code;
  auto number = ToInteger(CopyOf(code, 2, 2));
  if (!number) throw std::runtime_error("The field code \"" + code + "\" has no number.");
  field.FieldNumber = *number;
  field.Caption = printedCaption(state.Comm, code);

  // 3. Column and line.
  field.PrintColumn = numberOr(record.Field("Column"), 0, "column", code);
  checkRange(field.PrintColumn, 0, kColumnCount, "column", code);
  if (rowLayout) {
    field.PrintLine = numberOr(record.Field("Row"), 0, "line", code);
    checkRange(field.PrintLine, 0, kMaxPrintLine, "line", code);
    field.Lines = 1;
    setup.LinesPerRecord = std::max(setup.LinesPerRecord, field.PrintLine);
  } else {
    field.PrintLine = 1;
    field.Lines = numberOr(record.Field("Lines"), 1, "line count", code);
    checkRange(field.Lines, 1, 99, "line count", code);
    setup.MaxLines = std::max(setup.MaxLines, field.Lines);
  }
  setup.MaxColumn = std::max(setup.MaxColumn, field.PrintColumn);
  // The entry date (F40) is a file date like F01: sorted by it, shown as a date.
  if (family == ReportFamily::DocketCalendar) {
    field.ValueKind = code == "F01" || code == "F40" ? kValueDate : code == "F02" ? kValueTime : kValueText;
  }

  // 4-5. Value kind; the stored financial dates of cases.
  int maskWidth = 0;
  if (family != ReportFamily::DocketCalendar) SetValueKind(state, index, maskWidth);
  if (family == ReportFamily::Cases) {
    field.FinDateFrom = record.Field("FinDateRangeStart");
    field.FinDateTo = record.Field("FinDateRangeEnd");
  }

  // 6. The financial range tail: a range on the per-cent companion column.
  const std::string rangeEnd = record.Field("RangeEnd");
  int financialMode = -1;
  if (rowLayout && field.ValueKind == kValueAmount && CharAt(rangeEnd, 18) != ' ') {
    const int n = numberOr(ColumnsOf(rangeEnd, 17, 18), 0, "per-cent column", code);
    checkRange(n, 1, kColumnCount, "per-cent column", code);
    FinancialRangeSlot& slot = setup.FinancialRangeSlots.at(static_cast<std::size_t>(n - 1));
    slot.PrintColumn = field.PrintColumn;
    slot.FieldIndex = index;
    const char kind = CharAt(rangeEnd, 16);
    if (kind == 'I' || kind == 'E') {
      slot.Mode = financialMode = kind == 'I' ? 1 : 2;
      field.HasFinancialRange = true;
    }
    setup.TotalledColumns.at(static_cast<std::size_t>(n - 1)) = true;
    setup.HasFinancialRanges = true;
    setup.MaxColumn = std::max(setup.MaxColumn, n);
  }

  // 7. Sort and break code.
  ParseBreakCode(state, index, sortOrder, CharAt(record.Field("SortType"), 1));
  if (field.SortOrder == 9) {
    setup.RespAttorneysEntry = index;
    field.Caption = kRespAttorneysCaption;
    field.SortOrder = 0;
  }

  // 8. A text field's own width.
  if (family != ReportFamily::Cases && field.ValueKind == kValueText) {
    const std::string width = record.Field(family == ReportFamily::RevenueAllocation ? "ColumnWidth" : "Width");
    field.RequestedWidth = numberOr(width, 0, "width", code);
    checkRange(field.RequestedWidth, 0, 999, "width", code);
  }

  // 9-10. Range and heading; the kind of a financial range.
  ApplyRangeAndCaption(state, index, record, source, CataloguePlace(state, code), maskWidth);
  // The addendum of excluded values lists what the main report's per-cent
  // range left out: its sense is turned round in every family, as any other
  // numeric range is (ApplyRangeAndCaption).
  if (field.HasFinancialRange) {
    field.RangeKind = financialMode == 1 ? 'I' : 'E';
    if (state.Line.ExcludedValuesPass) field.RangeKind = field.RangeKind == 'I' ? 'E' : 'I';
  }

  // 11-12. Date ranges.
  if (family == ReportFamily::Cases) {
    casesDateOptions(state, index);
    if (field.ValueKind == kValueAmount) {
      RegisterPeriodDate(state, index, field.FinDateFrom, true);
      RegisterPeriodDate(state, index, field.FinDateTo, false);
    }
  } else if (family == ReportFamily::RevenueAllocation) {
    if (field.ValueKind == kValueAmount) {
      allocationDateRanges(state, index, record, source);
    } else {
      if (field.FieldNumber >= 20 && field.FieldNumber <= 25 && StartsWith(code, "F")) setup.HasWorkerField = true;
      if (code == "F04" || code == "F05") setup.HasGroupField = true;
    }
  }

  // 13. A requested text width wider than the column widens it.
  if (family != ReportFamily::Cases && field.PrintColumn >= 1 &&
      field.RequestedWidth > columnWidth(setup, field.PrintColumn)) {
    columnWidth(setup, field.PrintColumn) = field.RequestedWidth;
  }
}

// The print place of A01, else of the fallbacks, for a text anchored there.
CellPosition anchorOf(const ReportSetup& setup, std::initializer_list<const char*> codes) {
  for (const char* code : codes) {
    for (const TVEXODat& field : setup.RunFields) {
      if (field.Code == code && field.PrintColumn > 0) return CellPosition{field.PrintColumn, field.PrintLine};
    }
  }
  return CellPosition{};
}

void closingSteps(RunState& state) {
  ReportSetup& setup = state.Setup;
  const ReportFamily family = state.Line.FamilyLetter;
  setup.CountColumn = setup.CountColumn && setup.SubtotalOnly;
  for (int k = setup.LastFieldIndex + 1; k < kRunFieldCount; ++k) {
    setup.RunFields.at(static_cast<std::size_t>(k)).Code.clear();
  }
  if (family == ReportFamily::Cases || family == ReportFamily::RevenueAllocation) {
    const int limit = setup.MaxColumn + (setup.CountColumn ? 1 : 0);
    for (int k = limit + 1; k <= kColumnCount; ++k) state.Calc.ColumnTable.at(static_cast<std::size_t>(k - 1)) = {};
  }
  if (setup.NotesColumn != -1) {
    setup.NotesAnchor = anchorOf(setup, {"A01", "B01"});
    if (setup.NotesAnchor.Column < 0) setup.NotesColumn = -1;
  }
  if (setup.CaseDescriptionColumn != -1) {
    setup.DescriptionAnchor = anchorOf(setup, {"A01", "B01", "B02"});
    if (setup.DescriptionAnchor.Column < 0) setup.CaseDescriptionColumn = -1;
  }
}

}  // namespace

void LoadReportSetup(RunState& state, DefinitionSource& source) {
  ReportSetup& setup = state.Setup;
  const ReportFamily family = state.Line.FamilyLetter;
  setup.PrintColumnTable.fill(1);
  if (family != ReportFamily::DocketCalendar) {
    setup.TotalledColumns.fill(false);
    setup.TwoPartColumns.fill(false);
    setup.FinancialRangeSlots.fill(FinancialRangeSlot{});
    state.Calc.HiddenOperand.fill(false);
    if (family == ReportFamily::Cases || family == ReportFamily::RevenueAllocation) {
      for (int k = 1; k <= kColumnCount; ++k) state.Calc.ColumnTable.at(static_cast<std::size_t>(k - 1)) = {k, k};
    }
    state.Periods.PeriodBoundaries = {};
  }

  // The whole definition is read before any field is placed, so that reading
  // a field's companion records never moves the walk past the report's own.
  const std::vector<std::string> records = source.ReportRecords(ReportKey(state.Comm.ReportNumber));
  // A report number the set does not hold: the Communication file belongs to
  // another set or to a report deleted since; running would print nothing
  // and look like success.
  if (records.empty()) {
    throw std::runtime_error("The report set " + ReportSetFileName(family, state.Line.SetNumber) +
                             " holds no definition of report " + std::to_string(state.Comm.ReportNumber) + ".");
  }
  const vexo::common::Layout layout = DefinitionLayout(family);
  try {
    for (std::size_t r = 0; r < records.size(); ++r) {
      const DefinitionRecord record(records[r], layout);
      const std::string code = record.Field("FieldCode");
      if (family == ReportFamily::Cases || family == ReportFamily::RevenueAllocation) {
        if (record.Field("PerCent") == "%") continue;
        if (StartsWith(code, "z")) {
          if (r + 1 >= records.size()) {
            throw std::runtime_error("The calculated field " + code + " has no second record.");
          }
          ReadCalculatedField(state, records[r], records[r + 1]);
          ++r;
          continue;
        }
      }
      if (family == ReportFamily::Cases && (code == "G01" || code == "H01" || code == "Z99")) {
        if (code == "Z99") {
          setup.CountColumn = true;
          continue;
        }
        const int column = numberOr(record.Field("Column"), 0, "column", code);
        checkRange(column, 0, kColumnCount, "column", code);
        if (code == "G01") {
          setup.NotesColumn = column;
          if (state.Comm.G01InRanges) {
            for (int s = 0; s < kRangeSlotCount; ++s) {
              RangeSlot& slot = state.Comm.RangeSlots.at(static_cast<std::size_t>(s));
              if (slot.Code != "G01") continue;
              slot.Kind = CharAt(record.Field("RangeType"), 1);
              slot.FromText = record.Field("RangeStart");
              slot.ToText = record.Field("RangeEnd");
              setup.NotesRangeSlot = s;
              break;
            }
          }
        } else {
          setup.CaseDescriptionColumn = column;
          if (column >= 1) {
            columnWidth(setup, column) = numberOr(ColumnsOf(record.Field("FinDateRangeEnd"), 4, 6), 0,
                                                  "column width", code);
          }
        }
        continue;
      }
      placeReportField(state, record, source);
      if (family == ReportFamily::RevenueAllocation) setup.SubtotalOnly = true;
    }
  } catch (const std::runtime_error& e) {
    // A field the Communication file does not name: the report was saved
    // with other fields after the run was set up from it (the Communication
    // file of a peer, which hands no definition on). It is not run as another
    // report than the one set up.
    if (StartsWith(e.what(), "Find error")) {
      throw ReportSetupError("The report " + Trimmed(state.Comm.ReportTitle) +
                             " was changed after this run was set up: its fields are no longer the ones the run "
                             "was set up with, so it cannot run as set up.\r\rPlease print it again.");
    }
    throw;
  }

  // 6. Periods; the widths that depend on the whole report.
  if (family == ReportFamily::Cases && state.Periods.AnyBoundary) BuildPeriods(state);
  if (family == ReportFamily::RevenueAllocation) {
    FirstLastBillingDates(state);
    BuildPeriods(state);
  }
  if (family == ReportFamily::Transactions && setup.SubtotalOnly) {
    for (TVEXODat& field : setup.RunFields) {
      if (field.Code == "F41" || field.Code == "F42") field.Width = 30;
    }
  }
  if (family == ReportFamily::DocketCalendar) SizeDocketAttendees(state);

  // 7. Lines of the print engine's row tables.
  if (family == ReportFamily::Cases) {
    const int column = std::max(setup.NotesColumn, setup.CaseDescriptionColumn);
    if (column > 0) {
      setup.RowBufferLines = kNotesRowLines;
      setup.MaxColumn = std::max(setup.MaxColumn, column);
    } else {
      setup.RowBufferLines = setup.LinesPerRecord + 1;
    }
  } else if (family == ReportFamily::RevenueAllocation) {
    setup.RowBufferLines = setup.LinesPerRecord + 1;
  } else {
    setup.RowBufferLines = setup.MaxLines + 2;
    setup.RowBufferThirdTableOnly = family == ReportFamily::DocketCalendar;
  }

  // 8. Subtotal levels; the order of the calculated fields.
  if (family == ReportFamily::Transactions && setup.SubtotalOnly && setup.DateGroupEntry != -1)
    ++setup.SubtotalLevelCount;
  if (setup.SubtotalLevelCount == 0) setup.AnySortOption = false;
  if (state.Calc.HasCalcFields) OrderCalculatedFields(state);

  // 9. Closing steps.
  closingSteps(state);
}

}  // namespace kestrun::setup
