// Keys pressed through the X server, as a person's keyboard presses them
// (xdotool, which scripts/install-deps.sh installs): the window system hands
// each to whatever holds the keyboard (an open menu's grab, the active
// window's focus), not to a widget the test picks. For the window tests that
// run under a virtual X server of their own (X_SERVER in cmake/vexo.cmake),
// where focus and popups matter.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process/process.h"

namespace vexo::testsupport {

// Runs xdotool with `arguments`; its failure as the test's.
inline ::testing::AssertionResult RunXdotool(std::vector<std::string> arguments) {
  platform::process::Command command;
  command.arguments = {"xdotool"};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  command.captureStandardError = true;
  platform::process::Child child = platform::process::start(command);
  if (!child.started()) return ::testing::AssertionFailure() << child.error();
  const auto status = child.wait();
  if (!status || status->code != 0) return ::testing::AssertionFailure() << "xdotool failed: " << child.standardError();
  return ::testing::AssertionSuccess();
}

// Whether xdotool is there and reaches the X server (the test says so and skips when not).
inline bool XdotoolInstalled() { return RunXdotool({"sleep", "0"}); }

// Presses `keys` (xdotool's names: "alt+i", "Down", "Return", "ctrl+a") and
// lets them go, through the X server; the keys are on their way when it
// returns (the window sees them as its events are handled).
inline ::testing::AssertionResult PressKeys(const std::string& keys) {
  return RunXdotool({"key", "--clearmodifiers", keys});
}

// Types `text` through the X server, key by key.
inline ::testing::AssertionResult TypeKeys(const std::string& text) {
  return RunXdotool({"type", "--delay", "20", text});
}

// Clicks the left button at `x`, `y` of the screen through the X server.
inline ::testing::AssertionResult ClickAt(int x, int y) {
  return RunXdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
}

// Saves what the X server shows (every window, menus included) as
// <build>/screenshots/<folder>/<name>.png.
inline void SaveScreenPicture(const std::string& folder, const std::string& name) {
  const QString place = QString(VEXO_BINARY_DIR "/screenshots/") + QString::fromStdString(folder);
  QDir().mkpath(place);
  // Pending paintings first: the window sends them to the X server, which
  // answers the grab after them.
  for (int round = 0; round < 2; ++round) QCoreApplication::processEvents();
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->grabWindow(0).save(place + "/" + QString::fromStdString(name) + ".png")) << name;
}

}  // namespace vexo::testsupport
