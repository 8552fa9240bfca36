// What the designer's small dialogs decide, without their windows: the
// eight pairs of a multiple-range field, the advanced date options, the
// order of address types, the annotation, the name of a calculated field,
// the header comment before a run and the drawing of the View All grid.
// Each dialog window fills one of these, lets it decide, and reads it back.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexos/store/report_definition.h"

namespace vexo::designer {

// ---- Multiple ranges ("Quillcastor VEXO Multiple Range") -------------------------------------
struct MultipleRangeForm {
  static constexpr int kPairs = store::ReportDefinition::kRangePairs;

  std::string heading;    // "Inclusive ranges for " or "Exclusive ranges for " + field name
  std::string fieldCode;  // B01, F07 and X07 are compared right-aligned
  int maxLength = 20;
  bool upperCase = false;
  std::array<store::RangePair, kPairs> pairs;  // pair 1 at index 0
  bool confirmed = false;

  // Where a refused OK puts the focus: the pair (1-8) and which of its edits.
  struct Refusal {
    int pair = 0;
    bool fromEdit = true;
    std::string message;
  };

  static std::string Heading(const std::string& designation, const std::string& fieldName);

  // Shown: not confirmed.
  void shown() { confirmed = false; }
  // Typing into an edit: the text as the edit takes it (maximum length, case).
  std::string edited(const std::string& text) const;
  // Entering the to edit of `pair` (1-8): an empty one takes the from text.
  void enterTo(int pair);
  // OK: every pair checked in the order 1, 2, 3, 4, 7, 8, 5, 6; the first
  // refusal shows its warning, clears `confirmed` and is returned (the
  // dialog stays open). Nothing: every pair passed, the dialog closes.
  std::optional<Refusal> confirm();
};

// ---- Advanced date options -------------------------------------------------------------------
enum class DatePeriod { Month, Quarter, Year };
struct DateOptionsForm {
  DatePeriod period = DatePeriod::Month;
  bool hideDetail = false;
  bool confirmed = false;
  void shown() { confirmed = false; }
  void save() { confirmed = true; }  // "&Save"; "&Ignore advanced date options" leaves it unconfirmed
};

// ---- Sort addresses ------------------------------------------------------------------------------
// The choices of the address order, the last cancelling the address sort.
const std::vector<std::string>& AddressSortChoices();

// ---- Annotation -----------------------------------------------------------------------------------
struct AnnotationForm {
  static constexpr std::size_t kMaxLength = 500;
  std::string caption;  // "Full description of " + report name
  std::string text;
  bool confirmed = false;
  static std::string Caption(const std::string& reportName) { return "Full description of " + reportName; }
  void shown() { confirmed = false; }
  void ok() { confirmed = true; }
};

// ---- Name of a calculated field ------------------------------------------------------------------
struct CalcNameForm {
  static constexpr std::size_t kMaxLength = 36;
  std::string name;
  bool confirmed = false;  // cleared by the caller before each use
  void ok();               // trailing blanks removed, confirmed
};

// ---- Header comment before a run -------------------------------------------------------------------
struct HeaderCommentForm {
  static constexpr std::size_t kMaxLength = 30;
  std::string comment;
  bool dontAsk = false;  // "Don't bother me about this - I don't use header comments"
  bool confirmed = false;
  bool printCancelled = false;
  void shown();
  void ok() { confirmed = true; }
  // Closing: without OK, asks "Cancel the printing of this report?"; Yes
  // cancels the run. The window closes either way.
  void closing();
};

// ---- View All ------------------------------------------------------------------------------------------
// What View All shows: a header per column (1-21) and rows of six per layout line.
struct FullViewContent {
  std::string caption;
  int highestUsedColumn = 0;
  int columnWidth = 60;
  int rowHeight = 14;
  std::vector<std::string> headers;             // 21
  std::vector<std::vector<std::string>> cells;  // rows from 1, each 21 texts
  std::vector<int> rowHeights;                  // per row from 1; 0 hides a row
};

// The grid's hint and the column shown first.
std::string FullViewHint(int visibleColumns, int highestUsedColumn);
int FullViewStartColumn(int visibleColumns, int highestUsedColumn);
// Every text of the grid is drawn without its leading blanks, this many
// pixels in from its cell's edge, with as much room kept on its right.
inline constexpr int kFullViewTextMargin = 3;
// The width of each of the 21 grid columns: the widest text of its cells and
// header lines with its margins, so that no text is cut; `textWidth` measures
// a text in the grid's font. A column without cell text is as wide as its
// header.
std::vector<int> FullViewColumnWidths(const FullViewContent& content,
                                      const std::function<int(const std::string&)>& textWidth);
// Row 0 holds the header's two lines one above the other.
int FullViewHeaderHeight(int lineHeight);

enum class ViewColour { Black, Blue, White, Lime, Yellow };
struct ViewCellStyle {
  ViewColour text = ViewColour::Black;
  ViewColour background = ViewColour::White;
  bool underline = false;
};
// A cell of rows 1 on: rows form blocks of six per layout line.
ViewCellStyle FullViewCellStyle(int row, int gridColumn, const std::string& text, bool blockFirstRowBlank,
                                bool selectedOrFocused, int rowHeight);
// Row 0 of a used column: the header up to "(", and the seven characters
// that begin one before it (the column's width) for its second line.
std::array<std::string, 2> FullViewHeaderLines(const std::string& header);

}  // namespace vexo::designer
