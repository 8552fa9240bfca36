// While a window thread waits for a database server, its windows go on
// painting, but they act on nothing: the command that waits is not over.
// What the person types or clicks meanwhile is kept, in order, and acts
// once the wait is over, as typing ahead does on a busy desktop: a server
// that answers in a tenth of a second must not lose the keys of a person
// who types on. A wait that goes on longer shows the wait cursor, and input
// given under it is dropped: the person was shown that the window cannot
// take it, and kept for later it would act on whatever holds the focus then
// (a question nobody has seen yet). Kept input never goes to a window other
// than the one it was given to, nor to one that a modal window (a question
// shown after the wait) now stands in front of. Timers and socket notifiers
// wait: their work may want the server too; work that the pump lets
// through and that wants the server waits for the end of the wait
// (AfterServerWait).
#include "platform/ui/server_wait_pump.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "platform/recordengine/server_waits.h"
#include "platform/ui/qt_ui.h"

namespace platform::ui {
namespace {

using Clock = std::chrono::steady_clock;

// The record engine runs the pump after this much of a wait has passed.
constexpr std::chrono::milliseconds kFirstPumpAfter{40};

bool g_handling = false;    // the pump is handling events now
int g_shownBoxes = 0;       // boxes shown that take input even so
bool g_waiting = false;     // a wait has pumped and not ended
Clock::time_point g_waitBegan;
bool g_noticeShown = false;
std::atomic<bool> g_noticeVisible{false};
// Windows shown during the wait: input given to them then is not kept.
std::vector<QPointer<QWindow>> g_appeared;
bool g_replaying = false;   // an item kept is being given to its receiver
bool g_deliveryPosted = false;

// Input kept during a wait, rebuilt as the program's own event, or work
// that waits for the end of the wait; in the order they came.
struct Kept {
  QPointer<QObject> receiver;
  std::unique_ptr<QEvent> event;
  std::function<void()> work;
};
std::deque<Kept>& kept() {
  static std::deque<Kept> items;
  return items;
}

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

// The event again, as the program's own (not the window system's): given
// later, a key goes through the shortcuts as a typed one does. Null for
// input that is not kept (a shortcut override is asked again with its key;
// touch, drags and the input method's events are dropped).
std::unique_ptr<QEvent> rebuilt(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto& key = static_cast<const QKeyEvent&>(event);
      auto copy = std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                                              key.nativeVirtualKey(), key.nativeModifiers(), key.text(),
                                              key.isAutoRepeat(), key.count());
      copy->setTimestamp(key.timestamp());
      return copy;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      const auto& mouse = static_cast<const QMouseEvent&>(event);
      auto copy = std::make_unique<QMouseEvent>(mouse.type(), mouse.position(), mouse.scenePosition(),
                                                mouse.globalPosition(), mouse.button(), mouse.buttons(),
                                                mouse.modifiers(), mouse.pointingDevice());
      copy->setTimestamp(mouse.timestamp());
      return copy;
    }
    case QEvent::Wheel: {
      const auto& wheel = static_cast<const QWheelEvent&>(event);
      auto copy = std::make_unique<QWheelEvent>(wheel.position(), wheel.globalPosition(), wheel.pixelDelta(),
                                                wheel.angleDelta(), wheel.buttons(), wheel.modifiers(), wheel.phase(),
                                                wheel.inverted(), wheel.source(), wheel.pointingDevice());
      copy->setTimestamp(wheel.timestamp());
      return copy;
    }
    default:
      return nullptr;
  }
}

QWindow* windowOf(QObject* receiver) {
  if (auto* window = qobject_cast<QWindow*>(receiver)) return window;
  if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->window()->windowHandle();
  return nullptr;
}

// Whether input kept for `receiver` may act now: its window is still shown
// and no modal window stands in front of it. (A window shown since may have
// the keyboard now: what was given before it came goes where it was given.)
bool mayTake(QObject* receiver) {
  QWindow* window = windowOf(receiver);
  if (!window || !window->isVisible()) return false;
  const QWidget* modal = QApplication::activeModalWidget();
  return !modal || modal->windowHandle() == window;
}

void deliverOne();

void scheduleDelivery() {
  if (g_deliveryPosted || kept().empty() || !QCoreApplication::instance()) return;
  g_deliveryPosted = true;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { deliverOne(); }, Qt::QueuedConnection);
}

