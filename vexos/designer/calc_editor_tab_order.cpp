#include "vexos/designer/calc_editor_tab_order.h"

#include <array>
#include <vector>

namespace vexo::designer {
namespace {

using C = CalcTabStop;
constexpr std::size_t kControls = static_cast<std::size_t>(C::Cancel) + 1;

struct Step {
  std::vector<C> forward;   // Tab: the first usable of these
  std::vector<C> backward;  // Shift+Tab
};

// The order, by control; a control with two choices takes the second when
// the first is hidden or disabled.
const std::array<Step, kControls>& order() {
  static const std::array<Step, kControls> steps = {{
      /* Fields */ {{C::Add, C::Delete}, {C::Cancel}},
      /* Add */ {{C::Selected}, {C::Fields}},
      /* Delete */ {{C::Selected}, {C::Fields}},
      /* Selected */ {{C::Column}, {C::Add, C::Delete}},
      /* Column */ {{C::Width}, {C::Selected}},
      /* Width */ {{C::Decimals}, {C::Column}},
      /* Decimals */ {{C::Action, C::Sort}, {C::Width}},
      /* Action */ {{C::Sort}, {C::Decimals}},
      /* Sort */ {{C::Format, C::IncludeExclude}, {C::Action, C::Decimals}},
      /* Format */ {{C::IncludeExclude}, {C::Action}},
      /* IncludeExclude */ {{C::From, C::Ok}, {C::Format, C::Sort}},
      /* From */ {{C::To}, {C::IncludeExclude}},
      /* To */ {{C::Ok}, {C::From}},
      /* Ok */ {{C::Cancel}, {C::From, C::IncludeExclude}},
      /* Cancel */ {{C::Fields}, {C::Ok}},
  }};
  return steps;
}

}  // namespace

std::optional<CalcTabStop> NextCalcTabStop(CalcTabStop from, bool backwards, const CalcTabStopUsable& usable) {
  CalcTabStop at = from;
  // Every control is passed over at most once before the order comes round.
  for (std::size_t tries = 0; tries < kControls; ++tries) {
    const Step& step = order().at(static_cast<std::size_t>(at));
    const std::vector<C>& choices = backwards ? step.backward : step.forward;
    for (C choice : choices)
      if (usable(choice)) return choice;
    at = choices.back();
  }
  return std::nullopt;
}

}  // namespace vexo::designer
