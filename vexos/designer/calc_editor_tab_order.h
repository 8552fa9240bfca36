// The calculated-field editor's own Tab order on the Calculated Fields tab:
// from each of its controls the next (Tab) or previous (Shift+Tab) one,
// passing over controls that are hidden or disabled, so the focus goes on
// to one it can enter and Tab never leaves the tab.
#pragma once

#include <functional>
#include <optional>

namespace vexo::designer {

enum class CalcTabStop {
  Fields,          // CBCalcFields
  Add,             // BitBtnAddCalc
  Delete,          // BitBtnDelCalc
  Selected,        // StringGridSelected
  Column,          // SpinEditCalcCol
  Width,           // SpinEditCalcWidth
  Decimals,        // SpinEditCalcDecPlaces
  Action,          // CBAction
  Sort,            // wwDBComboBox1
  Format,          // RadioGroupFormat
  IncludeExclude,  // RadioGroupCalcIE
  From,            // EditFrom
  To,              // EditTo
  Ok,              // BitBtnCalcSave
  Cancel,          // BitBtnCalcCancel
};

// Whether a control can take the focus now (shown and enabled).
using CalcTabStopUsable = std::function<bool(CalcTabStop)>;

// The control Tab (or Shift+Tab, `backwards`) moves to from `from`: the
// first usable of the order's choices; when none of them is usable, the
// order goes on from the last of them. Nothing when no control of the
// editor is usable (the focus then stays).
std::optional<CalcTabStop> NextCalcTabStop(CalcTabStop from, bool backwards, const CalcTabStopUsable& usable);

}  // namespace vexo::designer
