// Waiting in a test for what it needs instead of for a fixed time: a slow or
// busy machine makes a test slower, never red. The bound only keeps a fault
// from hanging the test; reaching it fails the test, naming the condition.
//
//   ASSERT_EVENTUALLY(fs::exists(done));        // polls
//   EXPECT_EVENTUALLY_WITH_EVENTS(label->isVisible());  // runs Qt's events
//                                                       // (qt_eventually.h)
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vexo::testsupport {

// Long enough for any wait of a test on a loaded machine under the
// sanitizers, short enough to end well inside a test's time-out.
inline constexpr std::chrono::seconds kEventualLimit{90};

// Polls `condition` until it holds or `limit` has passed; whether it held.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = kEventualLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace vexo::testsupport

#define VEXO_EVENTUALLY_(wait, condition, fail)                                                     \
  switch (0)                                                                                        \
  case 0:                                                                                           \
  default:                                                                                          \
    if (wait([&] { return static_cast<bool>(condition); })) {                                         \
  } else                                                                                            \
    fail() << "still not so after " << ::vexo::testsupport::kEventualLimit.count() << " s: " #condition \
           << "\n"

// The test fails (EXPECT_) or ends failed (ASSERT_) when `condition` does not
// come true in time; more may be streamed in with <<.
#define EXPECT_EVENTUALLY(condition) VEXO_EVENTUALLY_(::vexo::testsupport::Eventually, condition, ADD_FAILURE)
#define ASSERT_EVENTUALLY(condition) VEXO_EVENTUALLY_(::vexo::testsupport::Eventually, condition, GTEST_FAIL)
