/*
 * Reads two small record files of the workstation through the shared ManagerFileTable, each in a
 * slot of its own. The category list keeps names and three-character codes side by side, so entry
 * i's code sits at characters 3i to 3i+2 of one string. The workstation-name file is searched
 * record by record for an id. Each function opens its file, reads it and closes it within one
 * call, and turns the table's exceptions into an error box or an empty result.
 */
#include "vexos/manager/workstation_files.h"

#include "common/constants.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/store/record_text.h"

namespace vexo::manager {
namespace {

constexpr char kCategoryLockPrompt[] =
    "Unable to open this file.\r\rIt is possible that another user is performing an operation that "
    "requires exclusive\raccess to this file.  You may retry this operation and this message will "
    "reappear if\rthe file remains inaccessable.  Otherwise, contact WFD, Inc. for assistance.\r\rRetry "
    "opening the file?";

// Shows the failure text after `lead`, then a fixed note and the common contact line. Nothing is
// thrown, so the caller goes on after it.
void categoryError(const std::string& lead, const std::string& failure) {
  platform::ui::showError(lead + failure + "\r\r" +
                          "You will not be able to run a Case Manager VEXO until this situation is corrected." +
                          common::kContactWfdLine);
}

// Restores the layer's usual lock question however the open ends.
class LockPromptScope {
 public:
  // Swaps the table's lock question for one open only. The scope ends with the try block, so the
  // usual question comes back even when BtrOpenFile throws.
  LockPromptScope(store::ManagerFileTable& files, std::string prompt) : m_files(files) {
    m_files.LockRetryPrompt = std::move(prompt);
  }
  ~LockPromptScope() { m_files.LockRetryPrompt = common::kFileLockQuestion; }

 private:
  store::ManagerFileTable& m_files;
};

}  // namespace

CaseManagerCategories LoadCaseManagerCategories(store::ManagerFileTable& files,
                                                const std::string& caseManagerFolder,
                                                const std::string& wanted) {
  CaseManagerCategories categories;
  // With no folder configured the list is empty, selected is 0, and no message is shown.
  if (caseManagerFolder.empty()) return categories;
  const auto path = platform::paths::findExisting(platform::paths::join(caseManagerFolder, "master.dsc"));
  if (!path) return categories;
  try {
    LockPromptScope prompt(files, kCategoryLockPrompt);
    // When the open fails nothing was opened, so the early return below skips the close.
    files.BtrOpenFile(kCategorySlot, *path, 0);
  } catch (const std::exception& e) {
    categoryError("Unable to open the file MASTER.DSC.\r\r", e.what());
    return categories;
  }
  // Index of the first name matching `wanted`. It stays -1 when none matches, and then entry 0 is
  // selected below.
  int remembered = -1;
  try {
    files.BtrSetIndex(kCategorySlot, 1);
    store::TDynCharArr record(37, '\0');
    bool eof = false;
    for (files.BtrGetFirst(kCategorySlot, record, eof, false); !eof;
         files.BtrGetNext(kCategorySlot, record, eof, false)) {
      const std::string name = store::TextAt(record, 5, 30);
      categories.names.push_back(name);
      if (remembered < 0 && store::Trim(name) == wanted)
        remembered = static_cast<int>(categories.names.size()) - 1;
      // For example, " 7 " becomes "070", so every entry adds exactly three characters and entry i
      // is found at 3i.
      std::string code = store::TextAt(record, 35, 3);
      std::replace(code.begin(), code.end(), ' ', '0');
      categories.codes += code;
      const std::string trimmed = store::Trim(name);
      if (trimmed == "Client e-mail") categories.clientEmailCode = code;
      if (trimmed == "Matter e-mail") categories.matterEmailCode = code;
    }
  } catch (const std::exception& e) {
    // Names read before the failure stay in the list, and the close below still runs.
    categoryError("Unable to access records in the file MASTER.DSC.\r\r", e.what());
  }
  files.BtrCloseFile(kCategorySlot);
  categories.selected = remembered >= 0 ? remembered : 0;
  return categories;
}

std::string SelectedCategoryCode(const CaseManagerCategories& categories, int index) {
  if (index < 0) return {};
  // For example, index 2 reads characters 6-8 of `codes`. A negative index, or one past the last
  // entry, gives "".
  const auto at = static_cast<std::size_t>(index) * 3;
  if (at + 3 > categories.codes.size()) return {};
  return categories.codes.substr(at, 3);
}

std::string LookupWorkstationName(store::ManagerFileTable& files, const std::string& programFolder,
                                  const std::string& id) {
  std::string result;
  const auto path = platform::paths::findExisting(platform::paths::join(programFolder, "WSName.QC"));
  if (!path) return result;
  try {
    files.BtrOpenFile(kWorkstationNameSlot, *path, 0);
    store::TDynCharArr record(56, '\0');
    bool eof = false;
    // This is set only after the open succeeds, so a missing file gives "" while an opened file
    // with no match gives this text.
    result = "No name associated with this workstation ID";
    for (files.BtrStepFirst(kWorkstationNameSlot, record, eof); !eof;
         files.BtrStepNext(kWorkstationNameSlot, record, eof)) {
      // Two characters at position 5 are compared untrimmed with `id`, and the first match wins.
      if (store::TextAt(record, 5, 2) == id) {
        result = store::Trim(store::TextAt(record, 7, 50));
        break;
      }
    }
  } catch (const std::exception&) {
    // Any failure replaces the not-found text with "".
    result.clear();
  }
  files.BtrCloseFile(kWorkstationNameSlot);
  return result;
}

}  // namespace vexo::manager
