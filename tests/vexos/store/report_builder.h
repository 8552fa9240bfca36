// Report definitions built by tests and benchmarks as the designer leaves
// them: columns placed field by field, sorts, ranges and calculated columns,
// and a new report saved into an office's report set.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/ui/ui.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/report_set.h"

namespace vexo::store::testing {

// A column of a cases, revenue allocation or matter report, on `line` of its
// stacked lines; `width` is its effective width (0: an amount's own).
inline TFld& GridField(ReportDefinition& d, int slot, const std::string& code, const std::string& kind, int column,
                       int line = 1, int width = 0) {
  TFld& f = d.ReportFields[slot];
  f.Code = code;
  f.Kind = kind;
  f.Column = column;
  f.Line = line;
  f.EffectiveWidth = width;
  return f;
}

// A column of a docket or transactions report: each entry `width`
// characters wide and `lines` lines deep.
inline TFld& FlowField(ReportDefinition& d, int slot, const std::string& code, const std::string& kind, int column,
                       int width, int lines = 1) {
  TFld& f = d.ReportFields[slot];
  f.Code = code;
  f.Kind = kind;
  f.Column = column;
  f.Line = 1;
  f.Width = width;
  f.Lines = lines;
  return f;
}

inline TFld& Sorted(TFld& f, int order, const std::string& type = " ") {
  f.SortOrder = order;
  f.SortType = type;
  return f;
}

// A range of the field: `type` "I" includes, "E" excludes.
inline TFld& Ranged(TFld& f, const std::string& type, const std::string& from, const std::string& to) {
  f.RangeType = type;
  f.RangeFrom = from;
  f.RangeTo = to;
  return f;
}

// A calculated column, as the designer adds it (AddCalculatedColumn).
inline TCalcFld& CalculatedField(ReportDefinition& d, int slot, int column, const std::string& name,
                                 const std::string& components, int action, int width) {
  return AddCalculatedColumn(d, slot, column, name, components, action, width);
}

// A cases report of other fields than the demo office's Cases by Atty
// (which ranges on B17 and B08): a processor reading it against a
// Communication file prepared from that design would not find its fields.
inline ReportDefinition OtherCasesByAttyDesign() {
  ReportDefinition d;
  Sorted(GridField(d, 1, "B05", "C", 1, 1, 4), 1, "S");
  GridField(d, 2, "A01", "C", 2, 1, 7);
  GridField(d, 3, "B01", "C", 2, 2, 7);
  GridField(d, 4, "B30", "C", 3, 1, 36);
  return d;
}

// Where a report set is: the office's data folder, the program folder that
// holds the template sets, and the workstation whose set it is.
struct SetPlace {
  std::string Folder;
  std::string ProgramFolder;
  std::string Workstation;
};

// Saves `definition` as the new report `name` of the family's set, as the
// designer's Add does; its number. `type` is the type digit of a
// transactions or revenue allocation report. Throws, with the set's message,
// when the set does not open or the report is not saved.
inline int SaveNewReport(ReportFamily family, const SetPlace& place, const std::string& name,
                         ReportDefinition definition, int type = -1) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  ReportSet set(family, place.Folder, place.ProgramFolder, place.Workstation);
  if (set.Open() != OpenResult::Opened) throw std::runtime_error("The report set did not open: " + ui.lastText());
  set.AddingReport = true;
  set.CurrentReportName = name;
  set.TransactionType = type;
  set.NewReportNumber = set.FirstFreeReportNumber();
  const int number = set.NewReportNumber;
  if (set.FieldsToFile(definition) != SaveOutcome::Saved) {
    throw std::runtime_error("The report " + name + " was not saved: " + ui.lastText());
  }
  set.AddingReport = false;
  set.Close();
  return number;
}

// The number of the family's report called `name`, if the set holds one.
inline std::optional<int> SavedReportNumber(ReportFamily family, const SetPlace& place, const std::string& name) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  ReportSet set(family, place.Folder, place.ProgramFolder, place.Workstation);
  if (set.Open() != OpenResult::Opened) throw std::runtime_error("The report set did not open: " + ui.lastText());
  const auto index = set.FindReport(name);
  std::optional<int> number;
  if (index) number = set.Reports().at(*index).number;
  set.Close();
  return number;
}

}  // namespace vexo::store::testing
