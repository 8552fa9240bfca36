// Helpers of the store tests: a scratch data folder and the program folder
// of the build (bin/, with its resources and template report sets).
#pragma once

#include <string>

#include "tests/platform/temp_folder.h"

namespace vexo::store::testing {

inline std::string ProgramFolder() { return VEXO_BIN_DIR; }

class TempFolder : public testing_support::TempFolder {
 public:
  std::string file(const std::string& name) const { return *this / name; }
};

}  // namespace vexo::store::testing
