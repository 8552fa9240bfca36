// Files a writer gives a name of its own beside a user's file for a moment
// (while it puts its work in place, or for as long as it writes where the
// file system cannot make a file without a name): noted before the name is
// made, in a record kept in a folder of the user's own that only these
// programs write, so that what a killed writer left is removed by the next
// writer of the same user, exactly that file (its folder, name and inode)
// and never a file merely because its name looks like one.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::paths {

// One writer's record. The record file is made at the first note and held
// locked by its writer for as long as the writer lives, which tells a
// clean-up that the noted file is still at work.
class MadeFileNote {
 public:
  MadeFileNote() = default;
  ~MadeFileNote() { forget(); }
  MadeFileNote(const MadeFileNote&) = delete;
  MadeFileNote& operator=(const MadeFileNote&) = delete;

  // Notes, in place of what was noted before, that the file `name` in the
  // open folder `folder` (reached as `folderPath`) is one the writer made or
  // is about to remove, by its inode (one of `inodes`); `onlyWhileEmpty`:
  // an empty file made to hold a lock, which goes only while it is empty.
  // False when no record can be kept (no folder of the user's own can be
  // made): the writer goes on, and only a kill leaves the file behind.
  bool note(int folder, const std::string& folderPath, const std::string& name, const std::vector<ino_t>& inodes,
            bool onlyWhileEmpty = false);
  // The noted file is in place or gone: the record goes.
  void forget();
  // The noted file is left to others (programs the writer handed it to):
  // the record stays, for a clean-up once nobody holds the file.
  void leave();

 private:
  int m_ledger = -1;  // the records' folder
  int m_fd = -1;      // this writer's record, locked
  std::string m_name;  // its name there
};

// Removes the files that writers of this user noted and left when they
// ended without their clean-up (killed): each only when its folder is the
// one noted (device and inode), the name still names a plain file of a
// noted inode (still empty, where so noted) and no writer holds its
// WriteLock. Records of writers that still live are left alone. The number
// of files removed.
int removeFilesLeftByEndedWriters();

// The folder of the records: "vexo/made-files" in $XDG_STATE_HOME (else
// ~/.local/state), readable by the user alone.
std::string madeFilesFolder();

}  // namespace platform::paths
