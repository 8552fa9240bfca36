// The pump that keeps a window program's windows painted while one of its
// threads waits for a database server (RepaintWhileServersWait in qt_ui.h),
// what it does with the person's input meanwhile, and the work that waits
// for the end of a wait.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace platform::ui {

// How long a wait goes on before the window shows that it waits (the wait
// cursor): input given before then is kept and acts once the wait is over,
// input given after it is dropped.
inline constexpr std::chrono::milliseconds kBusyNoticeAfter{1000};

// True while a wait of the window thread shows its busy notice (any thread
// may ask).
bool BusyNoticeShown();

// Runs `work` now, or, asked inside a server wait (by work the wait's pump
// lets through), once the wait is over, in order with the input kept
// meanwhile: the server is busy with the command that waits. Nothing runs
// once `context` is gone.
void AfterServerWait(QObject* context, std::function<void()> work);

// While one lives on the thread, input is taken again even inside a wait's
// pump: a box shown then is answered by the keys pressed while it shows.
class InputTakenWhileShown {
 public:
  InputTakenWhileShown();
  ~InputTakenWhileShown();
  InputTakenWhileShown(const InputTakenWhileShown&) = delete;
  InputTakenWhileShown& operator=(const InputTakenWhileShown&) = delete;
};

}  // namespace platform::ui
