// What the designer tests share: the session of a demo workstation, the
// demo office's sample report sets written to a scratch folder, and a
// stand-in for the case manager description files of the demo template.
#pragma once

#include <string>

#include "common/delphi_format.h"
#include "tests/platform/temp_folder.h"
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

// The sample report sets of every family in a scratch folder.
class DemoReportSets {
 public:
  DemoReportSets() { store::WriteDemoReportSets(m_folder.path(), VEXO_BIN_DIR, kWorkstation, kWorkingDate); }
  const std::string& folder() const { return m_folder.path(); }

 private:
  testing_support::TempFolder m_folder;
};

// The demo template's description: its two fields, "Matter" and "Stage", of
// description file CD1 (what the case manager reader will read from its
// description files).
inline void DemoCaseManagerFields(FieldCatalogue& catalogue, const std::string&) {
  catalogue.beginSection(0);
  struct Field {
    const char* name;
    const char* code;
    int width;
  };
  const Field fields[] = {{"Matter", "1", 30}, {"Stage", "2", 20}};
  int k = 0;
  for (const Field& f : fields) {
    ++k;
    const std::string caption = common::padRight(f.name, 26) + "CD1" + common::padLeft(f.code, 2) +
                                common::padLeft(std::to_string(k), 4) + " ";
    catalogue.appendCaseManagerField(0, caption, LayoutText(8, (k - 1) * 16 + 2, f.width, 'C'));
  }
}

}  // namespace vexo::designer::testing
