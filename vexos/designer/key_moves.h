// The designer's keyboard as tables: where Tab, Page Up/Down and the arrow
// keys take the focus from each place of the window, the Ranges tab's own
// Tab order and the arrow search among the catalogue entries of one row.
// The window says where the focus is and carries out the move it is given.
#pragma once

#include <optional>
#include <vector>

#include "vexos/designer/field_catalogue.h"

namespace vexo::designer {

// ---- The window's three focus areas and its keys ---------------------------------------------------
enum class FocusArea { None, Columns, Buttons, Catalogue };
enum class DesignerKey { Tab, PageUp, PageDown, Left, Right, Up, Down };

// Where the focus is when a key comes, as far as the keys care.
struct KeyPlace {
  FocusArea area = FocusArea::None;  // the area framed purple
  bool onColumnBox = false;
  bool onExit = false;               // the Exit button
  bool inCatalogue = false;          // inside the page control (never in view only)
  bool onFirstPage = false;          // the catalogue's first page is shown
  bool inCalcEditor = false;         // a control of the calculated-field editor, on its tab
  bool onRangesTab = false;
  bool hasCurrentBox = false;        // a column box to come back to
};

// What a key does; NotHandled leaves the key to its widget.
enum class KeyMove {
  NotHandled,
  FocusExit,
  FocusCatalogue,
  FocusButtons,
  FocusCurrentBox,
  NextPage,          // Tab through the catalogue's pages
  PreviousPage,
  CalcEditorTab,     // the calculated-field editor's order (NextCalcTabStop)
  RangesTab,         // the Ranges tab's order (NextRangesStop)
  CatalogueArrow,    // Left/Right among the entries (the Ranges tab: RangesArrow)
  BoxLeft, BoxRight, BoxUp, BoxDown,
};
KeyMove MoveForKey(const KeyPlace& place, DesignerKey key, bool shift);

// The Tag step of a box move: a column aside, a line up or down.
int BoxTagStep(KeyMove move);

// ---- The Ranges tab ------------------------------------------------------------------------------------
// A place on the Ranges tab (rows 1..count, the grid's columns as RangeColumn).
struct RangesStop {
  enum class Kind {
    Other,     // none of the below: the key is not the tab's
    Done,      // "D&one with Ranges"
    Buttons,   // the designer's buttons (focusButtons)
    OnlyBox,   // row's "only" box
    Editor,    // the cell editor on row, column (from: open there; to: StringGridROClick)
    Grid,      // the grid itself with its current cell row, column (to: selected, not opened)
    Stay,      // the key is taken, the focus stays
  };
  Kind kind = Kind::Other;
  int row = 0;
  int column = 0;
  bool operator==(const RangesStop&) const = default;
};
// Tab (Shift+Tab: `backwards`) from `from` with `count` ranges: where the
// focus goes, nothing when the key is not the tab's.
std::optional<RangesStop> NextRangesStop(const RangesStop& from, bool backwards, int count);
// Left or Right on row's "only" box: Left back to the row's "to" cell.
RangesStop RangesArrow(int row, bool left);

// ---- The arrow search among catalogue entries ---------------------------------------------------------
// An entry's label as the search sees it.
struct LabelSpot {
  int left = 0;
  int top = 0;
  bool candidate = false;  // shown, enabled, beside the highlighted one on its page
};
// How far across the search reaches on a page: wider on the pages with wide entries.
int ArrowReach(CataloguePage page);
// Left or Right from `from`: the first candidate in catalogue order on the
// same row (tops within 5 pixels) within `reach` on that side.
std::optional<std::size_t> LabelBeside(const LabelSpot& from, const std::vector<LabelSpot>& labels, bool left,
                                       int reach);
// Up or Down from `from`: the candidate above or below in its column, from
// a column's foot on to the next column's head (and back up), so that every
// entry of a page can be reached.
std::optional<std::size_t> LabelAboveOrBelow(const LabelSpot& from, const std::vector<LabelSpot>& labels, bool up);

}  // namespace vexo::designer
