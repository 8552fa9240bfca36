// Where a report output may go: never into the program folder (or below it),
// a data folder of the office, or among the hidden settings of the user's
// home folder, and only to a regular file or to a new name in a folder.
// Links are resolved first, so a link cannot lead a report where its own
// name could not go; a file reached under a second name (a hard link) is
// refused, since its other name may be one of those places. A name inside a
// data folder (its reports folder) stays inside it: a link that leads it out
// is refused, since the run line carries such a name relative to the data
// folder. One rule for the printing choices and the processor.
#pragma once

#include <string>
#include <vector>

namespace vexo::common {

struct ProductFolders {
  std::string ProgramFolder;             // the programs' folder, with everything below it
  std::vector<std::string> DataFolders;  // the office's data folders themselves (their sub-folders may hold reports)
  std::string HomeFolder;                // the user's home: its hidden files and folders; "" for none
};

enum class OutputPlaceFault {
  None,
  ProductFolder,  // the program folder or a data folder
  HomeSettings,   // a hidden file or folder of the home folder
  NotAFile,       // a folder, a named pipe, a device, a link that leads nowhere, a file with another name
  LeavesDataFolder,  // named inside a data folder, but a link leads it out of that folder
  FolderNotSearchable,  // a folder on the way to the file may not be searched by this user
};

// The folder chosen to hold print files, its links resolved.
OutputPlaceFault JudgeOutputFolder(const std::string& folder, const ProductFolders& folders);

// An output file: the folder its name lies in and, through a link, the file
// the link leads to must both be allowed, and that file must be a regular
// file with no other name (hard link) or not exist yet. Folders are also
// told by device and inode, so a second mount of a product folder counts.
OutputPlaceFault JudgeOutputFile(const std::string& path, const ProductFolders& folders);

// The printing choices' refusal of the program and data folders
// (`NoPgmOrDataDir`).
std::string ProductFolderMessage(const std::string& programFolder);

// The refusal of `fault` for the output file `path`, for messages: the
// choices' text for the product's folders, a plain reason otherwise.
std::string OutputPlaceMessage(OutputPlaceFault fault, const std::string& path, const ProductFolders& folders);

}  // namespace vexo::common
