// The print folder check: print files stay out of the program folder and
// out of every data folder of the product (the data-path list of the
// registry's H_Data key), so a report never lands among the product's files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vexos/store/workstation_config.h"

namespace vexo::printing {

class PrintFolderCheck {
 public:
  PrintFolderCheck(store::WorkstationConfig& config, std::string programFolder)
      : m_config(config), m_programFolder(std::move(programFolder)) {}

  // `IsPrintFilePathOK`: true when `folder` may hold print files; otherwise
  // false after the information box of `NoPgmOrDataDir`. Folders compare
  // without regard to case or a trailing "/".
  bool allows(const std::string& folder);

  // The `data-path list`, built on first need: folder + "  |  " + the data
  // path's name, for every name beginning "D" under H_Data, in name order.
  const std::vector<std::string>& dataPathList();
  // Frees the list (built again on the next check).
  void release() { m_dataPaths.reset(); }

 private:
  store::WorkstationConfig& m_config;
  std::string m_programFolder;
  std::optional<std::vector<std::string>> m_dataPaths;
};

}  // namespace vexo::printing
