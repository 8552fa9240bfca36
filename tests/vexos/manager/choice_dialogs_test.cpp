/*
 * Tests the manager's small dialog helpers: the e-mail recipient choice, the duplicate-name prompt
 * used on import, the title-based window width and the limiter for typed report names. Each helper
 * is built on its own. The duplicate-name tests install a ScriptedUi through ScopedUi so that the
 * messages accept() shows can be read back. State is checked after each step, which also fixes the
 * order of calls: show() comes before reading text, and accept() comes before given() or
 * newName().
 */
#include "vexos/manager/choice_dialogs.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"

namespace vexo::manager {
namespace {

TEST(EmailRecipientChoice, ShowingProposesTheFirstRecipientAndOnlyOkAccepts) {
  // The second argument is the typed text; two blanks count as nothing typed, so show() proposes
  // the first recipient.
  EmailRecipientChoice choice({"ann@example.com", "bob@example.com"}, "  ");
  choice.show();
  EXPECT_EQ(choice.text, "ann@example.com");
  EXPECT_TRUE(choice.cancelled());
  choice.accept();
  EXPECT_FALSE(choice.cancelled());
  choice.show();  // a new showing starts cancelled again
  EXPECT_TRUE(choice.cancelled());

  // Typed text that is not blank is kept over the list.
  EmailRecipientChoice typed({"ann@example.com"}, "carl@example.com");
  typed.show();
  EXPECT_EQ(typed.text, "carl@example.com");
  EmailRecipientChoice none({}, "");
  none.show();
  EXPECT_EQ(none.text, "");
}

TEST(DuplicateNameChoice, ABlankNameIsRefusedAndLeadingBlanksAreKept) {
  // ScriptedUi records each message instead of showing it, and ScopedUi keeps it installed until
  // the end of the test.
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
  // Leading blanks are kept exactly as typed.
  EXPECT_TRUE(choice.accept("  Fee Journal 2"));
  EXPECT_TRUE(choice.given());
  EXPECT_EQ(choice.newName(), "  Fee Journal 2");
}

// An import's new name keeps the report-name rule where it is typed: the
// dialog stays open with the rule said.
TEST(DuplicateNameChoice, ANameOfLettersOutsideAsciiIsRefusedWithTheRule) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DuplicateNameChoice choice({"VEXO Import & Export", "'Budgets' already exists.", "New Name for 'Budgets' :"});
  // The byte outside ASCII is a separate literal so that the hex escape stops before the letters
  // that follow, which begin with a hex digit.
  EXPECT_FALSE(choice.accept("\xFC" "bersicht"));
  EXPECT_FALSE(choice.given());
  EXPECT_EQ(ui.lastText(), "The report name \xFC" "bersicht is not valid.\r\r" + std::string(store::kReportNameRule));
  EXPECT_TRUE(choice.accept("Uebersicht"));
}

TEST(WindowWidthForTitle, LeavesRoomForTheBarsIconAndButtons) {
  EXPECT_EQ(WindowWidthForTitle(240, 24), 240 + 48 + 120);
  EXPECT_EQ(WindowWidthForTitle(0, 20), 100);
}

// What a key or a paste puts beyond 14 characters is left out where it came
// in, and said; a text set whole loses its end.
TEST(TypedReportName, BeyondFourteenCharactersTheNewestAreLeftOutAndSaid) {
  const struct {
    const char* name;
    std::string typed;
    std::size_t cursor;
    std::string kept;
    std::size_t keptCursor;
    std::string cut;  // "" when nothing was left out
  } cases[] = {
      {"within the limit", "Open Matters", 12, "Open Matters", 12, ""},
      {"exactly fourteen", "Open Matters 2", 14, "Open Matters 2", 14, ""},
      {"a key at the end", "Open Matters 20", 15, "Open Matters 2", 14, "0"},
      {"a key in the middle", "Open XMatters 2", 6, "Open Matters 2", 5, "X"},
      {"a paste", "Open Matters of 2024", 16, "Open Matte2024", 10, "rs of "},
      {"a text set whole", "Open Matters 2024", 0, "Open Matters 2", 0, "024"},
  };
  // Worked case, a paste: 20 characters with the cursor at 16 are 6 too many, so the 6 just before
  // the cursor, "rs of ", go and the cursor moves to 10. With the cursor at 0 nothing precedes it,
  // so the end is cut instead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TypedReportName limited = LimitTypedReportName(c.typed, c.cursor);
    EXPECT_EQ(limited.kept, c.kept);
    EXPECT_EQ(limited.cursor, c.keptCursor);
    EXPECT_EQ(limited.note, c.cut.empty() ? "" : "A report name has at most 14 characters: \"" + c.cut + "\" was left out.");
  }
}

}  // namespace
}  // namespace vexo::manager
