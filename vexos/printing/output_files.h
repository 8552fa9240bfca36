// Files named by a time name in the run's folder: the screen file a run to
// the screen writes into, and the run's Communication file. Each name is
// claimed with an exclusive create, so two workstations starting in the same
// tick never share a file.
#pragma once

#include <functional>
#include <string>

#include "vexos/printing/print_choices.h"

namespace vexo::printing {

struct ClaimedFile {
  bool claimed = false;
  std::string timeName;  // the time name the file was named with
  std::string path;      // the file (when claimed) or the name that failed
  std::string error;     // why it could not be made
};

// Makes new time names from `clock` until `nameOf(timeName)` is free in
// `folder`, and creates that file holding `bytes`. Gives up on a name that
// `accept` refuses (it has said why), on a creation that fails for another
// reason than an existing file, or when no free name turns up. A name for
// which `taken` says yes (given the file's path: a file that goes with it
// stands already) counts as one in use.
using FileNamer = std::function<std::string(const std::string& timeName)>;
ClaimedFile ClaimTimeNamedFile(const std::string& folder, const FileNamer& nameOf, const std::string& bytes,
                               NameClock& clock, const std::function<bool(std::string&)>& accept = {},
                               const std::function<bool(const std::string& path)>& taken = {});

// Where `DoViewer` makes the screen file.
struct ScreenFilePlace {
  std::string dataFolder;
  std::string kindCode;
  std::string wsid;
  bool stackerUse = false;  // a stack entry: no file is made
};

// `DoViewer`: claims a screen file (kind code + time name + workstation id,
// empty, in the run folder: the data folder, or a server office's local
// folder) and sets ScreenOutput, DestinationCode 100,
// TimeName and PrintFile. False after the error box when none could be made;
// the choices then hold no output.
bool DoViewer(PrintChoices& choices, const ScreenFilePlace& place, NameClock& clock);

}  // namespace vexo::printing
