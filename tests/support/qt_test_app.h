// The Qt application of a window test program and the pictures its tests
// save of the windows they show.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>

namespace vexo::testsupport {

// Made by the first test that needs it and ended after the last test, before
// the program's statics go (Qt's own statics outlive it).
inline QApplication& TestApp() {
  static std::unique_ptr<QApplication> app;
  if (!app) {
    static int argc = 1;
    static char name[] = "vexo_window_test";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
    struct Ending : ::testing::Environment {
      void TearDown() override { app.reset(); }
    };
    ::testing::AddGlobalTestEnvironment(new Ending);
  }
  return *app;
}

// Saves the widget as <build>/screenshots/<folder>/<name>.png and answers its path.
inline std::string SaveWidgetPicture(QWidget& widget, const std::string& folder, const std::string& name) {
  const QString place = QString(VEXO_BINARY_DIR "/screenshots/") + QString::fromStdString(folder);
  QDir().mkpath(place);
  const QString path = place + "/" + QString::fromStdString(name) + ".png";
  QApplication::processEvents();  // pending layouts first
  EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
  return path.toStdString();
}

}  // namespace vexo::testsupport
