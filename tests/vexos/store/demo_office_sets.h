// Workstation 01's report sets of a demo office, written once per test
// program by the real generator (bin/vexo-demo-office --size small) and
// copied into each test's own data folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/process/process.h"
#include "store_test_support.h"
#include "vexos/store/report_family.h"

namespace vexo::store::testing {

class DemoOfficeSets {
 public:
  // Copies every report set file of workstation 01 into `dataFolder`.
  static void CopyInto(const std::string& dataFolder) {
    const DemoOfficeSets& office = get();
    for (ReportFamily family : kAllFamilies) {
      const std::string name = ReportSetFileName(family, "01");
      std::filesystem::copy_file(office.m_folder.file(name), std::filesystem::path(dataFolder) / name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

 private:
  static const DemoOfficeSets& get() {
    static std::unique_ptr<DemoOfficeSets> office(new DemoOfficeSets());
    return *office;
  }
  DemoOfficeSets() {
    platform::process::Child child = platform::process::start(
        {{ProgramFolder() + "/vexo-demo-office", "--out", m_folder.path(), "--size", "small"}, {}, {}});
    if (!child.started()) throw std::runtime_error(child.error());
    const auto status = child.wait();
    if (!status || status->code != 0) throw std::runtime_error("vexo-demo-office failed");
  }
  TempFolder m_folder;
};

}  // namespace vexo::store::testing
