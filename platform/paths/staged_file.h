// Files written beside their target and put in place whole (report outputs,
// settings files), and what a check saw at a file's name, for a writer to
// hold to.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths/append_note.h"
#include "platform/paths/made_files.h"

namespace platform::paths {

// What a check saw at a file's name: whether the name was a link and the
// file a write changes (through a link, the file it names), that file's
// folder by device and inode, and what stood there (nothing, a regular file
// by device and inode, or something else). A writer held to it writes that
// file in that folder, or fails.
struct PlaceSeen {
  enum class Kind { Missing, File, Other };
  std::string path;    // the name as checked
  std::string target;  // the file a write changes
  bool link = false;   // the name itself was a link
  dev_t folderDevice = 0;  // 0 and 0: the folder could not be looked at
  ino_t folderInode = 0;
  Kind kind = Kind::Missing;
  dev_t device = 0;
  ino_t inode = 0;
  // The file seen is the empty one the looker made under the name for the
  // report to take its place: a writer that ends without its report may
  // remove it while it is still that empty file, and no other.
  bool made = false;
  bool operator==(const PlaceSeen&) const = default;
};

// What stands at `path` now (never marked made).
PlaceSeen seePlace(const std::string& path);

// Why `path` may not be written as what was seen there: a link put under
// the name (or one that leads elsewhere now), its folder replaced (a link
// or another folder in its place), something other than a regular file
// there. The message names `path` and says what changed; nothing when the
// name still leads to the folder seen, to no file or to a regular file
// there (the file seen, or the report another run put in its place).
std::optional<std::string> placeChangedSince(const PlaceSeen& seen);

// `seen` as one line of text, for a process started later to hold to it,
// and back; nothing when the text is not such a line.
std::string placeText(const PlaceSeen& seen);
std::optional<PlaceSeen> placeFromText(std::string_view text);

// A file written beside its target and put in place when it is complete, so
// that the target holds its old content or the whole new one, never a part,
// also after a failure, a kill or a full disk.
//
// The staging file has no name while the run writes (a file made in the
// target's folder without one, O_TMPFILE), so a writer that is killed
// leaves nothing behind and no clean-up ever judges a file by its name.
// Started Empty, it takes the target's place at the commit, with the
// target's mode, owner, group and ACL entries as far as the user may give
// them (a new one gets the usual mode under the process's umask). Started to Append to an existing file, it holds only the new part
// while the run writes; the commit adds the part to the file itself, which
// so keeps its owner, group, mode, ACL entries and inode, after noting its
// old length (append_note.h): a failure cuts it back at once, a kill leaves
// it to the next writer in its folder to cut back. The caller of an append
// holds the file's WriteLock from open to commit. A file with a second name
// (a hard link) is not appended to, nor is one whose length cannot be noted.
//
// Putting in place: a new target is linked under its name in one step. An
// existing one is exchanged with the new file, which is given a hidden name
// for that moment (".<name>.XXXXXX.staged"); the old file, then under that
// name, is removed once the folder has been found still under its name and
// what was exchanged is what was judged; otherwise the two are exchanged
// back, the new file goes and the commit fails. The hidden name is drawn at
// random and noted before it is made (made_files.h), so a writer killed in
// that moment leaves it to the next writer of the user in that folder to
// remove. Where the file system cannot make a file without a name, or
// exchange two, the staging file is named so and noted for as long as it
// lives, and the file is put in place by a rename.
//
// A writer whose target was judged before (a report output: where it may go,
// which files it may never replace) has it judged again when the file is
// opened and when it is put in place (judgeWith), and holds to what the
// first judgement saw at the name (holdTo), so a link or another file put
// under the name, or a link put in place of its folder, is never written
// through.
//
// The writer opens the target's folder once and makes, links, exchanges and
// removes its files relative to it: a folder renamed away while the run
// writes keeps none of them. Through a symbolic link, the file the link
// names is the target.
//
// States: closed -> open (open) -> closed (commit, abandon, destruction; an
// open file that is destroyed is abandoned).
class StagedFile {
 public:
  enum class Start { Empty, Append };

