// Product files for the tests of the row extras (notes, case notes, rates,
// case addresses): written into a report fixture's folder through the record
// engine with the product's record formats and the demo office's keys, and
// the fixture's run pointed at that folder as its data folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/recordengine/record_engine.h"
#include "tests/kestrun/output/report_fixture.h"
#include "tools/demo-office/product_files.h"
#include "tools/demo-office/record_builder.h"

namespace kestrun::output::testing {

using Record = demo_office::RecordBuilder;
using Fill = std::function<void(Record&)>;

// Writes product file `name` (as the demo office keys it) with one record
// per fill.
inline void WriteProductFile(const std::string& folder, const char* name, const std::vector<Fill>& records) {
  const auto& def = demo_office::DemoProductFile(name);
  const platform::recordengine::WritesSyncedScope scratch(false);  // test data: no need to wait for the disk
  demo_office::ProductFileWriter writer(folder, def);
  Record builder(*def.Format);
  for (const auto& fill : records) {
    builder.Clear();
    fill(builder);
    writer.Insert(builder.Bytes());
  }
  writer.Close();
}

// The fixture's folder becomes the run's data folder.
inline void UseFolderAsDataFolder(ReportFixture& r) {
  r.run.Program.DataFolder = r.folder.path();
  r.run.Files.SetFileKindLayouts(&r.run.Layouts);
}

// The index of the first line that holds `text`, -1 when none.
inline long LineWith(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return static_cast<long>(i);
  }
  return -1;
}

// A case record of client `client` with suffix `suffix` (right-aligned).
inline Fill CaseRecord(const std::string& client, const std::string& suffix, const std::string& altId = "") {
  return [=](Record& r) { r.Text("ClientCode", client).RightText("CaseSuffix", suffix).Text("AltID", altId); };
}

}  // namespace kestrun::output::testing
