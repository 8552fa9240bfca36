// What the fuzz targets share: a UI service that shows nothing and takes the
// safe answer, a scratch data folder, and the split of one input into the
// parts a target feeds to its reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui.h"

namespace vexo::fuzz {

// Answers every question as an unattended run does, without a word: the
// fuzzer runs millions of inputs.
class QuietUi : public platform::ui::Ui {
 protected:
  platform::ui::Answer show(platform::ui::Kind, const std::string&, platform::ui::Buttons buttons) override {
    return platform::ui::safeAnswer(buttons);
  }
  void showProgress(const std::string&) override {}
};

// Installs a QuietUi for the process (once).
void InstallQuietUi();

// An empty folder made once per process (the data folder of a run).
const std::string& ScratchFolder();

// The input as text.
inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The parts of an input separated by NUL bytes (the seed files are written
// that way); an input without one is one part.
std::vector<std::string> SplitAtNul(std::string_view input);

}  // namespace vexo::fuzz
