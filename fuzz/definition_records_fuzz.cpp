// Definition records, as both programs read them. The input's parts (split
// at NUL bytes): the family letter followed by the Communication file, then
// the whole records of the report set (key at 5-7; the seeds carry blanks in
// place of the autoincrement key at 1-4, which no reader looks at). The processor's set-up
// reads them against the Communication file; the report manager reads the
// same records into its in-memory definition. Records that cannot be used
// raise std::runtime_error (and its kinds); nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "common/report_family.h"
#include "fuzz/fuzz_support.h"
#include "kestrun/setup/comm_file.h"
#include "kestrun/setup/report_setup.h"
#include "vexos/store/definition_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrun::setup;
  static const bool ready = (vexo::fuzz::InstallQuietUi(), true);
  (void)ready;
  auto parts = vexo::fuzz::SplitAtNul(vexo::fuzz::AsText(data, size));
  if (parts[0].empty()) return 0;
  const vexo::common::ReportFamily family =
      *vexo::common::FamilyFromRunLineLetter("CDTW"[static_cast<unsigned char>(parts[0][0]) % 4]);
  const std::string comm = parts[0].substr(1);
  const std::vector<std::string> records(parts.begin() + 1, parts.end());

  // The processor.
  RunState state;
  state.Program.DataFolder = vexo::fuzz::ScratchFolder();
  state.Line.FamilyLetter = family;
  state.Line.SetNumber = "01";
  try {
    ReadCommunicationFile(comm, family, state.Comm, state.Format);
  } catch (const CommFileError&) {
  }
  CollectUsedFieldCodes(state.Comm, state.UsedCodes);
  MemoryDefinition source(records);
  try {
    LoadReportSetup(state, source);
    SetMailLabelsTitleAndParseFFields(state);
  } catch (const std::runtime_error&) {
  }

  // The report manager: the rptdata of the report's records and companions.
  std::vector<std::string> rptdata;
  for (const std::string& record : source.ReportRecords(ReportKey(state.Comm.ReportNumber))) {
    rptdata.push_back(record.size() > 7 ? record.substr(7) : std::string());
  }
  auto companions = [&source](const std::string& key) -> std::optional<std::string> {
    auto record = source.Companion(key);
    if (!record) return std::nullopt;
    return record->size() > 7 ? record->substr(7) : std::string();
  };
  vexo::store::ReportDefinition definition;
  try {
    vexo::store::ReadDefinitionRecords(definition, family, state.Comm.ReportNumber, rptdata, companions,
                                       vexo::store::LoadOptions{}, vexo::common::FormatSettings{});
  } catch (const std::runtime_error&) {
  }
  return 0;
}
