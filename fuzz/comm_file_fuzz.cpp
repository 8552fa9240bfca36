// The Communication file: the first byte of the input picks the family (C,
// D, T, W), the rest is the file. A file that cannot be read raises
// CommFileError; the codes it lists go on to the used-code list and the
// title and label set-up as a run takes them (label tabs that make no
// columns raise std::runtime_error).
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "common/report_family.h"
#include "fuzz/fuzz_support.h"
#include "kestrun/setup/comm_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrun::setup;
  static const bool ready = (vexo::fuzz::InstallQuietUi(), true);
  (void)ready;
  if (size < 1) return 0;
  const vexo::common::ReportFamily family = *vexo::common::FamilyFromRunLineLetter("CDTW"[data[0] % 4]);
  const std::string file(vexo::fuzz::AsText(data + 1, size - 1));
  RunState state;
  state.Line.FamilyLetter = family;
  try {
    ReadCommunicationFile(file, family, state.Comm, state.Format);
  } catch (const CommFileError&) {
  }
  CollectUsedFieldCodes(state.Comm, state.UsedCodes);
  try {
    SetMailLabelsTitleAndParseFFields(state);  // label tabs that make no columns are refused
  } catch (const std::runtime_error&) {
  }
  return 0;
}
