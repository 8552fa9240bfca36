// Files named by a time name in the run's folder: the screen file a run to
// the screen writes into, and the run's Communication file. Each name is
// claimed with an exclusive create, so two workstations starting in the same
// tick never share a file, and the file is held (platform/paths/
// file_in_use.h) from its making until the run that needs it has ended.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/paths/file_in_use.h"
#include "vexos/printing/print_choices.h"

namespace vexo::printing {

struct ClaimedFile {
  bool claimed = false;
  std::string timeName;  // the time name the file was named with
  std::string path;      // the file (when claimed) or the name that failed
  std::string error;     // why it could not be made
  // The file's hold, and the hold of the file claimed before it (`first`).
  std::shared_ptr<platform::paths::InUseLock> hold, firstHold;
};

// A file claimed before the time-named file itself (given its path): made
// and held by `hold`, or Exists / Failed (with `error`) as
// platform::paths::createHeldFile answers.
using FirstClaim = std::function<platform::paths::NewFile(const std::string& path, platform::paths::InUseLock& hold,
                                                          std::string& error)>;

// Makes new time names from `clock` until `nameOf(timeName)` is free in
// `folder`, and creates that file holding `bytes`, held from its making.
// Gives up on a name that `accept` refuses (it has said why), on a creation
// that fails for another reason than an existing file, or when no free name
// turns up. A name for which `taken` says yes (given the file's path: a file
// that goes with it stands already) counts as one in use; `first`, when
// given, is claimed before the file (a name it finds taken is in use too,
// and it goes again when the file's own name is).
using FileNamer = std::function<std::string(const std::string& timeName)>;
ClaimedFile ClaimTimeNamedFile(const std::string& folder, const FileNamer& nameOf, const std::string& bytes,
                               NameClock& clock, const std::function<bool(std::string&)>& accept = {},
                               const std::function<bool(const std::string& path)>& taken = {},
                               const FirstClaim& first = {});

// Where `DoViewer` makes the screen file.
struct ScreenFilePlace {
  std::string dataFolder;
  std::string kindCode;
  std::string wsid;
  bool stackerUse = false;  // a stack entry: no file is made
};

// `DoViewer`: claims a screen file (kind code + time name + workstation id,
// empty, in the run folder: the data folder, or a server office's local
// folder) and sets ScreenOutput, DestinationCode 100, TimeName, PrintFile
// and ScreenFileHold. False after the error box when none could be made;
// the choices then hold no output.
bool DoViewer(PrintChoices& choices, const ScreenFilePlace& place, NameClock& clock);

}  // namespace vexo::printing
