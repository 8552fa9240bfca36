// Small files of the workstation the report manager reads: the case manager
// category list (MASTER.DSC) and the workstation names (WSName.QC). The list
// of reports the main menu may run is the store's (main_menu_list.h).
#pragma once

#include <string>
#include <vector>

#include "vexos/store/manager_file_table.h"

namespace vexo::manager {

// ---- Case manager categories ------------------------------------------------------------
inline constexpr int kCategorySlot = 1;
inline constexpr int kWorkstationNameSlot = 219;

struct CaseManagerCategories {
  std::vector<std::string> names;  // characters 5-34 of each record, in key order
  std::string codes;               // three characters per name (blanks as "0")
  int selected = 0;                // the list's index after loading
  std::string clientEmailCode;     // the code of "Client e-mail"
  std::string matterEmailCode;     // the code of "Matter e-mail"
};

// `LoadCaseManagerCategories`: reads <case manager folder>/master.dsc (slot 1,
// key 1, 37-byte records) when it exists; a missing file gives an empty list
// without a message. The entry whose trimmed name is `wanted` is selected
// (else the first). A file that cannot be opened or read shows its error box
// and keeps what was read.
CaseManagerCategories LoadCaseManagerCategories(store::ManagerFileTable& files,
                                                const std::string& caseManagerFolder,
                                                const std::string& wanted);

// `SelectedCategoryCode`: the three characters of entry `index`, "" when none.
std::string SelectedCategoryCode(const CaseManagerCategories& categories, int index);

// ---- Workstation names -----------------------------------------------------------------------
// `LookupWorkstationName`: the trimmed name of the first WSName.QC record
// (program folder, slot 219) with the id, else "No name associated with this
// workstation ID"; "" when the file cannot be read.
std::string LookupWorkstationName(store::ManagerFileTable& files, const std::string& programFolder,
                                  const std::string& id);

}  // namespace vexo::manager
