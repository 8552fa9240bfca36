// A demo office generated once per test program, and runs of its sample
// reports prepared as the report manager prepares them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tools/demo-office/demo_office.h"
#include "tools/runprep/run_prep.h"

namespace kestrun::testing {

class DemoOffice {
 public:
  // The office of this test program (made at the first call).
  static const DemoOffice& Get() {
    static std::unique_ptr<DemoOffice> office(new DemoOffice());
    return *office;
  }
  const std::string& Folder() const { return m_folder; }
  std::string Registry() const { return m_folder + "/registry.ini"; }

  // A request for sample report `number` of `family` to a text file.
  vexo::runprep::RunRequest Request(char family, int number) const {
    vexo::runprep::RunRequest request;
    request.DataFolder = m_folder;
    request.Family = family;
    request.ReportNumber = number;
    request.SetNumber = demo_office::kDemoWorkstationId;
    request.Output = vexo::runprep::OutputKind::Text;
    request.OutputPath = m_folder + "/out.txt";
    request.WorkDate = "441231";  // the demo office is as of 31 December 2024
    return request;
  }

  ~DemoOffice() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

 private:
  DemoOffice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrun-office-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_folder = pattern;
    demo_office::Options options;
    options.OutDir = m_folder;
    options.Seed = 7;
    options.ProgramFolder = VEXO_BIN_DIR;
    options.SyncWrites = false;  // scratch data: made again by every test program
    demo_office::GenerateDemoOffice(options);
  }
  std::string m_folder;
};

}  // namespace kestrun::testing
