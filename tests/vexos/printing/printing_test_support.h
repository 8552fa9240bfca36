// What the printing choices tests share: a clock that ticks on at every
// reading, and a workstation (data folder, registry, printers) in a scratch
// folder with the program folder of the build.
#pragma once

#include <string>
#include <vector>

#include "common/constants.h"
#include "platform/registry/registry.h"
#include "tests/platform/temp_folder.h"
#include "vexos/printing/print_choices_model.h"
#include "vexos/store/workstation_config.h"

namespace vexo::printing::testing {

// Tick counts from `first` on, one more at each reading; 14:30:05; the
// random digit "8".
class SteppingClock : public NameClock {
 public:
  explicit SteppingClock(std::int32_t first = 1000000) : m_tick(first) {}
  std::int32_t tickCount() override { return m_tick++; }
  TimeOfDay now() override { return {14, 30, 5}; }
  char randomDigit() override { return '8'; }

 private:
  std::int32_t m_tick;
};

using FixedPrinters = store::FixedPrinterSource;

// Workstation "01": the data folder listed among the product's data paths,
// print files by default in its "reports" folder, two printers. Its folder
// path is short: the PRINT table keeps 40 characters of a folder.
struct Workstation {
  testing_support::TempFolder root{testing_support::TempFolder::ShortPath{}};
  std::string dataFolder = root / "data";
  std::string reports = root / "data/reports";
  platform::registry::Registry registry{root / "registry.ini"};
  store::WorkstationConfig config{platform::registry::Registry(root / "registry.ini")};
  FixedPrinters printers{{"Front Desk Laser", "Accounting Inkjet on server1"}};
  SteppingClock clock;
  PrintChoices choices;

  Workstation() {
    root.write("data/reports/.keep", "");
    registry.writeString(common::kHostKey, common::kDefPrintToFilePathValue, reports, true);
    registry.writeString(common::kHDataKey, "DA1", "Main office", true);
    registry.writeString(common::kHDataKey, "H_1", dataFolder, true);
  }
  PrintChoicesEnvironment environment() const {
    return {dataFolder, VEXO_BIN_DIR, "01", common::Date{2024, 3, 15}, common::FormatSettings{"MM/dd/yy"}, false};
  }
};

}  // namespace vexo::printing::testing
