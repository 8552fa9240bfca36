// The designer's key tables: Tab, Page Up/Down and the arrows from each
// place of the window, the Ranges tab's Tab order, and the arrow search
// among the catalogue entries of one row.
#include "vexos/designer/key_moves.h"

#include <gtest/gtest.h>

#include "vexos/designer/range_staging.h"

namespace vexo::designer {
namespace {

using M = KeyMove;
using Key = DesignerKey;

struct KeyCase {
  const char* name;
  KeyPlace place;
  Key key;
  bool shift;
  M move;
};

KeyPlace box() { return {.area = FocusArea::Columns, .onColumnBox = true, .hasCurrentBox = true}; }
KeyPlace exitButton(bool currentBox) {
  return {.area = FocusArea::Buttons, .onExit = true, .hasCurrentBox = currentBox};
}
KeyPlace page(bool first, bool currentBox = true) {
  return {.area = FocusArea::Catalogue, .inCatalogue = true, .onFirstPage = first, .hasCurrentBox = currentBox};
}
KeyPlace calcEditor() { return {.area = FocusArea::Catalogue, .inCatalogue = true, .inCalcEditor = true}; }
KeyPlace rangesTab() { return {.area = FocusArea::Catalogue, .inCatalogue = true, .onRangesTab = true}; }
KeyPlace area(FocusArea a) { return {.area = a}; }

TEST(KeyMoves, EachKeyFromEachPlace) {
  const KeyCase cases[] = {
      // Tab round the three areas.
      {"Tab from a box", box(), Key::Tab, false, M::FocusCatalogue},
      {"Shift+Tab from a box", box(), Key::Tab, true, M::FocusExit},
      {"Tab from Exit", exitButton(true), Key::Tab, false, M::FocusCurrentBox},
      {"Tab from Exit without a box", exitButton(false), Key::Tab, false, M::NotHandled},
      {"Shift+Tab from Exit", exitButton(true), Key::Tab, true, M::NotHandled},
      {"Tab among the buttons", area(FocusArea::Buttons), Key::Tab, false, M::NotHandled},
      // Tab through the catalogue's pages.
      {"Tab on a page", page(false), Key::Tab, false, M::NextPage},
      {"Shift+Tab on a page", page(false), Key::Tab, true, M::PreviousPage},
      {"Tab on the first page", page(true), Key::Tab, false, M::NextPage},
      {"Shift+Tab on the first page", page(true), Key::Tab, true, M::FocusCurrentBox},
      {"Shift+Tab on the first page without a box", page(true, false), Key::Tab, true, M::NotHandled},
      {"Tab in the calculated-field editor", calcEditor(), Key::Tab, true, M::CalcEditorTab},
      {"Tab on the Ranges tab", rangesTab(), Key::Tab, false, M::RangesTab},
      // Page Down and Page Up go round the areas.
      {"Page Down from the columns", area(FocusArea::Columns), Key::PageDown, false, M::FocusCatalogue},
      {"Page Up from the columns", area(FocusArea::Columns), Key::PageUp, false, M::FocusButtons},
      {"Page Down from the catalogue", area(FocusArea::Catalogue), Key::PageDown, false, M::FocusButtons},
      {"Page Up from the catalogue", area(FocusArea::Catalogue), Key::PageUp, false, M::FocusCurrentBox},
      {"Page Down from the buttons", area(FocusArea::Buttons), Key::PageDown, false, M::FocusCurrentBox},
      {"Page Up from the buttons", area(FocusArea::Buttons), Key::PageUp, false, M::FocusCatalogue},
      {"Page Down before any area", area(FocusArea::None), Key::PageDown, false, M::NotHandled},
      // The arrows.
      {"Left in the catalogue", page(false), Key::Left, false, M::CatalogueArrow},
      {"Right on the Ranges tab", rangesTab(), Key::Right, false, M::CatalogueArrow},
      {"Up in the catalogue", page(false), Key::Up, false, M::CatalogueArrow},
      {"Down in the catalogue", page(true), Key::Down, false, M::CatalogueArrow},
      {"Down on the Ranges tab", rangesTab(), Key::Down, false, M::NotHandled},
      {"Up in the calculated-field editor", calcEditor(), Key::Up, false, M::NotHandled},
      {"Left on a box", box(), Key::Left, false, M::BoxLeft},
      {"Right on a box", box(), Key::Right, false, M::BoxRight},
      {"Up on a box", box(), Key::Up, false, M::BoxUp},
      {"Down on a box", box(), Key::Down, false, M::BoxDown},
      {"Left on a button", area(FocusArea::Buttons), Key::Left, false, M::NotHandled},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MoveForKey(c.place, c.key, c.shift), c.move);
  }
  // A box's Tag is line * 100 + column.
  EXPECT_EQ(BoxTagStep(M::BoxLeft), -1);
  EXPECT_EQ(BoxTagStep(M::BoxRight), 1);
  EXPECT_EQ(BoxTagStep(M::BoxUp), -100);
  EXPECT_EQ(BoxTagStep(M::BoxDown), 100);
}

using S = RangesStop;
using SK = RangesStop::Kind;

struct RangesCase {
  const char* name;
  S from;
  bool backwards;
  int count;
  std::optional<S> to;
};

TEST(KeyMoves, TheRangesTabsTabOrder) {
  const RangesCase cases[] = {
      {"Done to the buttons", {SK::Done}, false, 2, S{SK::Buttons}},
      {"Shift+Tab from Done", {SK::Done}, true, 2, std::nullopt},
      {"designation to from", {SK::Editor, 1, kRangeDesignation}, false, 2, S{SK::Editor, 1, kRangeFrom}},
      {"to to the only box", {SK::Editor, 1, kRangeTo}, false, 2, S{SK::OnlyBox, 1}},
      {"only box to the next row", {SK::OnlyBox, 1}, false, 2, S{SK::Editor, 2, kRangeDesignation}},
      {"last only box round to the first row", {SK::OnlyBox, 2}, false, 2, S{SK::Editor, 1, kRangeDesignation}},
      {"Shift+Tab from an only box", {SK::OnlyBox, 2}, true, 2, S{SK::Editor, 2, kRangeTo}},
      {"Shift+Tab from from", {SK::Editor, 2, kRangeFrom}, true, 2, S{SK::Editor, 2, kRangeDesignation}},
      {"Shift+Tab from a designation", {SK::Editor, 2, kRangeDesignation}, true, 2, S{SK::OnlyBox, 1}},
      {"Shift+Tab from the first designation", {SK::Editor, 1, kRangeDesignation}, true, 3, S{SK::OnlyBox, 3}},
      {"Shift+Tab without ranges", {SK::OnlyBox, 1}, true, 0, std::nullopt},
      {"the grid on an only cell", {SK::Grid, 2, kRangeOnlyBox}, false, 2, S{SK::Editor, 2, kRangeDesignation}},
      {"the grid on another cell", {SK::Grid, 2, kRangeFrom}, false, 2, std::nullopt},
      {"Shift+Tab on the grid", {SK::Grid, 2, kRangeOnlyBox}, true, 2, std::nullopt},
      {"elsewhere", {SK::Other}, false, 2, std::nullopt},
  };
  for (const RangesCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NextRangesStop(c.from, c.backwards, c.count), c.to);
  }
  EXPECT_EQ(RangesArrow(3, true), (S{SK::Grid, 3, kRangeTo}));
  EXPECT_EQ(RangesArrow(3, false), S{SK::Stay});
}