  StagedFile() = default;
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // The refusal of writing the file at `path` as it stands now (why it may
  // not be written), or nothing when it may be.
  using Judge = std::function<std::optional<std::string>(const std::string& path)>;
  // Set before open: open and commit then judge the target as it stands at
  // that moment, and hold to what the judgement saw. The target is looked at
  // without following a link before and after each judgement; a refusal, a
  // link there, or another file (device and inode) at commit than at open
  // fails the step with a message that says so, and nothing is written.
  void judgeWith(Judge judge) { m_judge = std::move(judge); }
  // Set before open: open fails when the name no longer leads where it led
  // when `seen` was taken (placeChangedSince), and commit when its folder
  // was replaced since the open; the target is then never written.
  void holdTo(PlaceSeen seen) { m_held = std::move(seen); }

  // Makes the staging file, first removing what writers of this user that
  // were killed left in the target's folder (made_files.h). False with `error` (naming `target` and
  // why) when the target exists and is not a regular file (a folder, a named
  // pipe, a device) or may not be written, or when the staging file cannot
  // be made. With `createFolders` missing folders are made.
  bool open(const std::string& target, Start start, std::string& error, bool createFolders = false);
  // Adds bytes (buffered). False with `error` on a write error; the file
  // stays open for commit or abandon, which the caller decides.
  bool write(std::string_view bytes, std::string& error);
  // Writes out what is buffered, flushes it to disk and puts it in place
  // (after the join, for an append). False with `error` when any step
  // fails: the staging file is then dropped and the target keeps its old
  // content.
  bool commit(std::string& error);
  // Drops the staging file; the target keeps its old content.
  void abandon();

  bool isOpen() const { return m_fd >= 0; }
  // The file that commit changes (through a link, the file it names).
  const std::string& target() const { return m_target; }
  // The errno of the last failure (0 when none).
  int lastErrno() const { return m_errno; }

 private:
  bool fail(int err, std::string& error);
  bool flushBuffer(std::string& error);
  bool join(std::string& error);
  // The target may be appended to in place (one name, a note prepared).
  // False after failing.
  bool appendable(std::string& error);
  // Puts the complete file `fd` in the target's place. `entry` is its name
  // in the folder ("" for none yet) and `note` its note; `expected` the
  // inode the target must be (0: whatever file stands there). Nothing of
  // the writer's is left under `entry` afterwards. False after failing.
  bool place(int fd, std::string& entry, MadeFileNote& note, ino_t expected, std::string& error);
  // The judgement of judgeWith; `atCommit` also holds the target to the file
  // open saw. False after failing (the staging file removed).
  bool judged(bool atCommit, std::string& error);
  // The name still leads where it led when m_held was taken, and to the
  // folder open holds. False after failing.
  bool heldPlace(std::string& error);
  // The target's folder still stands under its name.
  bool folderInPlace() const;
  // Fails because the folder is not under its name: before the commit, or
  // (`placing`) while the file was put in place.
  bool failFolderMoved(bool placing, std::string& error);
  // Fails because what stands under the name is not what was judged.
  bool failChanged(std::string& error);
  bool failWith(int err, std::string message, std::string& error);

  // What stands under the target's name in its folder, no link followed.
  struct Standing {
    enum class Kind { Missing, File, Other } kind = Kind::Missing;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Standing&) const = default;
  };
  Standing standing() const;

  int m_fd = -1;
  int m_folder = -1;     // the target's folder, open from open to the end
  std::string m_folderPath;  // its canonical path when opened
  std::string m_path;    // as given, for messages
  std::string m_target;  // the file to replace or append to
  std::string m_name;    // its name in m_folder
  std::string m_staging;  // the staging file's name in m_folder; "" while it has none
  MadeFileNote m_stagingNote;
  AppendNote m_appendNote;  // an append's note of the file's old length
  std::string m_buffer;
  bool m_append = false;
  bool m_appendAsked = false;  // opened to Append
  std::optional<struct stat> m_existing;  // the target at the open, whose mode and owner the file takes
  std::string m_existingAcl;  // and its access ACL
  int m_errno = 0;
  Judge m_judge;
  std::optional<PlaceSeen> m_held;
  Standing m_seen;  // at the open's judgement
};

}  // namespace platform::paths
