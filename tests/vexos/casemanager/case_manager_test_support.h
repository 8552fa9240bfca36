// What the case manager tests share: a session of the demo workstation on a
// data folder, a sample report loaded from its report set as the manager
// loads it, and the record texts of the template's data file read straight
// from the file (what the reports are checked against).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recordengine/btrieve_call.h"
#include "vexos/casemanager/run_case_manager_report.h"
#include "vexos/session/session.h"
#include "vexos/store/report_set.h"

namespace vexo::casemanager::testing {

inline constexpr char kWorkstation[] = "01";

// The demo workstation on `dataFolder`, dates month first.
inline session::Session DemoSession(const std::string& dataFolder) {
  session::Session s;
  s.startup.dataFolder = dataFolder;
  s.startup.programFolder = VEXO_BIN_DIR;
  s.startup.workstationId = kWorkstation;
  s.startup.caseManagerFolder = dataFolder + "/cmdata";
  s.systemOptions.altIdCap = "N";
  s.workingDate.fileDate = "441231";
  s.workingDate.display = "12/31/24";
  s.workingDate.value = {2024, 12, 31};
  s.format.shortDateFormat = "MM/dd/yy";
  return s;
}

// The sample report `name` of category `templateId`, loaded for a run.
inline store::ReportDefinition LoadSample(const std::string& dataFolder, const std::string& name,
                                          const std::string& templateId) {
  store::ReportSet set(store::ReportFamily::CaseManager, dataFolder, VEXO_BIN_DIR, kWorkstation);
  set.CaseManagerTemplateId = templateId;
  EXPECT_EQ(set.Open(), store::OpenResult::Opened);
  const auto index = set.FindReport(name);
  EXPECT_TRUE(index.has_value()) << name;
  store::ReportDefinition definition;
  store::LoadOptions options;
  options.ForRun = true;
  EXPECT_EQ(set.FileToFields(definition, static_cast<int>(index.value_or(0)), options), store::LoadOutcome::Loaded);
  return definition;
}

// Every record of a record file in physical order, as stored.
inline std::vector<std::string> RecordsOf(const std::string& path) {
  namespace re = platform::recordengine;
  std::vector<std::string> records;
  re::BtrieveCall::loadLibrary();
  re::BtrieveCall file;
  EXPECT_EQ(file.open(path), re::status::kOk) << path;
  const auto length = static_cast<std::uint32_t>(file.recordLength());
  std::string buffer(length, '\0');
  for (int op = re::kOpStepFirst;; op = re::kOpStepNext) {
    std::uint32_t size = length;
    if (file.execute(op, buffer.data(), size) != re::status::kOk) break;
    records.push_back(buffer);
  }
  file.close();
  return records;
}

}  // namespace vexo::casemanager::testing
