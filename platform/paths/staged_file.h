// Files written beside their target and put in place whole (report outputs,
// settings files), and the clean-up of what a writer that was killed left
// beside its target.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::paths {

// A file written beside its target and put in place when it is complete, so
// that the target holds its old content or the whole new one, never a part,
// also after a failure or a full disk.
//
// Started Empty, the staging file takes the target's place by a rename at
// the commit. Started to Append, it holds only the new part while the run
// writes; the commit copies the old content and then the part into a second
// staging file that takes the target's place by a rename, so the join too is
// all or nothing: a kill or a power failure at any moment leaves the old
// content under the target's name, and a second name of the target (a hard
// link) is never written through. The target keeps its mode and owner either
// way (a new one gets the usual mode under the process's umask).
//
// The staging files are hidden files in the target's folder
// (".<name>.XXXXXX.staged"); each writer holds a lock on its own for as long
// as it lives, which tells the clean-up which staging files nobody writes any
// more. (Earlier versions joined in place and left a note of the target's
// length, ".<name>.XXXXXX.<file>.<length>.joining", by which the clean-up
// still cuts back a join they left unfinished.) Through a symbolic link, the
// file the link names is the target.
//
// A writer whose target was judged before (a report output: where it may go,
// which files it may never replace) has it judged again when the file is
// opened and when it is put in place (judgeWith), so a link or another file
// put under the name meanwhile is never written through.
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

  // Makes the staging file, first removing the staging files of the same
  // target whose writer has ended. False with `error` (naming `target` and
  // why) when the target exists and is not a regular file (a folder, a named
  // pipe, a device) or may not be written, or when the staging file cannot
  // be made. With `createFolders` missing folders are made.
  bool open(const std::string& target, Start start, std::string& error, bool createFolders = false);
  // Adds bytes (buffered). False with `error` on a write error; the file
  // stays open for commit or abandon, which the caller decides.
  bool write(std::string_view bytes, std::string& error);
  // Writes out what is buffered, flushes it to disk and puts it in place
  // (the rename, or the join). False with `error` when any step fails: the
  // staging file is then removed and the target keeps its old content.
  bool commit(std::string& error);
  // Removes the staging file; the target keeps its old content.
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
  // The judgement of judgeWith; `atCommit` also holds the target to the file
  // open saw. False after failing (the staging file removed).
  bool judged(bool atCommit, std::string& error);
  // Fails because what stands under the name is not what was judged.
  bool failChanged(std::string& error);

  // What stands under the target's name, its last link not followed.
  struct Standing {
    enum class Kind { Missing, File, Other } kind = Kind::Missing;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Standing&) const = default;
  };
  static Standing standingAt(const std::string& path);

  int m_fd = -1;
  std::string m_path;    // as given, for messages
  std::string m_target;  // the file to replace or append to
  std::string m_staging;
  std::string m_buffer;
  bool m_append = false;
  int m_errno = 0;
  Judge m_judge;
  Standing m_seen;  // at the open's judgement
};

// Removes the staging files of `target` (through a link, of the file it
// names) whose writer has ended, and cuts the target back to its old length
// where such a writer's join was left unfinished. The caller holds the
// target's WriteLock, so that no join of another writer runs meanwhile.
// Gives the number of staging files removed.
int clearStagingLeftovers(const std::string& target);

// The same for every file of `folder`: a target whose WriteLock another
// writer holds is left for later. Gives the number of staging files removed.
int clearStagingLeftoversIn(const std::string& folder);

}  // namespace platform::paths
