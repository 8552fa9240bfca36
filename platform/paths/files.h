// Whole-file reads, atomic whole-file replacement for the small text files
// the configuration layers keep (registry tree, ini files), and the writers'
// lock. Report outputs are written through StagedFile (staged_file.h).
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <string_view>

#include "platform/paths/made_files.h"

namespace platform::paths {

// What tells one version of a file from another: a file replaced whole has
// another inode, one written in place another size or modification time.
// Readers that keep what they parsed read the file again when it changes.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  static FileStamp of(const struct stat& st);
  bool operator==(const FileStamp& other) const;
};

// Whether the file at `path` is still the version `stamp` names (false when
// it is gone or cannot be looked at).
bool unchangedSince(const std::string& path, const FileStamp& stamp);

struct FileRead {
  enum class Status { Ok, Missing, Failed };
  Status status = Status::Missing;
  std::string bytes;  // the file's bytes when Ok
  std::string error;  // names the file and the reason when Failed
  FileStamp stamp;    // the version read, when Ok
  bool ok() const { return status == Status::Ok; }
};

// Reads the whole file. A file that does not exist is Missing, not Failed;
// a folder or an unreadable file is Failed.
FileRead readWholeFile(const std::string& path);
// Reads a file the program made itself and keeps between runs, as
// readWholeFile does; a link under its name is not followed, and anything
// but a regular file (a named pipe would never end the read) is not read:
// both are Failed, said as such.
FileRead readOwnFile(const std::string& path);

// Replaces the file's content as one step: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed over
// `path`, so a reader sees the old or the new content, never a part. An
// existing file keeps its permissions; a symbolic link keeps pointing to the
// file it names. With `createFolders` missing parent folders are created.
// False on failure with `error` naming the file and the reason; the old
// content is then untouched.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         bool createFolders = false);

// The file a write to `path` changes: through a symbolic link, the file the
// link names (so the link itself survives a rename); otherwise `path`.
std::string writeTarget(const std::string& path);

// Holds an exclusive lock for changing the file at `filePath` against every
// other writer of these programs, in this process or another, of this user
// or another, for the lifetime of the object. Nothing else meets it: a
// reader's lock on the file (a flock or a lock of the whole file) never
// holds a writer, nor a writer a reader.
//
// Among this user's writers the lock is a lock file of the user's own (in
// the programs' state folder, named from the device and inode of the
// file's folder and the file's name), so it holds also while no file stands
// under the name: nothing is made there for the lock. Against writers of
// other users it is a write lock on one byte of the file far beyond any
// data (where readers never lock, as SQLite keeps its lock bytes); a new
// name has no file to lock, and the writer that puts its file in place
// first takes the name (a link that replaces nothing), the other fails.
// A writer that puts a new file in its place by a rename holds the lock on
// the old one until the new one stands there, and a writer that waited and
// then finds another file under the name takes the lock on that one
// afresh. Readers need no lock: they see the old file or the new one.
// Through a symbolic link, the file the link names is locked. Anything but
// a plain file under the name is never opened for the lock nor waited for:
// the lock fails naming it.
class WriteLock {
 public:
  enum class Wait { UntilFree, No };
  // How long the writers of the settings files wait for another's: they
  // hold the lock for a moment only.
  static constexpr std::chrono::milliseconds kSettingsWaitLimit{10000};
  // A wait that ends only when the lock is free.
  static constexpr std::chrono::milliseconds kNoLimit = std::chrono::milliseconds::max();

