// Waiting for a window's state while Qt handles its events (timers, posted
// events, painting): tests/support/eventually.h for window tests. Use these
// instead of QTRY_*, which in a GoogleTest body only log a time-out.
#pragma once

#include <QTest>

#include "tests/support/eventually.h"

namespace vexo::testsupport {

// The same bound for QTest's own waits that answer whether they ended well
// (qWaitForWindowActive, qWaitForWindowExposed): their default is five seconds.
inline constexpr int kEventualLimitMs = static_cast<int>(std::chrono::milliseconds(kEventualLimit).count());

// Runs Qt's events until `condition` holds or `limit` has passed; whether it held.
template <typename Condition>
bool EventuallyWithEvents(Condition condition, std::chrono::milliseconds limit = kEventualLimit) {
  return QTest::qWaitFor(condition, static_cast<int>(limit.count()));
}

}  // namespace vexo::testsupport

#define EXPECT_EVENTUALLY_WITH_EVENTS(condition) \
  VEXO_EVENTUALLY_(::vexo::testsupport::EventuallyWithEvents, condition, ADD_FAILURE)
#define ASSERT_EVENTUALLY_WITH_EVENTS(condition) \
  VEXO_EVENTUALLY_(::vexo::testsupport::EventuallyWithEvents, condition, GTEST_FAIL)
