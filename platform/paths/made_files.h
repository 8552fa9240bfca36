// Files a writer gives a hidden name of its own beside a user's file for a
// moment (while it puts its work in place, or for as long as it writes where
// the file system cannot make a file without a name). The name is drawn at
// random in a shape of these programs' own (".<name>.<12 random>.staged")
// and written down in a record, in a folder of the user's own that only
// these programs write, BEFORE anything is made under it (made with
// O_EXCL): a record never names a file the user made, so what a killed
// writer left is removed by name alone, and never by an inode number, which
// the file system hands out again.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace platform::paths {

// A new hidden name for a file of the writer's beside `name`.
std::string newHiddenName(const std::string& name);
// Whether `entry` has the shape of such a name.
bool isHiddenName(const std::string& entry);

// One writer's record of one hidden name. The record is held locked by its
// writer for as long as the writer lives, which tells a clean-up that the
// named file is still at work.
class MadeFileNote {
 public:
  MadeFileNote() = default;
  ~MadeFileNote() { forget(); }
  MadeFileNote(const MadeFileNote&) = delete;
  MadeFileNote& operator=(const MadeFileNote&) = delete;

  // Notes, in place of what was noted before, that the hidden name `entry`
  // (newHiddenName's) in the open folder `folder` (reached as `folderPath`)
  // is the writer's. The new record is written whole beside the old one and
  // renamed over it, so a kill leaves one or the other. False (errno set)
  // when no record can be kept: the writer then makes nothing under the
  // name.
  bool note(int folder, const std::string& folderPath, const std::string& entry);
  // The noted file is in place or gone: the record goes.
  void forget();
  // The writer ends without its clean-up (as a kill would end it): the
  // record stays for the next clean-up of the folder.
  void leave();

 private:
  int m_ledger = -1;  // the records' folder
  int m_fd = -1;      // this writer's record, locked
  std::string m_name;  // its name there
};

// What a sweep over every noted folder did: the files removed, and the
// folders that did not answer within the limit (their records stay).
struct LeftFilesSweep {
  int removed = 0;
  std::vector<std::string> skipped;
};

// How long Delete All waits for the noted folders to answer.
inline constexpr std::chrono::milliseconds kFolderAnswerLimit{5000};

// Opens a noted folder by its path (O_RDONLY | O_DIRECTORY): the descriptor
// or -1 with errno. Tests give one that never answers.
using FolderOpener = std::function<int(const std::string& path)>;

// What writers of this user noted and left when they ended without their
// clean-up (killed), in the open folder `folder` only: each noted file
// there is removed, a record of a writer that lives is left alone, and no
// other folder is looked at. The number of files removed.
int removeFilesLeftIn(int folder);

// The same in every noted folder, all looked at at once, each in a thread
// of its own that is abandoned when the folder has not answered within
// `limit` (a mount whose server is gone). A record stays while its folder is away
// (not under its path, or another folder there) or did not answer.
LeftFilesSweep sweepFilesLeftByEndedWriters(std::chrono::milliseconds limit = kFolderAnswerLimit,
                                           FolderOpener opener = {});
// sweepFilesLeftByEndedWriters().removed.
int removeFilesLeftByEndedWriters();

// The folder of the records: "vexo/made-files" in $XDG_STATE_HOME (else
// ~/.local/state), readable by the user alone.
std::string madeFilesFolder();
// The folder of these programs' state ("vexo" in $XDG_STATE_HOME, else in
// ~/.local/state); "" without a home.
std::string stateFolder();
// The folder `path` of the user's own, made (mode 0700, its parents as
// needed) when missing and `make`: its descriptor, or -1 when it is missing
// and may not be made, or is a link, another user's, or open to others.
int openOwnFolder(const std::string& path, bool make);

}  // namespace platform::paths
