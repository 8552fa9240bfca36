// What the fuzz targets share.
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace vexo::fuzz {

void InstallQuietUi() {
  // The static outlives every input, so the object whose address goes to install lasts for the
  // whole process.
  static QuietUi ui;
  platform::ui::install(&ui);
}

const std::string& ScratchFolder() {
  // The folder is made on the first call only; a failing mkdtemp raises before anything is kept,
  // so a later call tries again.
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }();
  return folder;
}

std::vector<std::string> SplitAtNul(std::string_view input) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nul = input.find('\0', start);
    // A trailing NUL yields a last empty part, and "a\0\0b" gives "a", "", "b"; the result is
    // never empty, so parts[0] exists.
    parts.emplace_back(input.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
    if (nul == std::string_view::npos) return parts;
    start = nul + 1;
  }
}

}  // namespace vexo::fuzz
