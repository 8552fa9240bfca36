/*
 * Finds a caption's mnemonic letter and decides where a key goes: StepMnemonic collects the usable
 * items holding that letter, chooses a sole holder, and otherwise cycles among holders.
 */
#include "vexos/manager/mnemonics.h"

namespace vexo::manager {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

char MnemonicLetter(const std::string& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return upper(caption[i + 1]);
    ++i;  // "&&" stands for "&"
  }
  return 0;
}

MnemonicStep StepMnemonic(const std::vector<MnemonicItem>& items, char letter, int current) {
  std::vector<int> holders;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].usable && letter && MnemonicLetter(items[i].caption) == upper(letter))
      holders.push_back(static_cast<int>(i));
  if (holders.empty()) return {};
  if (holders.size() == 1) return {holders.front(), true};
  // The first holder after the highlighted item, wrapping.
  for (int holder : holders)
    if (holder > current) return {holder, false};
  // With holders {2, 5}, a current of 5 wraps back to 2.
  return {holders.front(), false};
}

}  // namespace vexo::manager
