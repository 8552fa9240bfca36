// The calculated-field editor's Tab order: the designer's table with every
// control usable, and the way on past hidden or disabled ones (OK is
// disabled until the open field changes).
#include "vexos/designer/calc_editor_tab_order.h"

#include <gtest/gtest.h>

#include <set>

namespace vexo::designer {
namespace {

using C = CalcTabStop;

struct TabCase {
  const char* name;
  C from;
  bool backwards;
  std::set<C> unusable;
  std::optional<C> next;
};

TEST(CalcEditorTabOrder, GoesOnToTheNextControlThatCanTakeTheFocus) {
  const TabCase cases[] = {
      // The table itself.
      {"Tab from the list", C::Fields, false, {C::Delete}, C::Add},
      {"Tab from Create", C::Add, false, {}, C::Selected},
      {"Tab from the decimals", C::Decimals, false, {}, C::Action},
      {"Tab from the sort order", C::Sort, false, {}, C::Format},
      {"Tab from the range kind", C::IncludeExclude, false, {}, C::From},
      {"Tab from to", C::To, false, {}, C::Ok},
      {"Tab from Cancel", C::Cancel, false, {}, C::Fields},
      {"Shift+Tab from the list", C::Fields, true, {}, C::Cancel},
      {"Shift+Tab from the grid", C::Selected, true, {C::Add}, C::Delete},
      {"Shift+Tab from the format", C::Format, true, {}, C::Action},
      {"Shift+Tab from the range kind", C::IncludeExclude, true, {}, C::Format},
      {"Shift+Tab from OK", C::Ok, true, {}, C::From},
      // The table's own alternatives.
      {"no action for this field", C::Decimals, false, {C::Action}, C::Sort},
      {"no range limits", C::IncludeExclude, false, {C::From}, C::Ok},
      {"no format", C::IncludeExclude, true, {C::Format}, C::Sort},
      // Past controls the table does not provide for.
      {"OK disabled after to", C::To, false, {C::Ok}, C::Cancel},
      {"OK disabled after the range kind", C::IncludeExclude, false, {C::From, C::Ok}, C::Cancel},
      {"Shift+Tab from Cancel with OK disabled", C::Cancel, true, {C::Ok}, C::From},
      {"Shift+Tab from the format without an action", C::Format, true, {C::Action}, C::Decimals},
      {"neither Create nor Delete", C::Fields, false, {C::Add, C::Delete}, C::Selected},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NextCalcTabStop(c.from, c.backwards, [&](C control) { return !c.unusable.count(control); }), c.next);
  }
}

TEST(CalcEditorTabOrder, NothingUsableLeavesTheFocusWhereItIs) {
  EXPECT_EQ(NextCalcTabStop(C::To, false, [](C) { return false; }), std::nullopt);
  // Only the range limits: the order comes round to them.
  EXPECT_EQ(NextCalcTabStop(C::To, false, [](C control) { return control == C::From || control == C::To; }),
            C::From);
}

}  // namespace
}  // namespace vexo::designer
