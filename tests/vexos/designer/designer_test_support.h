// What the designer tests share: the session of a demo workstation, the
// demo office's sample report sets written to a scratch folder, and a
// loader of the demo office's case manager description files.
#pragma once

#include <string>

#include "tests/platform/temp_folder.h"
#include "tools/demo-office/demo_office.h"
#include "vexos/designer/case_manager_description.h"
#include "vexos/designer/design_model.h"
#include "vexos/designer/field_catalogue.h"
#include "vexos/session/session.h"
#include "vexos/store/demo_reports.h"
#include "vexos/store/report_set.h"

namespace vexo::designer::testing {

inline constexpr char kWorkstation[] = "01";
inline const common::Date kWorkingDate{2024, 12, 31};

// A workstation started on 31 December 2024, dates month first.
inline session::Session DemoSession(const std::string& dataFolder = "") {
  session::Session s;
  s.startup.dataFolder = dataFolder;
  s.startup.programFolder = VEXO_BIN_DIR;
  s.startup.workstationId = kWorkstation;
  s.systemOptions.altIdCap = "N";
  s.systemOptions.monthFirst = true;
  s.workingDate.fileDate = "441231";
  s.workingDate.display = "12/31/24";
  s.workingDate.value = kWorkingDate;
  s.format.shortDateFormat = "MM/dd/yy";
  return s;
}

// The sample report sets of every family, and the description files of the
// case manager templates, in a scratch folder.
class DemoReportSets {
 public:
  DemoReportSets() {
    store::WriteDemoReportSets(m_folder.path(), VEXO_BIN_DIR, kWorkstation, kWorkingDate);
    demo_office::WriteCaseManagerDescriptions(m_folder.path());
  }
  const std::string& folder() const { return m_folder.path(); }

 private:
  testing_support::TempFolder m_folder;
};

// The case manager description files of the demo office's templates,
// read from `dataFolder`/cmdata as the designer reads them.
inline CaseManagerCatalogueLoader DemoCaseManagerFields(const std::string& dataFolder) {
  return CaseManagerDescriptionLoader(dataFolder + "/cmdata");
}

// A folder holding only the demo office's case manager description files
// (its cmdata), written once per test program.
inline const std::string& DemoCaseManagerFolder() {
  static testing_support::TempFolder folder;
  static const bool written = (demo_office::WriteCaseManagerDescriptions(folder.path()), true);
  (void)written;
  return folder.path();
}

}  // namespace vexo::designer::testing
