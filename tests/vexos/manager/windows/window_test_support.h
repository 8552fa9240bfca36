// What the manager's window tests share: one application, the scripted UI
// service for message boxes, answering a modal dialog from inside its event
// loop, and a PNG of each window under build/screenshots/<test>/.
#pragma once

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/support/qt_test_app.h"
#include "vexos/manager/windows/report_list_view.h"

namespace vexo::manager::windows::testing {

// The application of the test program.
inline QApplication& App() { return testsupport::TestApp(); }

// Saves the widget as build/screenshots/<test suite>/<name>.png and answers its path.
inline std::string SaveScreenshot(QWidget& widget, const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return testsupport::SaveWidgetPicture(widget, info->test_suite_name(), name);
}

// Drags a report from the list named `source` ("ListBox1", "ListBox2") onto
// `target` and drops it there when it accepts it; true when it did.
inline bool DropReport(QWidget* target, const QByteArray& source) {
  QMimeData data;
  data.setData(kReportDragType, source);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(target, &dropped);
  return true;
}

// Runs `answer` on the next modal dialog of type T once it is up (the call
// that opens it runs its own event loop); `seen` counts the dialogs answered.
template <typename T>
void AnswerNextDialog(std::function<void(T&)> answer, int* seen = nullptr) {
  auto* timer = new QTimer(&App());
  QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer), seen] {
    auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    if (seen) ++*seen;
    answer(*dialog);
  });
  timer->start(5);
}

}  // namespace vexo::manager::windows::testing