// One item kept, then the next one posted: each acts after what the one
// before started has had its turn (a question it asked stands in front of
// the window by then, and the keys given before it went up do not answer it).
void deliverOne() {
  g_deliveryPosted = false;
  if (platform::recordengine::serverWaitPumping()) {
    scheduleDelivery();  // still inside the wait
    return;
  }
  if (kept().empty()) return;
  Kept item = std::move(kept().front());
  kept().pop_front();
  scheduleDelivery();
  if (item.work) {
    if (item.receiver) item.work();
    return;
  }
  if (!item.receiver || !mayTake(item.receiver)) return;
  g_replaying = true;
  struct Done {
    ~Done() { g_replaying = false; }
  } done;
  QCoreApplication::sendEvent(item.receiver, item.event.get());
}

// On the application: sees every event before its receiver does.
class InputKeeper : public QObject {
 public:
  using QObject::QObject;
  ~InputKeeper() override { kept().clear(); }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (g_shownBoxes > 0) return false;
    if (!g_handling) {
      // Between waits, what the person gives now comes after what was kept
      // and is not yet given; the program's own events (those given again
      // among them) go on.
      if (kept().empty() || !event->spontaneous() || !isInput(*event)) return false;
      if (g_replaying && event->type() == QEvent::ShortcutOverride) return false;
      keep(receiver, *event);
      return true;
    }
    if (!isInput(*event)) {
      if (event->type() == QEvent::Show) {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (widget && widget->isWindow() && widget->windowHandle()) g_appeared.emplace_back(widget->windowHandle());
      }
      // The window's close box asks for an end the wait cannot give now.
      if (event->type() == QEvent::Close && event->spontaneous()) {
        event->ignore();
        return true;
      }
      return false;
    }
    if (!g_noticeShown) keep(receiver, *event);
    // No shortcut acts on a key now: it comes to the window, kept or dropped.
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    return true;
  }

 private:
  static void keep(QObject* receiver, const QEvent& event) {
    if (event.type() == QEvent::ShortcutOverride) {
      const_cast<QEvent&>(event).accept();
      return;
    }
    QWindow* window = windowOf(receiver);
    if (!window) return;
    if (g_handling && std::find(g_appeared.begin(), g_appeared.end(), window) != g_appeared.end()) return;
    if (auto copy = rebuilt(event)) kept().push_back({receiver, std::move(copy), {}});
  }
};

void handleEvents() {
  g_handling = true;
  struct Done {
    ~Done() { g_handling = false; }
  } done;
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
}

void pump() {
  const auto now = Clock::now();
  if (!g_waiting) {
    g_waiting = true;
    g_waitBegan = now - kFirstPumpAfter;
  }
  if (!g_noticeShown && now - g_waitBegan >= kBusyNoticeAfter) {
    handleEvents();  // what came before the notice is kept
    QApplication::setOverrideCursor(Qt::WaitCursor);
    g_noticeShown = true;
    g_noticeVisible = true;
  }
  handleEvents();
}

void waitEnded() {
  if (g_noticeShown) {
    handleEvents();  // the input of the wait's last moments, given under the notice
    QApplication::restoreOverrideCursor();
    g_noticeShown = false;
    g_noticeVisible = false;
  }
  g_waiting = false;
  g_appeared.clear();
  scheduleDelivery();
}

}  // namespace

bool BusyNoticeShown() { return g_noticeVisible; }

void AfterServerWait(QObject* context, std::function<void()> work) {
  if (!platform::recordengine::serverWaitPumping()) {
    work();
    return;
  }
  kept().push_back({context, nullptr, std::move(work)});
  scheduleDelivery();
}

InputTakenWhileShown::InputTakenWhileShown() { ++g_shownBoxes; }
InputTakenWhileShown::~InputTakenWhileShown() { --g_shownBoxes; }

void RepaintWhileServersWait() {
  // One keeper for the program's run, installed before any filter a
  // window installs later (those see the events first, as they always do).
  static QPointer<InputKeeper> keeper;
  if (!keeper) {
    keeper = new InputKeeper(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(keeper);
  }
  platform::recordengine::setServerWaitPump(pump, waitEnded);
}

}  // namespace platform::ui
