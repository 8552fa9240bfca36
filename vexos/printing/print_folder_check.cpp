/*
 * Decides where print files may go. The free functions turn a folder's state (blank, missing, a
 * file, closed to search, or read-only) into a full refusal for OK or a one-line note.
 * PrintFolderCheck gathers the program folder, the office data folder, the home folder and each
 * folder of its cached data-path list. It hands them to the common output-place judges and turns
 * any fault into a message box and false.
 */
#include "vexos/printing/print_folder_check.h"

#include <algorithm>

#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"

namespace vexo::printing {
namespace {

// Joins a data path's folder and name in each list entry; productFolders cuts each entry back at
// its first '|'.
constexpr char kEntrySeparator[] = "  |  ";

struct AccessTexts {
  std::string note;
  std::string advice;
};

constexpr char kNoFolderRefusal[] =
    "No folder was named for the print file.\r\rPlease type the folder the print file goes into, or choose one "
    "with Browse.";
constexpr char kNoFolderNote[] = "No folder is named.";

// Gives nothing for a writable folder, and nothing for any answer the switch does not list.
std::optional<AccessTexts> accessTexts(const std::string& folder) {
  using platform::paths::FolderAccess;
  switch (platform::paths::folderAccess(folder)) {
    case FolderAccess::Writable: return std::nullopt;
    case FolderAccess::Missing:
      return AccessTexts{"This folder does not exist.", "Please choose an existing folder, or create this one first."};
    case FolderAccess::NotAFolder:
      return AccessTexts{"This is a file, not a folder.", "Please choose the folder the print file goes into."};
    case FolderAccess::NotSearchable: {
      // The folder on the way that is closed to the user, as the processor names it.
      const std::string closed = platform::paths::unsearchableFolder(folder);
      return AccessTexts{"The folder " + (closed.empty() ? folder : closed) +
                             " may not be searched by you (it lacks the search permission, x).",
                         "Please choose a folder you may reach, such as one in your home folder."};
    }
    case FolderAccess::NotWritable:
      return AccessTexts{"You may not create files in this folder (it is read-only for you).",
                         "Please choose a folder you may write to, such as one in your home folder."};
  }
  return std::nullopt;
}

}  // namespace

// Only spaces and tabs count as blank: "  \t" names no folder, while " a" does.
bool FolderNamed(const std::string& folder) { return folder.find_first_not_of(" \t") != std::string::npos; }

std::optional<std::string> FolderAccessRefusal(const std::string& folder) {
  if (!FolderNamed(folder)) return std::string(kNoFolderRefusal);
  const auto texts = accessTexts(folder);
  if (!texts) return std::nullopt;
  // Lines are broken with \r: the heading and the note, then a blank line and the advice.
  return "The print file cannot be made in the folder " + folder + ":\r" + texts->note + "\r\r" + texts->advice;
}

std::optional<std::string> FolderAccessNote(const std::string& folder) {
  if (!FolderNamed(folder)) return std::string(kNoFolderNote);
  const auto texts = accessTexts(folder);
  if (!texts) return std::nullopt;
  return texts->note;
}

const std::vector<std::string>& PrintFolderCheck::dataPathList() {
  // The list is emplaced before the configuration is read, so a failed listing leaves an empty
  // list that is kept until release().
  if (m_dataPaths) return *m_dataPaths;
  m_dataPaths.emplace();
  std::optional<std::vector<std::string>> names = m_config.ListHDataNames();
  if (!names) return *m_dataPaths;
  std::sort(names->begin(), names->end());
  for (const std::string& name : *names) {
    // Names shorter than three characters, or not starting with D, are skipped. A name D1A takes
    // its folder from H_A, and its entry is that folder, the separator, then D1A's value.
    if (name.empty() || name[0] != 'D' || name.size() < 3) continue;
    const std::string folder = m_config.ReadHDataValue(std::string("H_") + name[2]);
    m_dataPaths->push_back(folder + kEntrySeparator + m_config.ReadHDataValue(name));
  }
  return *m_dataPaths;
}

common::ProductFolders PrintFolderCheck::productFolders() {
  common::ProductFolders folders{m_programFolder, {m_dataFolder}, platform::paths::homeFolder()};
  for (const std::string& entry : dataPathList()) folders.DataFolders.push_back(entry.substr(0, entry.find('|')));
  return folders;
}

bool PrintFolderCheck::allows(const std::string& folder) {
  const common::ProductFolders folders = productFolders();
  return said(common::JudgeOutputFolder(folder, folders), folder, folders);
}

bool PrintFolderCheck::allowsFile(const std::string& path) {
  const common::ProductFolders folders = productFolders();
  return said(common::JudgeOutputFile(path, folders), path, folders);
}

bool PrintFolderCheck::said(common::OutputPlaceFault fault, const std::string& path,
                            const common::ProductFolders& folders) {
  switch (fault) {
    case common::OutputPlaceFault::None: return true;
    // The program or a data folder itself gets an information box naming the program folder; any
    // other fault gets an error box built from the fault, the path and the folders.
    case common::OutputPlaceFault::ProductFolder:
      platform::ui::showInformation(common::ProductFolderMessage(m_programFolder));
      return false;
    default: platform::ui::showError(common::OutputPlaceMessage(fault, path, folders)); return false;
  }
}

}  // namespace vexo::printing
