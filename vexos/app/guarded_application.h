// The application object of VEXOS. Whatever a window's handler lets escape
// is shown in an error box and the program goes on with its windows, as a
// failed command leaves them; it never ends the program through
// std::terminate.
#pragma once

#include <QApplication>

namespace vexo::app {

class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
};

// The error box of an exception nobody caught: its text (none for a bare
// abort) and the contact line.
void ShowUncaught(const char* text);

}  // namespace vexo::app
