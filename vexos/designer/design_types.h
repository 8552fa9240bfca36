// The pieces of the design model: what the caller asks of one showing of
// the designer, the flags of that one dispatch, and the data the window
// shows (column boxes, sort places, range rows, component rows).
#pragma once

#include <array>
#include <string>

#include "vexos/store/report_family.h"

namespace vexo::designer {

// ---- The request ---------------------------------------------------------------------
// What the designer is opened for.
enum class DesignUse {
  Design,    // Add, Copy, Modify, stack entry Add/Modify: the user edits
  ViewOnly,  // another workstation's report (import View): nothing can be edited
  Print,     // Print, Mail Labels, delayed run, import Print: prepare the run, never shown
  Stacker,   // as Print, the run stored as a stack entry
};

struct DesignRequest {
  store::ReportFamily family = store::ReportFamily::Cases;
  int transactionType = -1;          // TransactionType of the report
  std::string reportName;            // shown in the header, trimmed
  std::string annotation;            // ReportAnnotation, trimmed
  std::string caseManagerTemplateId; // family m: the template whose fields are offered
  DesignUse use = DesignUse::Design;
  bool mailLabels = false;           // Print for mailing labels
  bool otherWorkstationRun = false;  // the report of another workstation is printed
  bool saveEnabled = false;          // Copy: Save starts enabled, so the copy is stored
};

// ---- The flags of one dispatch -----------------------------------------------------------
// Every dispatch starts from these values (set from its request), so nothing
// an earlier showing left behind reaches the next one.
struct DesignFlags {
  bool DesignPrintMode = false;
  bool DesignMailLabels = false;
  bool DesignViewOnly = false;
  bool StackerRun = false;
  bool OtherWorkstationRun = false;
  bool DesignChanged = false;       // the manager writes the definition back
  bool DesignSaved = false;         // Save passed the design rules
  bool DesignExitConfirmed = false; // the user left by Exit
  bool PrintCancelled = false;
  bool RangeGridReload = false;     // loading again only to rebuild the range rows
  bool RespAttyRangeFlag = false;   // the "Resp attorneys 1, 2 or 3" pseudo range exists
  bool CloseGuard = false;          // Save refuses the close it started
  bool SaveEnabled = false;         // the "&Save" button

  static DesignFlags ForRequest(const DesignRequest& request);
};

// ---- Column boxes --------------------------------------------------------------------------
inline constexpr int kColumnBoxes = 21;
inline constexpr int kBoxRows = 6;
inline constexpr int kParkedTag = 121;  // an empty box kept hidden at the far right

// Column box n shows slot n. Its Tag places it: line x 100 + column
// (families t and d: 100 + column).
struct ColumnBox {
  int tag = 0;
  bool visible = false;
  bool allocationPayment = false;  // holds a revenue allocation payment-range field
  std::array<std::string, kBoxRows> rows;  // each kBoxRowWidth characters
  std::string hint;

  int column() const { return tag % 100; }
  int line() const { return tag / 100; }
  bool captionBlank() const;  // row 0 holds no text
  bool operator==(const ColumnBox&) const = default;
};

// ---- Sorts ----------------------------------------------------------------------------------
// TSortInfo: the slot that sorts at a place (0 = empty) and its sort option.
struct SortInfo {
  int slot = 0;
  std::string option;
  bool operator==(const SortInfo&) const = default;
};
inline constexpr int kSortPlaces = 5;

// ---- The Ranges tab's rows --------------------------------------------------------------------
inline constexpr int kMaxRanges = 5;
// Said when a sixth range is asked for.
inline constexpr char kRangeLimitText[] =
    "There is a limit of 5 ranges on a report.  You must delete\ran existing range before you can add a new one.";

struct RangeRow {
  std::string caption;      // column 0
  std::string designation;  // column 1: "I", "E", "X", "Y"
  std::string from, to;     // columns 2 and 3, as shown
  bool rangeOnly = false;   // column 4: the row's "only" box is ticked
  int slot = 0;             // column 5
  bool multiple = false;    // column 6: "1" for multiple ranges
  bool operator==(const RangeRow&) const = default;
};

// ---- The calculated-field component list -------------------------------------------------------
// One row per column a calculated field may use.
struct ComponentRow {
  int column = 0;
  std::string caption;
  std::string text;  // the column's transaction date range as shown
  int slot = 0;
  bool calculated = false;
  bool operator==(const ComponentRow&) const = default;
};

}  // namespace vexo::designer
