// A step of the designer whose unexpected failure is shown and survived:
// the failure's text after the step's own lead, as information; the design
// keeps what the step changed before it failed and the window stays usable.
#pragma once

#include <exception>
#include <string>
#include <type_traits>

#include "platform/ui/ui.h"

namespace vexo::designer {

// Runs `step` (returning nothing, or whether it succeeded). True when it ran
// through and succeeded; a failure it raises is shown after `lead` and gives
// false.
template <typename Step>
bool RunShowingFailure(const std::string& lead, Step&& step) {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Step>>) {
      step();
      return true;
    } else {
      return static_cast<bool>(step());
    }
  } catch (const std::exception& e) {
    platform::ui::showInformation(lead + e.what());
    return false;
  }
}

}  // namespace vexo::designer
