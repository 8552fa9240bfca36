// The case manager's category list of the demo office: cmdata/MASTER.DSC,
// 37-byte records of name (30) and category code (3), read in code order.
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "tools/demo-office/demo_model.h"
#include "vexos/store/manager_file_table.h"
#include "vexos/store/record_text.h"

namespace demo_office {

void WriteCaseManagerCategories(const std::string& folder) {
  const std::filesystem::path cmdata = std::filesystem::path(folder) / "cmdata";
  std::filesystem::create_directories(cmdata);
  const std::string path = (cmdata / "MASTER.DSC").string();
  // The codes of the sample case manager reports (Intake is "001").
  const std::pair<const char*, const char*> categories[] = {
      {"Intake", "001"}, {"Litigation", "002"}, {"Estate Planning", "003"},
      {"Client e-mail", "010"}, {"Matter e-mail", "011"}};
  vexo::store::ManagerFileTable files;
  std::string error;
  vexo::store::BtrKeySegment autoInc{0, 1, 4, false, false, true};
  vexo::store::BtrKeySegment code{1, 35, 3, true, true, false};
  if (!files.BtrCreateFile(path, 37, {autoInc, code}, false, error))
    throw std::runtime_error("The file " + path + " could not be created: " + error);
  files.BtrOpenFile(1, path, 0);
  for (const auto& [name, number] : categories)
    files.BtrInsert(1, vexo::store::FitText(name, 30) + number);
  files.BtrCloseFile(1);
}

}  // namespace demo_office
