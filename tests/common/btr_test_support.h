// Helpers of the record-file layer tests: a scratch folder, fast settings with
// a clock the test drives, and a way to catch the layer's silent aborts.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "common/btr_file_layer.h"
#include "platform/ui/ui.h"

namespace vexo::common::testing {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-btr-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// A clock that moves `step` milliseconds each time it is read.
struct FakeClock {
  std::uint32_t now = 1000;
  std::uint32_t step = 500;
};

inline BtrLayerSettings fastSettings(const std::shared_ptr<FakeClock>& clock) {
  BtrLayerSettings s;
  s.TickCount = [clock] { return clock->now += clock->step; };
  s.RetryPause = [] {};
  s.Engine.busyTimeoutMs = 40;
  return s;
}

// The text of the silent abort that `action` raises ("" when none).
template <typename Action>
std::string abortText(Action action) {
  try {
    action();
  } catch (const platform::ui::SilentAbort& abort) {
    return abort.what();
  }
  return "";
}

inline BtrKeySegment segment(std::uint8_t key, std::uint16_t position, std::uint16_t length, bool duplicates = false,
                             bool autoIncrement = false, bool modifiable = false) {
  BtrKeySegment s;
  s.KeyNumber = key;
  s.Position = position;
  s.Length = length;
  s.Duplicates = duplicates;
  s.AutoIncrement = autoIncrement;
  s.Modifiable = modifiable;
  return s;
}

}  // namespace vexo::common::testing
