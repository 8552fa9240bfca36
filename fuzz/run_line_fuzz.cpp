// The processor's command line: parts 1-3 of the input (split at NUL bytes)
// are its three parameters, part 4 the registry value VEXO_Email. A run line
// that cannot be run raises RunLineError; nothing else may escape.
#include <cstddef>
#include <cstdint>

#include "common/date.h"
#include "fuzz/fuzz_support.h"
#include "kestrun/setup/run_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrun::setup;
  static const bool ready = (vexo::fuzz::InstallQuietUi(), true);
  (void)ready;
  auto parts = vexo::fuzz::SplitAtNul(vexo::fuzz::AsText(data, size));
  parts.resize(4);
  const std::string email = parts[3];
  auto readSetting = [&email](const std::string& name, bool) -> std::string {
    if (name == "VEXO_Email") return email;
    if (name == "QuotePipe") return "Pipe";
    return "";
  };
  RunState state;
  state.Program.DataFolder = vexo::fuzz::ScratchFolder();
  state.Arguments = {parts[0], parts[1], parts[2]};
  IsUnattendedRunLine(parts[0]);
  try {
    ParseRunLine(state, readSetting, vexo::common::Date{2026, 3, 15});
    (void)state.Line.Mode();
  } catch (const RunLineError&) {
  }
  return 0;
}
