// The pump that keeps a window program's windows painted while one of its
// threads waits for a database server (RepaintWhileServersWait in qt_ui.h),
// and what it does with the person's input meanwhile: drops it.
#pragma once

namespace platform::ui {

// While one lives on the thread, input is taken again even inside a wait's
// pump: a box shown then is answered by the keys pressed while it shows.
class InputTakenWhileShown {
 public:
  InputTakenWhileShown();
  ~InputTakenWhileShown();
  InputTakenWhileShown(const InputTakenWhileShown&) = delete;
  InputTakenWhileShown& operator=(const InputTakenWhileShown&) = delete;

 private:
  bool m_wasDropping;
};

}  // namespace platform::ui
