// Where the files that belong to one run lie (the Communication file, the
// processor's sort and work files): in the data folder, or for an office
// whose data lie on a database server, in a folder of the user's own on this
// machine, since they are nobody else's business and a server keeps no files.
// What one run keeps for another that nobody else may touch (the main report
// of a print with an addendum) lies in that folder of the user's own for
// every office.
#pragma once

#include <string>

namespace vexo::common {

// `dataFolder` itself when it is a folder. For a server location: the
// folder "vexo-run/<location's digest>" under $XDG_RUNTIME_DIR (or, without
// one, ~/.cache), made when missing and readable by the user alone; one per
// server location, so two offices' runs never meet. Raises
// std::runtime_error when that folder cannot be made.
std::string RunFolder(const std::string& dataFolder);

// The folder "vexo-run/<location's digest>" of the user's own, as RunFolder
// makes it for a server location, for any office (a folder office too).
// Raises std::runtime_error when that folder cannot be made.
std::string PrivateRunFolder(const std::string& dataFolder);

// The folder RunFolder names for `dataFolder`, neither made nor checked for
// its mode, when a folder of this user's own stands there (not a link): where
// the files of a run it refused may lie. "" otherwise.
std::string OwnRunFolderPath(const std::string& dataFolder);

}  // namespace vexo::common
