// The UI service as Qt message boxes, for the window programs. Texts arrive
// in Windows-1252 with "\r" line breaks and become Unicode here, at the window.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <string_view>

#include "platform/ui/ui.h"

namespace platform::ui {

// Windows-1252 bytes as Unicode (0x80 the euro sign, 0x93/0x94 curly quotes, ...).
QString fromWindows1252(std::string_view text);
// A message text for a window: Windows-1252 to Unicode, "\r\n" and "\r" as
// line breaks.
QString messageText(std::string_view text);

// Where a box of `size` goes: centred on `area` (its window's frame, or the
// screen's available area), kept inside `screen`.
QPoint CentredBoxPosition(const QRect& area, const QSize& size, const QRect& screen);

// The window the person is working in: the modal window on top other than
// `dialog` (the report manager, the designer), else `fallback`'s window
// while it is shown; nothing when neither is.
QWidget* WorkingWindow(const QWidget* dialog, QWidget* fallback);
// Centres `dialog` on `over` (on the screen when there is none) when it is
// next shown, with the size it shows with.
void CentreWhenShown(QWidget& dialog, QWidget* over);

// While the calling (window) thread waits for a database server, its windows
// keep painting (platform/recordengine/server_waits.h): the wait's pump
// handles every event but timers and socket notifiers, whose work may want
// the server too. The person's keys and clicks given meanwhile are kept and
// act, in order, once the wait is over; a wait that goes on shows the wait
// cursor, and what is given under it is dropped, as is the close box; kept
// input never acts on a window that a question shown since stands in front
// of (server_wait_pump.cpp).
void RepaintWhileServersWait();

// Modal QMessageBox per message: error, warning, information, confirmation
// (question icon) or plain, with OK, Yes/No or OK/Cancel. Yes and OK are the
// default buttons; Escape and closing the box answer No or Cancel; each
// button answers to its underlined letter (O, C, Y, N), with Alt or alone.
class QtUi : public Ui {
 public:
  // Boxes are centred on the window the person is working in (the modal
  // window on top, such as the report manager in front of the family menu),
  // else on `parent`, or on the active window when none is given; on the
  // screen when that window is hidden or minimised (a run started from the
  // main menu shows no window of its own).
  explicit QtUi(QWidget* parent = nullptr);

  void setParent(QWidget* parent) { m_parent = parent; }
  void setProgressHandler(std::function<void(const QString&)> handler) {
    m_progressHandler = std::move(handler);
  }

 protected:
  Answer show(Kind kind, const std::string& text, Buttons buttons) override;
  // Hands the text, converted, to the progress handler (a status line, a label).
  void showProgress(const std::string& text) override;

 private:
  QPointer<QWidget> m_parent;
  std::function<void(const QString&)> m_progressHandler;
};

}  // namespace platform::ui
