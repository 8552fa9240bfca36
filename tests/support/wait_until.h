// Waiting in a window test for what the test needs, never for a fixed time:
// a busy machine makes the test slower, not red.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <string>

namespace vexo::testsupport {

// Runs the event loop until `condition` holds. A time-out fails the test
// (naming `what` was awaited); the bound is generous on purpose.
template <typename Condition>
bool WaitUntil(Condition condition, const std::string& what, int timeoutMs = 60000) {
  if (QTest::qWaitFor(condition, timeoutMs)) return true;
  ADD_FAILURE() << "Timed out after " << timeoutMs << " ms waiting for " << what;
  return false;
}

}  // namespace vexo::testsupport
