// The print folder check: print files stay out of the program folder and
// out of every data folder of the product (the data-path list of the
// registry's H_Data key), also through links, so a report never lands among
// the product's files (common/run_files/output_places.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/run_files/output_places.h"
#include "vexos/store/workstation_config.h"

namespace vexo::printing {

// Whether `folder` names a folder at all: blanks name none (as a path they
// would stand for the working folder, which nobody chose).
bool FolderNamed(const std::string& folder);
// Whether print files can be made in `folder` (an existing folder the user
// may write in): nothing when they can; otherwise the refusal shown at OK,
// which says whether no folder is named (the name is blank), or the folder
// is missing, a file, or not writable.
std::optional<std::string> FolderAccessRefusal(const std::string& folder);
// The same said in one line, for the note under the folder.
std::optional<std::string> FolderAccessNote(const std::string& folder);

class PrintFolderCheck {
 public:
  // `dataFolder` is the office's own data folder, judged with those of the
  // data-path list.
  PrintFolderCheck(store::WorkstationConfig& config, std::string programFolder, std::string dataFolder = {})
      : m_config(config), m_programFolder(std::move(programFolder)), m_dataFolder(std::move(dataFolder)) {}

  // `IsPrintFilePathOK`: true when `folder` may hold print files; otherwise
  // false after the information box of `NoPgmOrDataDir` (or the box that
  // says why, for the home folder's hidden settings). Links are resolved
  // first; folders compare without regard to case or a trailing "/".
  bool allows(const std::string& folder);
  // The same for the print file itself: through a link, the file it leads
  // to is judged too, and it must be a regular file or a new name.
  bool allowsFile(const std::string& path);

  // The `data-path list`, built on first need: folder + "  |  " + the data
  // path's name, for every name beginning "D" under H_Data, in name order.
  const std::vector<std::string>& dataPathList();
  // Frees the list (built again on the next check).
  void release() { m_dataPaths.reset(); }

 private:
  common::ProductFolders productFolders();
  bool said(common::OutputPlaceFault fault, const std::string& path, const common::ProductFolders& folders);

  store::WorkstationConfig& m_config;
  std::string m_programFolder;
  std::string m_dataFolder;
  std::optional<std::vector<std::string>> m_dataPaths;
};

}  // namespace vexo::printing