  // With Wait::No the lock is only taken when it is free at once; busy()
  // then tells that another writer holds it. With Wait::UntilFree it is
  // waited for up to `limit`; a lock still held then fails, with an error
  // that names the file and what holds its lock.
  explicit WriteLock(const std::string& filePath, Wait wait = Wait::UntilFree,
                     std::chrono::milliseconds limit = kNoLimit);
  ~WriteLock();
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool locked() const { return m_locked; }
  // Another writer held the lock (Wait::No only).
  bool busy() const { return m_busy; }
  // Why the lock could not be taken (names the file); empty when busy.
  const std::string& error() const { return m_error; }
  // What holds the lock, in words ("another program of yours (kestrun,
  // process 4242)"), when busy or waited for in vain.
  const std::string& holder() const { return m_holder; }
  // The path of the file locked (through a link, the file it names), for
  // messages.
  const std::string& lockPath() const { return m_lockPath; }

 private:
  // One try: 1 locked, 0 held by another writer or replaced meanwhile
  // (m_busy tells), -1 failed (m_error set). `block`: a lock held by another
  // writer is waited for.
  int tryOnce(bool block);
  // The user's lock of the name: 1 taken, 0 busy or replaced, -1 none kept.
  int lockName(bool block);
  void release();

  bool m_locked = false;
  int m_fd = -1;        // the file under the name, its writers' byte locked (-1: no file)
  int m_folder = -1;    // the locked file's folder
  int m_locks = -1;     // the user's folder of name locks (-1: none can be kept)
  int m_nameFd = -1;    // the name's lock file there, locked
  std::string m_nameLock;  // its name
  bool m_busy = false;
  std::string m_error;
  std::string m_holder;
  std::string m_name;  // the locked file's name in m_folder
  std::string m_lockPath;
};

// Removes the lock files of WriteLock that writers killed while they held
// them left in the user's state folder (nothing holds them any more). The
// number removed.
int removeLocksLeftByEndedWriters();

// Which file a name stood for when a program made it: its device and
// inode (none when both are 0).
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool known() const { return device != 0 || inode != 0; }
  bool operator==(const FileId&) const = default;
};

// Removes the file at `path` when it is empty, has no other name (hard link)
// and no writer holds its WriteLock (a writer puts its content in place
// while it holds it); with `made`, only when it is that file, one the
// caller made. True when no file is left under the name; a link, a folder,
// a file with content or another file is left alone.
bool removeIfEmpty(const std::string& path, const FileId* made = nullptr);

// Whether anything stands at `path` that holds something: true for a file
// with content, a link (dangling too), a folder or anything else, and when
// the name cannot be looked at; false for no file and for an empty plain
// file (which a report may be written over without asking).
bool holdsSomething(const std::string& path);

// Creates a new file at `path` holding `bytes`, only when no file (or link)
// of that name exists: the name is claimed in one step, so two processes
// never both get it. Exists when the name is taken; Failed with `error`
// naming the file and the reason otherwise (a file that could not be
// written whole is removed again). `made`, when given, tells which file was
// created.
enum class NewFile { Created, Exists, Failed };
NewFile createNewFile(const std::string& path, std::string_view bytes, std::string& error, FileId* made = nullptr);

// Whether new files can be made in `folder`, as the caller's own user:
// Missing when no folder of that name exists (or a part of the path is
// missing), NotAFolder when a file stands there, NotSearchable when the user
// may not search it or a folder on the way to it (unsearchableFolder names
// which), NotWritable when the user may not write in it or its file system
// is mounted read-only.
enum class FolderAccess { Writable, Missing, NotAFolder, NotSearchable, NotWritable };
FolderAccess folderAccess(const std::string& folder);

// The first folder on the way to `folder`, `folder` itself included, that
// the user may not search (enter); "" when there is none.
std::string unsearchableFolder(const std::string& folder);

// Creates the folder and its missing parents. False with `error` on failure.
bool makeFolders(const std::string& path, std::string& error);

// The system's text for an errno value.
std::string errnoText(int err);

// Writes every byte of `bytes` to the open descriptor `fd`, going on after
// interrupted and short writes: 0 when all were written, else the errno of
// the write that failed (what came before it may have been written).
int writeAll(int fd, std::string_view bytes);

}  // namespace platform::paths
