// Mnemonics shared by several items of one menu bar or menu ("&Go to ..."
// and "Le&gacy Print"): the key moves between the items that hold the
// letter and chooses none of them, so a repeated key never starts a run;
// a letter that one usable item holds alone chooses it, as ever.
#pragma once

#include <string>
#include <vector>

namespace vexo::manager {

struct MnemonicItem {
  std::string caption;  // with its "&" ("&&" is a plain "&")
  bool usable = true;   // shown and enabled
};

// The upper-case letter after the caption's single "&"; 0 for none.
char MnemonicLetter(const std::string& caption);

// What the key `letter` does among `items` while item `current` (-1: none)
// is the highlighted one.
struct MnemonicStep {
  int item = -1;        // the item the key goes to; -1 when no usable item holds the letter
  bool choose = false;  // the item is chosen (it alone holds the letter)
};
MnemonicStep StepMnemonic(const std::vector<MnemonicItem>& items, char letter, int current);

}  // namespace vexo::manager
