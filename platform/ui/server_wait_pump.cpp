// While a window thread waits for a database server, its windows go on
// painting, but they take no input: a key or click given then was given to
// a window that could not act on it, and kept for later it would act on
// whatever holds the focus once the wait ends (a question nobody has seen
// yet). So the pump reads the person's input and drops it, the window shows
// the wait cursor meanwhile, and the input that came during the wait's last
// moments is dropped as the wait ends. Timers and socket notifiers wait:
// their work may want the server too.
#include "platform/ui/server_wait_pump.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>

#include "platform/recordengine/server_waits.h"
#include "platform/ui/qt_ui.h"

namespace platform::ui {
namespace {

bool g_dropping = false;  // the window thread's pump is handling events now
bool g_busyCursor = false;

bool isInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// On the application: sees every event before its receiver does.
class InputDropper : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (!g_dropping) return false;
    if (isInput(*event)) return true;
    // The window's close box asks for an end the wait cannot give now.
    if (event->type() == QEvent::Close && event->spontaneous()) {
      event->ignore();
      return true;
    }
    return false;
  }
};

void handleEventsDroppingInput() {
  g_dropping = true;
  struct Done {
    ~Done() { g_dropping = false; }
  } done;
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
}

}  // namespace

InputTakenWhileShown::InputTakenWhileShown() : m_wasDropping(g_dropping) { g_dropping = false; }
InputTakenWhileShown::~InputTakenWhileShown() { g_dropping = m_wasDropping; }

void RepaintWhileServersWait() {
  // One dropper for the program's run, installed before any filter a
  // window installs later (those see the events first, as they always do).
  static QPointer<InputDropper> dropper;
  if (!dropper) {
    dropper = new InputDropper(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(dropper);
  }
  platform::recordengine::setServerWaitPump(
      [] {
        if (!g_busyCursor) {
          QApplication::setOverrideCursor(Qt::WaitCursor);
          g_busyCursor = true;
        }
        handleEventsDroppingInput();
      },
      [] {
        handleEventsDroppingInput();
        if (g_busyCursor) {
          QApplication::restoreOverrideCursor();
          g_busyCursor = false;
        }
      });
}

}  // namespace platform::ui
