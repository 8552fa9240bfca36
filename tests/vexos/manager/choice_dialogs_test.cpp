#include "vexos/manager/choice_dialogs.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"

namespace vexo::manager {
namespace {

TEST(EmailRecipientChoice, ShowingProposesTheFirstRecipientAndOnlyOkAccepts) {
  EmailRecipientChoice choice({"ann@example.com", "bob@example.com"}, "  ");
  choice.show();
  EXPECT_EQ(choice.text, "ann@example.com");
  EXPECT_TRUE(choice.cancelled());
  choice.accept();
  EXPECT_FALSE(choice.cancelled());
  choice.show();  // a new showing starts cancelled again
  EXPECT_TRUE(choice.cancelled());

  EmailRecipientChoice typed({"ann@example.com"}, "carl@example.com");
  typed.show();
  EXPECT_EQ(typed.text, "carl@example.com");
  EmailRecipientChoice none({}, "");
  none.show();
  EXPECT_EQ(none.text, "");
}

TEST(DuplicateNameChoice, ABlankNameIsRefusedAndLeadingBlanksAreKept) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DuplicateNameChoice choice({"VEXO Import & Export",
                              "'Fee Journal' already exists in the destination VEXO set.  Please rename it to "
                              "complete the operation.",
                              "New Name for 'Fee Journal' :"});
  EXPECT_FALSE(choice.accept("   "));
  EXPECT_FALSE(choice.given());
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Information);
  EXPECT_EQ(ui.shown()[0].text, "You must supply a new name for the report\ror click on Cancel to end this operation.");
  EXPECT_TRUE(choice.accept("  Fee Journal 2"));
  EXPECT_TRUE(choice.given());
  EXPECT_EQ(choice.newName(), "  Fee Journal 2");
}

TEST(WindowWidthForTitle, LeavesRoomForTheBarsIconAndButtons) {
  EXPECT_EQ(WindowWidthForTitle(240, 24), 240 + 48 + 120);
  EXPECT_EQ(WindowWidthForTitle(0, 20), 100);
}

}  // namespace
}  // namespace vexo::manager