TEST(KeyMoves, TheArrowSearchTakesTheFirstEntryOfTheRowWithinReach) {
  // The highlighted entry at 300,40; the others by catalogue order.
  const LabelSpot from{300, 40, false};
  const std::vector<LabelSpot> labels = {
      {500, 40, true},   // 0: too far right for 200, within 250
      {120, 42, true},   // 1: left, within reach
      {420, 45, true},   // 2: right, within 5 pixels of the row
      {200, 46, true},   // 3: left, 6 pixels off the row
      {350, 40, false},  // 4: right, but not a candidate (hidden, disabled or another page)
      {60, 40, true},    // 5: too far left for 200 and 250
  };
  struct Case {
    const char* name;
    bool left;
    int reach;
    std::optional<std::size_t> found;
  };
  const Case cases[] = {
      {"Right", false, 200, 2u},
      {"Right on a wide page", false, 250, 0u},
      {"Left", true, 200, 1u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LabelBeside(from, labels, c.left, c.reach), c.found);
  }
  EXPECT_EQ(LabelBeside(from, {{350, 40, false}, {60, 40, true}}, true, 200), std::nullopt);
  EXPECT_EQ(ArrowReach(CataloguePage::Financial), 250);
  EXPECT_EQ(ArrowReach(CataloguePage::Allocation), 250);
  EXPECT_EQ(ArrowReach(CataloguePage::Client), 200);
}

// Up and Down go down a column and on to the next column's head, so that
// every entry is reached, also one Left and Right never reach.
TEST(KeyMoves, UpAndDownGoDownEachColumnAndOnToTheNext) {
  const std::vector<LabelSpot> labels = {
      {10, 60, true},    // 0: first column, second row
      {30, 20, true},    // 1: first column (within 40 of its left), first row
      {300, 20, true},   // 2: second column, first row
      {320, 80, true},   // 3: second column, third row
      {10, 40, false},   // 4: not a candidate (hidden, disabled or another page)
      {900, 40, true},   // 5: a column of its own, far right
  };
  struct Case {
    LabelSpot from;
    bool up;
    std::optional<std::size_t> to;
  };
  const Case cases[] = {
      {{30, 20, false}, false, 0u},             // down the first column
      {{10, 60, false}, false, 2u},             // its foot: on to the next column's head
      {{300, 20, false}, true, 0u},             // and back up
      {{320, 80, false}, false, 5u},
      {{900, 40, false}, false, std::nullopt},  // the last entry of the page
      {{30, 20, false}, true, std::nullopt},    // the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from.left << "," << c.from.top << (c.up ? " up" : " down"));
    EXPECT_EQ(LabelAboveOrBelow(c.from, labels, c.up), c.to);
  }
}

}  // namespace
}  // namespace vexo::designer
