// A demo office generated once per test program, and runs of its sample
// reports prepared as the report manager prepares them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/demo-office/demo_office.h"
#include "tools/run-report/run_front.h"

namespace kestrun::testing {

// Copies an office folder, pointing the copy's registry at the copy.
void CopyOffice(const std::string& from, const std::string& to);

class DemoOffice {
 public:
  // The office of this test program (made at the first call).
  static const DemoOffice& Get() {
    static std::unique_ptr<DemoOffice> office(new DemoOffice());
    return *office;
  }
  const std::string& Folder() const { return m_folder; }
  std::string Registry() const { return m_folder + "/registry.ini"; }

  // Where the office's print files go (the data folder itself takes none).
  std::string ReportPath(const std::string& name) const {
    return m_folder + "/" + demo_office::kReportsFolder + "/" + name;
  }

  // A request for sample report `number` of `family` to a text file, which
  // replaces the file of an earlier run; the workstation has one printer.
  vexo::runfront::RunRequest Request(char family, int number) const {
    vexo::runfront::RunRequest request;
    request.DataFolder = m_folder;
    request.Family = family;
    request.ReportNumber = number;
    request.SetNumber = demo_office::kDemoWorkstationId;
    request.Output = vexo::runfront::OutputKind::Text;
    request.OutputPath = ReportPath("out.txt");
    request.Existing = vexo::runfront::ExistingFile::Replace;
    request.WorkDate = "441231";  // the demo office is as of 31 December 2024
    request.ProgramFolder = VEXO_BIN_DIR;
    request.RegistryFile = Registry();
    request.Printers = std::vector<std::string>{"Office LaserJet"};
    return request;
  }

  // A copy of the office beside it (its registry pointing at the copy), for
  // tests that change records; it goes when the office goes.
  std::string Copy(const std::string& suffix) const {
    const std::string copy = m_folder + "-" + suffix;
    m_copies.push_back(copy);
    CopyOffice(m_folder, copy);
    return copy;
  }

  ~DemoOffice() {
    std::error_code ignored;
    for (const std::string& copy : m_copies) std::filesystem::remove_all(copy, ignored);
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
  mutable std::vector<std::string> m_copies;
};

}  // namespace kestrun::testing
