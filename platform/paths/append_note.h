// What an append in place needs for a kill: the file's length before the
// new part goes in, noted by the appender before it writes, so that a file a
// killed appender left half appended is cut back to what it held.
//
// An appender writes its new part into the file itself, so the file keeps
// its owner, group, mode, ACL entries and inode (another user appending to
// a file in a shared folder changes nothing of them). Before the first byte
// goes in, it notes the file (its folder and name, device, inode and birth
// time, the old length and a digest of the bytes just before it) in a note
// file of its own, under a random name in a folder of the user's own that
// only these programs write, and holds that note locked while it lives.
// After the part is in and on disk, the note goes.
//
// A note whose writer is gone (its lock free) names a file that may hold a
// part: a later appender's clean-up, or Delete All Temporary Files, cuts the
// file back to the old length, under the file's writers' lock, and only
// when it is still the file noted (device, inode, birth time, and the bytes
// before the old length as they were) and has not shrunk below that length.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/paths/made_files.h"

namespace platform::paths {

class AppendNote {
 public:
  AppendNote() = default;
  ~AppendNote() { forget(); }
  AppendNote(const AppendNote&) = delete;
  AppendNote& operator=(const AppendNote&) = delete;

  // Makes the note file, empty and locked, so that the append can be noted
  // later. False with `why` (what could not be made, and the reason) when no
  // note can be kept: an append in place is then not safe.
  bool prepare(std::string& why);
  // Notes that the file open as `file`, named `name` in the open folder
  // `folder` (reached as `folderPath`), holds its own `length` bytes before
  // the append. On disk when it returns true; false with `why` otherwise.
  bool note(int folder, const std::string& folderPath, const std::string& name, int file, off_t length,
            std::string& why);
  // The append is whole, or was cut back: the note goes.
  void forget();
  // The file could not be cut back: the note stays, unlocked, for a
  // clean-up.
  void leave();
  bool prepared() const { return m_fd >= 0; }

 private:
  int m_notes = -1;  // the notes' folder
  int m_fd = -1;     // this appender's note, locked
  std::string m_name;
};

// Cuts back the files that appenders of this user left half appended when
// they ended without finishing (killed), as the header above says, and drops
// their notes. With `folder` (an open folder) only the notes of files in
// that folder are looked at; the caller holds the writers' lock of the file
// `heldName` there (or "" for none), and every other file is cut back only
// under its own writers' lock, taken without waiting (a file whose lock is
// held is left for later). Without a folder (-1), every note is looked at.
// A note whose folder cannot be reached now stays. The number of files cut
// back.
int cutBackAppendsLeftByEndedWriters(int folder = -1, const std::string& heldName = {});

// Delete All's cut-back: every folder that a note names is visited at once,
// each in a thread of its own (opened by `opener`, or by its path), and the
// files there cut back as above. A folder that has not answered by
// `deadline` (a mount whose server is gone) is left to its thread and
// returned; its notes stay.
std::vector<std::string> cutBackAppendsLeftInEveryFolder(std::chrono::steady_clock::time_point deadline,
                                                         const FolderOpener& opener = {});

// The folder of the notes: "vexo/appends" in $XDG_STATE_HOME (else
// ~/.local/state), open to the user alone.
std::string appendNotesFolder();

}  // namespace platform::paths
