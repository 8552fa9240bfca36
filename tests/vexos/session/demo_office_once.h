// The demo office of a test program, generated once by the first test that
// asks for it and removed when the program ends. Tests that change it work
// on a copy.
#pragma once

#include <string>

#include "tests/platform/temp_folder.h"
#include "tools/demo-office/demo_office.h"

namespace vexo::testing {

inline const std::string& DemoOfficeOnce() {
  static testing_support::TempFolder folder;
  static const bool made = [] {
    demo_office::Options options;
    options.OutDir = folder.path();
    options.ProgramFolder = VEXO_BIN_DIR;
    options.SyncWrites = false;  // scratch data: made again by every test program
    demo_office::GenerateDemoOffice(options);
    return true;
  }();
  (void)made;
  return folder.path();
}

}  // namespace vexo::testing
