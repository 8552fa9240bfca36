// Helpers of the store tests: a scratch data folder and the program folder
// of the build (bin/, with its resources and template report sets).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vexo::store::testing {

inline std::string ProgramFolder() { return VEXO_BIN_DIR; }

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-store-XXXXXX").string();
    m_path = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

}  // namespace vexo::store::testing
