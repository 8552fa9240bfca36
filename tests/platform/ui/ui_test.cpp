/*
 * Checks the UI service seam: a ScriptedUi installed through ScopedUi replays queued answers, then
 * falls back to the refusing answer. Nested guards restore the earlier service when they leave
 * scope. UnattendedUi never agrees and writes messages to standard error.
 */
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

TEST(UiService, ScriptedAnswersInOrderThenSafeAnswers) {
  ScriptedUi scripted;
  ScopedUi guard(scripted);
  scripted.queueAnswer(Answer::Yes);
  EXPECT_TRUE(askYesNo("first?"));
  EXPECT_FALSE(askYesNo("second?"));       // queue empty: the safe answer
  EXPECT_FALSE(askOkCancel("third?"));
  showError("Broken.\r\rPlease contact WFD, Inc. for assistance.");
  // Every call is recorded in call order, answered or not: three questions plus the error make
  // four.
  ASSERT_EQ(scripted.shown().size(), 4u);
  EXPECT_EQ(scripted.shown()[0].text, "first?");
  EXPECT_EQ(scripted.shown()[3].kind, Kind::Error);
  EXPECT_EQ(scripted.lastText(), "Broken.\r\rPlease contact WFD, Inc. for assistance.");
}

TEST(UiService, GuardRestoresThePreviousService) {
  ScriptedUi outer, inner;
  {
    ScopedUi a(outer);
    {
      // Each guard only lasts its block, so each service sees exactly one message.
      ScopedUi b(inner);
      showInformation("inner");
    }
    showInformation("outer");
  }
  EXPECT_EQ(inner.shown().size(), 1u);
  EXPECT_EQ(outer.shown().size(), 1u);
}

TEST(UiService, UnattendedNeverSaysYes) {
  UnattendedUi unattended;
  testing::internal::CaptureStderr();
  EXPECT_EQ(unattended.message(Kind::Confirmation, "Retry?", Buttons::YesNo), Answer::No);
  EXPECT_EQ(unattended.message(Kind::Confirmation, "Go on?", Buttons::OkCancel), Answer::Cancel);
  EXPECT_EQ(unattended.message(Kind::Error, "line one\rline two", Buttons::Ok), Answer::Ok);
  std::string err = testing::internal::GetCapturedStderr();
  // Unattended errors gain an "error: " prefix, and a \r in the text comes out as a newline.
  EXPECT_NE(err.find("error: line one\nline two"), std::string::npos);
}

}  // namespace
}  // namespace platform::ui
