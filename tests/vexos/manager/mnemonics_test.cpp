// Mnemonics that several items share move between them and choose none; a
// letter one usable item holds alone chooses it.
#include "vexos/manager/mnemonics.h"

#include <gtest/gtest.h>

namespace vexo::manager {
namespace {

TEST(Mnemonics, TheLetterAfterTheSingleAmpersand) {
  EXPECT_EQ(MnemonicLetter("&Go to ..."), 'G');
  EXPECT_EQ(MnemonicLetter("Le&gacy Print"), 'G');
  EXPECT_EQ(MnemonicLetter("Path && &file"), 'F');
  EXPECT_EQ(MnemonicLetter("Path && file"), 0);
  EXPECT_EQ(MnemonicLetter("Help"), 0);
}

TEST(Mnemonics, ASharedLetterMovesBetweenItsItemsAndChoosesNone) {
  // The manager's menu bar.
  const std::vector<MnemonicItem> bar = {{"&File"}, {"&Options"}, {"&Import and Export"},
                                         {"&Go to ..."}, {"Le&gacy Print"}, {"&Help"}};
  const struct {
    const char* name;
    char letter;
    int current;
    MnemonicStep step;
  } cases[] = {
      {"first Alt+G goes to Go to", 'g', -1, {3, false}},
      {"second Alt+G goes on to Legacy Print", 'G', 3, {4, false}},
      {"third Alt+G comes round to Go to", 'G', 4, {3, false}},
      {"a letter of one item chooses it", 'H', 3, {5, true}},
      {"a letter of none", 'Z', -1, {-1, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MnemonicStep step = StepMnemonic(bar, c.letter, c.current);
    EXPECT_EQ(step.item, c.step.item);
    EXPECT_EQ(step.choose, c.step.choose);
  }
  // The Go to menu: "Case &Manager" and "&Main Menu".
  const std::vector<MnemonicItem> goTo = {{"VEXO for &Cases"}, {"VEXO for Case &Manager"}, {"&Main Menu"}};
  EXPECT_EQ(StepMnemonic(goTo, 'M', -1).item, 1);
  EXPECT_EQ(StepMnemonic(goTo, 'M', 1).item, 2);
  EXPECT_FALSE(StepMnemonic(goTo, 'M', 1).choose);
  // An item that cannot be used does not share its letter.
  const std::vector<MnemonicItem> oneUsable = {{"VEXO for Case &Manager", false}, {"&Main Menu"}};
  EXPECT_EQ(StepMnemonic(oneUsable, 'M', -1).item, 1);
  EXPECT_TRUE(StepMnemonic(oneUsable, 'M', -1).choose);
}

}  // namespace
}  // namespace vexo::manager
